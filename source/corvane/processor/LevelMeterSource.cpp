#include "LevelMeterSource.h"

#include <utility>

namespace corvane
{
    namespace
    {
        // Four running maxima, so the comparisons need not wait on each other.
        float peakOf (const float* samples, int numSamples) noexcept
        {
            float peaks[4] = {};
            int i = 0;

            for (; i + 4 <= numSamples; i += 4)
                for (int k = 0; k < 4; ++k)
                    peaks[k] = std::max (peaks[k], std::abs (samples[i + k]));

            for (; i < numSamples; ++i)
                peaks[0] = std::max (peaks[0], std::abs (samples[i]));

            return std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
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
        reading.sampleCount = (int) (pushed - std::exchange (samplesDrained[(size_t) channel], pushed));
        reading.peak = peak[(size_t) channel].exchange (0.0f, std::memory_order_relaxed);
        return reading;
    }
}
