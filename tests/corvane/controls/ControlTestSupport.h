/*
 * Builds the mouse and wheel events that control tests hand straight to a component's handlers,
 * and pumps the message loop so that posted work runs. A wheel event takes two parts: mouseAt for
 * place and modifiers, wheelBy for the amount.
 */
#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::test
{
    // A synthetic mouse event on a component, as JUCE would deliver it.
    inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                     juce::Point<float> downPosition, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // The press shares the event's timestamp, so no hold time is simulated. The last argument
        // marks the event as dragged as soon as its position differs from the press point.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, downPosition,
                 now, clicks, position != downPosition };
    }

    inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    inline const juce::ModifierKeys leftWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

    inline juce::MouseWheelDetails wheelBy (float deltaY, bool reversed = false)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = false;
        return details;
    }

    inline void runMessageLoop (int milliseconds = 30)
    {
        testing_support::dispatchMessages (milliseconds);
    }
}
