#pragma once

namespace corvane::messageThread
{
    // Remembers the calling thread when it is JUCE's message thread. Asking JUCE takes a mutex, so this
    // runs where a lock is harmless: construction of processors and editors.
    void capture();

    // Whether the calling thread is the message thread, without a lock once capture has run; parameter
    // listeners ask this from the host's audio thread.
    bool isCurrent() noexcept;
}
