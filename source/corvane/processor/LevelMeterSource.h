#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace corvane
{
    // Lock-free peak accumulator between the audio thread (push) and the output meter (drain).
    class LevelMeterSource
    {
    public:
        static constexpr int maxChannels = 2;

        struct Reading
        {
            float peak = 0.0f;    // largest absolute sample since the last drain
            int sampleCount = 0;  // samples accumulated since the last drain
        };

        // Audio thread: raises the peaks (never lowers them) and counts the samples of the first two channels.
        void push (const juce::AudioBuffer<float>& buffer) noexcept;

        // Message thread: takes the count and then the peak of one channel, leaving zero behind.
        Reading drain (int channel) noexcept;

        // Channels fed by the last non-empty block; channel 1 mirrors channel 0 when this is 1.
        int getNumChannels() const noexcept { return numChannels.load (std::memory_order_relaxed); }

    private:
        static_assert (std::atomic<float>::is_always_lock_free);

        std::array<std::atomic<float>, maxChannels> peak {};
        // Samples pushed, ever: only the audio thread writes it, so it needs no read-modify-write, which
        // costs as much as a block's meter work. drain takes the difference to what it saw last.
        std::array<std::atomic<unsigned int>, maxChannels> samplesPushed {};
        std::array<unsigned int, maxChannels> samplesDrained {};
        std::atomic<int> numChannels { maxChannels };
    };
}
