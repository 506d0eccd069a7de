#include "MessageThread.h"

#include <juce_events/juce_events.h>

namespace corvane::messageThread
{
    bool isCurrent() noexcept
    {
        // JUCE's own test (existsAndIsCurrentThread) takes a mutex; reading the recorded thread id does not.
        const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
    }
}
