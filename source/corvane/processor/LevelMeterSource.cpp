#include "LevelMeterSource.h"

namespace corvane
{
    void LevelMeterSource::push (const juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto numSamples = buffer.getNumSamples();
        const auto channels = std::min (buffer.getNumChannels(), maxChannels);

        if (numSamples == 0)
            return;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto blockPeak = buffer.getMagnitude (ch, 0, numSamples);
            auto& channelPeak = peak[(size_t) ch];
            auto current = channelPeak.load (std::memory_order_relaxed);

            while (blockPeak > current && ! channelPeak.compare_exchange_weak (current, blockPeak, std::memory_order_relaxed))
            {
            }

            sampleCount[(size_t) ch].fetch_add (numSamples, std::memory_order_relaxed);
        }

        numChannels.store (channels, std::memory_order_relaxed);
    }

    LevelMeterSource::Reading LevelMeterSource::drain (int channel) noexcept
    {
        jassert (juce::isPositiveAndBelow (channel, maxChannels));
        Reading reading;
        reading.sampleCount = sampleCount[(size_t) channel].exchange (0, std::memory_order_relaxed);
        reading.peak = peak[(size_t) channel].exchange (0.0f, std::memory_order_relaxed);
        return reading;
    }
}
