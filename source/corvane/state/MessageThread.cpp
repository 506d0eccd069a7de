#include "MessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace corvane::messageThread
{
    namespace
    {
        std::atomic<juce::Thread::ThreadID> captured { nullptr };
    }

    void capture()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            captured.store (juce::Thread::getCurrentThreadId());
    }

    bool isCurrent() noexcept
    {
        if (const auto id = captured.load(); id != nullptr)
            return id == juce::Thread::getCurrentThreadId();

        // Nothing captured yet (built off the message thread): fall back to JUCE's own, locking, test.
        return juce::MessageManager::existsAndIsCurrentThread();
    }
}
