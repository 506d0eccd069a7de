#pragma once

#include "BandAnalysis.h"
#include "corvane/processor/SpscFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace width
{
    // Copies of the imager's input and output for the width analysis, passed lock-free from the audio
    // thread to whoever shows them. While nobody wants them the audio thread does nothing at all.
    class AnalysisFeed
    {
    public:
        static constexpr int capacity = 16384;

        AnalysisFeed() : frames ((size_t) capacity) {}

        // The rate of the frames, from the processor's prepare.
        void setSampleRate (double rate) noexcept { sampleRate.store (rate, std::memory_order_relaxed); }
        double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

        // Message thread. Turning it on drops what waited from an earlier showing.
        void setWanted (bool shouldBeWanted) noexcept;
        bool isWanted() const noexcept { return wanted.load (std::memory_order_relaxed); }

        // Audio thread, around one block's processing: the input before it, the output after it, both
        // for the same frames. What does not fit is dropped.
        void captureInput (const juce::AudioBuffer<float>& buffer) noexcept;
        void captureOutput (const juce::AudioBuffer<float>& buffer) noexcept;

        // Message thread: copies up to maxFrames waiting frames, oldest first, and releases them.
        int read (AnalysisFrame* destination, int maxFrames) noexcept;

    private:
        template <typename Store>
        void forEachCaptured (const juce::AudioBuffer<float>& buffer, Store store) noexcept;

        corvane::SpscFifo fifo { capacity };
        std::vector<AnalysisFrame> frames;
        std::atomic<bool> wanted { false };
        std::atomic<double> sampleRate { 0.0 };

        // The slots of the block being captured.
        corvane::SpscFifo::Slots slots;
        bool capturing = false;
    };
}
