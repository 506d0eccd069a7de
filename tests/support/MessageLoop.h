#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace testing_support
{
    // Runs the message loop until the condition holds, at most for the time given; whether it held.
    template <typename Condition>
    bool dispatchUntil (Condition&& condition, int timeoutMilliseconds = 5000)
    {
        auto* messageManager = juce::MessageManager::getInstance();
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

            messageManager->runDispatchLoopUntil (5);
        }

        return true;
    }

    // Lets asynchronous change messages (and timers) run: for at least that long, and until every message
    // posted before has been handled. Time alone can run out first, on a loaded machine or where one turn
    // of the loop handles one message (Windows); a marker posted last is handled after all of them.
    inline void dispatchMessages (int milliseconds = 5)
    {
        const auto handled = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        dispatchUntil ([&handled] { return *handled; }, 10000);
    }
}
