#include "AnalysisFeed.h"

namespace width
{
    void AnalysisFeed::setWanted (bool shouldBeWanted) noexcept
    {
        if (shouldBeWanted && ! isWanted())
        {
            const auto stale = fifo.read (fifo.getNumReady());
            juce::ignoreUnused (stale);
        }

        wanted.store (shouldBeWanted, std::memory_order_relaxed);
    }

    template <typename Store>
    void AnalysisFeed::forEachCaptured (const juce::AudioBuffer<float>& buffer, Store store) noexcept
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);

        for (int i = 0; i < size1; ++i)
            store (frames[(size_t) (start1 + i)], left[i], right[i]);

        for (int i = 0; i < size2; ++i)
            store (frames[(size_t) (start2 + i)], left[size1 + i], right[size1 + i]);
    }

    void AnalysisFeed::captureInput (const juce::AudioBuffer<float>& buffer) noexcept
    {
        capturing = isWanted() && buffer.getNumChannels() > 0;

        if (! capturing)
            return;

        fifo.prepareToWrite (buffer.getNumSamples(), start1, size1, start2, size2);
        forEachCaptured (buffer, [] (AnalysisFrame& frame, float l, float r) { frame.inLeft = l; frame.inRight = r; });
    }

    void AnalysisFeed::captureOutput (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (! capturing)
            return;

        capturing = false;
        forEachCaptured (buffer, [] (AnalysisFrame& frame, float l, float r) { frame.outLeft = l; frame.outRight = r; });
        fifo.finishedWrite (size1 + size2);
    }

    int AnalysisFeed::read (AnalysisFrame* destination, int maxFrames) noexcept
    {
        const auto scope = fifo.read (std::min (maxFrames, fifo.getNumReady()));
        int count = 0;
        scope.forEach ([&] (int slot) { destination[count++] = frames[(size_t) slot]; });
        return count;
    }
}
