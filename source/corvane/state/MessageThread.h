#pragma once

namespace corvane::messageThread
{
    // Whether the calling thread is JUCE's message thread, without a lock. It follows the message thread
    // wherever it moves (inside a Linux host, JUCE hands it from the plug-in's own thread to the host's UI
    // thread when an editor attaches), and it reads a field JUCE writes there unguarded: never ask it from
    // the audio thread.
    bool isCurrent() noexcept;
}
