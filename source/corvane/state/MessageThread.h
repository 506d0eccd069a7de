#pragma once

namespace corvane::messageThread
{
    // Whether the calling thread is JUCE's message thread, without a lock: parameter listeners ask this
    // from the host's audio thread. It follows the message thread wherever it moves (inside a Linux host,
    // JUCE hands it from the plug-in's own thread to the host's UI thread when an editor attaches).
    bool isCurrent() noexcept;
}
