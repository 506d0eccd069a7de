#pragma once

#include <juce_events/juce_events.h>

namespace corvane
{
    // A timer that runs a function object; stops itself when destroyed.
    class TimedCallback final : public juce::Timer
    {
    public:
        explicit TimedCallback (std::function<void()> callback) : onTimer (std::move (callback)) {}
        ~TimedCallback() override { stopTimer(); }

        void timerCallback() override
        {
            if (onTimer)
                onTimer();
        }

    private:
        std::function<void()> onTimer;

        JUCE_DECLARE_NON_COPYABLE (TimedCallback)
    };
}
