/*
 * Finds each channel's largest absolute sample in a block and keeps it in an atomic until the
 * meter collects it. push raises the peak first and then adds to a running sample total; drain
 * reads that total, then takes the peak. The two are separate atomics, so a drain that falls
 * between both steps gets a block's peak now and its count next time.
 */
#include "LevelMeterSource.h"

#include "Lanes.h"

#include <utility>

namespace corvane
{
    namespace
    {
        // Two running maxima of four lanes each, so the comparisons need not wait on each other.
        // max (peak, |x|) keeps the peak where x is NaN.
        float peakOf (const float* samples, int numSamples) noexcept
        {
            auto peaks1 = Lanes::all (0.0f), peaks2 = peaks1;
            int i = 0;

            // 20 samples take two rounds here, and the scalar loop below finishes the last four.
            for (; i + 8 <= numSamples; i += 8)
            {
                peaks1 = max (peaks1, abs (Lanes::load (samples + i)));
                peaks2 = max (peaks2, abs (Lanes::load (samples + i + 4)));
            }

            alignas (16) float lanes[4];
            max (peaks1, peaks2).store (lanes);
            auto peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));

            for (; i < numSamples; ++i)
                peak = std::max (peak, std::abs (samples[i]));

            return peak;
        }
    }

    void LevelMeterSource::push (const juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto numSamples = buffer.getNumSamples();
        const auto channels = std::min (buffer.getNumChannels(), maxChannels);

        if (numSamples == 0)
            return;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto blockPeak = peakOf (buffer.getReadPointer (ch), numSamples);
            auto& channelPeak = peak[(size_t) ch];
            auto current = channelPeak.load (std::memory_order_relaxed);

            // A failed exchange reloads current, so if drain has just put zero there, the
            // comparison runs again and this block's peak still gets in.
            while (blockPeak > current && ! channelPeak.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed))
            {
            }

            auto& pushed = samplesPushed[(size_t) ch];
            pushed.store (pushed.load (std::memory_order_relaxed) + (unsigned int) numSamples, std::memory_order_relaxed);
        }

        numChannels.store (channels, std::memory_order_relaxed);
    }

    LevelMeterSource::Reading LevelMeterSource::drain (int channel) noexcept
    {
        jassert (juce::isPositiveAndBelow (channel, maxChannels));
        Reading reading;
        const auto pushed = samplesPushed[(size_t) channel].load (std::memory_order_relaxed);
        // Unsigned subtraction stays right when the total wraps: 5 now against 4294967290 before
        // gives 11. samplesDrained is not atomic, so drain must stay on one thread.
        reading.sampleCount = (int) (pushed - std::exchange (samplesDrained[(size_t) channel], pushed));
        // Reading and zeroing in one step loses no peak that push raises in between.
        reading.peak = peak[(size_t) channel].exchange (0.0f, std::memory_order_relaxed);
        return reading;
    }
}
