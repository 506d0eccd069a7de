#pragma once

#include "support/MessageLoop.h"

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
        const auto focused = [] { return juce::Process::isForegroundProcess(); };

        for (int attempt = 0; attempt < attempts && ! focused(); ++attempt)
        {
            movePointerTo (window.getScreenBounds().getBottomRight() + juce::Point<int> (40, 40));
            movePointerTo (window.getScreenBounds().getCentre());
            // The window manager answers the move when it gets to run: on a loaded machine, after the move's wait.
            dispatchUntil (focused, 3000);
        }

        return focused();
    }
}
