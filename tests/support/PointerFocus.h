#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
    // The real pointer, warped by the X server: the window manager sees it as a user's move.
    inline void movePointerTo (juce::Point<int> screenPosition)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPosition.toFloat());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    }

    // Brings the pointer into a managed window from outside, as a user does, until the window manager
    // gives our process the focus (the test display's twm gives it to the window under the pointer, and
    // Wine's foreground window follows). False when it never does.
    inline bool focusByPointer (juce::Component& window, int attempts = 5)
    {
        for (int attempt = 0; attempt < attempts && ! juce::Process::isForegroundProcess(); ++attempt)
        {
            movePointerTo (window.getScreenBounds().getBottomRight() + juce::Point<int> (40, 40));
            movePointerTo (window.getScreenBounds().getCentre());
        }

        return juce::Process::isForegroundProcess();
    }
}
