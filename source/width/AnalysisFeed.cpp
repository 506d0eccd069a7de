/*
 * Carries paired input and output samples from the audio thread to a reader through slots in one
 * preallocated array. For each block captureInput reserves slots and fills their input half, then
 * captureOutput fills the output half of the same slots and publishes them, so a frame is readable
 * only once both halves are written.
 */
#include "AnalysisFeed.h"

namespace width
{
    void AnalysisFeed::setWanted (bool shouldBeWanted) noexcept
    {
        if (shouldBeWanted && ! isWanted())
        {
            // Consumes without copying, and before the flag is raised, so old frames go before new
            // ones are asked for.
            fifo.read (fifo.getNumReady(), [] (int) {});
        }

        wanted.store (shouldBeWanted, std::memory_order_relaxed);
    }

    template <typename Store>
    void AnalysisFeed::forEachCaptured (const juce::AudioBuffer<float>& buffer, Store store) noexcept
    {
        const auto* left = buffer.getReadPointer (0);
        // A mono buffer supplies channel 0 as both sides, which gives a side signal of zero.
        const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);

        slots.forEachRun ([&] (int firstSlot, int count, int firstSample)
        {
            auto* run = frames.data() + firstSlot;

            for (int i = 0; i < count; ++i)
                store (run[i], left[firstSample + i], right[firstSample + i]);
        });
    }

    void AnalysisFeed::captureInput (const juce::AudioBuffer<float>& buffer) noexcept
    {
        // Latched for the block, so a change of the wanted flag between the two captures cannot
        // split a pair.
        capturing = isWanted() && buffer.getNumChannels() > 0;

        if (! capturing)
            return;

        slots = fifo.prepareToWrite (buffer.getNumSamples());
        forEachCaptured (buffer, [] (AnalysisFrame& frame, float l, float r) { frame.inLeft = l; frame.inRight = r; });
    }

    void AnalysisFeed::captureOutput (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (! capturing)
            return;

        capturing = false;
        // The count comes from the reserved slots, so this buffer must hold at least as many
        // samples as the input one did.
        forEachCaptured (buffer, [] (AnalysisFrame& frame, float l, float r) { frame.outLeft = l; frame.outRight = r; });
        fifo.finishedWrite (slots.size());
    }

    int AnalysisFeed::read (AnalysisFrame* destination, int maxFrames) noexcept
    {
        return fifo.readInto (frames.data(), destination, maxFrames);
    }
}
