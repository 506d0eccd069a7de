#include "DryDelay.h"

namespace corvane
{
    void DryDelay::prepare (int channels, int maximumDelay, double sampleRate)
    {
        const auto size = maximumDelay > 0 ? (int) juce::nextPowerOfTwo (maximumDelay + 1) : 0;
        ring.setSize (channels, size);
        mask = size - 1;
        fadeLength = std::max (1, (int) std::lround (0.01 * sampleRate));
        delay = previousDelay = 0;
        fadePosition = fadeLength;
        clear();
    }

    void DryDelay::clear() noexcept
    {
        ring.clear();
        write = 0;
    }

    void DryDelay::setDelay (int samples, bool atOnce) noexcept
    {
        samples = juce::jlimit (0, std::max (0, mask), samples);

        if (samples == delay)
            return;

        previousDelay = atOnce ? samples : delay;
        delay = samples;
        fadePosition = atOnce ? fadeLength : 0;
    }

    void DryDelay::process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
    {
        if (ring.getNumSamples() == 0)
            return;

        channels = std::min (channels, ring.getNumChannels());
        const auto fading = fadePosition < fadeLength;
        const auto end = std::min (fadeLength, fadePosition + numSamples);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            auto* line = ring.getWritePointer (ch);

            // The history is written even at no delay, so a later delay finds the signal already there.
            if (delay == 0 && ! fading)
            {
                for (int i = 0; i < numSamples; ++i)
                    line[(write + i) & mask] = samples[i];

                continue;
            }

            for (int i = 0; i < numSamples; ++i)
            {
                const auto at = write + i;
                line[at & mask] = samples[i];
                const auto current = line[(at - delay) & mask];

                if (fading && fadePosition + i < end)
                {
                    const auto old = line[(at - previousDelay) & mask];
                    const auto w = (float) (fadePosition + i + 1) / (float) fadeLength;
                    samples[i] = old + w * (current - old);
                }
                else
                {
                    samples[i] = current;
                }
            }
        }

        write = (write + numSamples) & mask;

        if (fading)
            fadePosition = end;
    }
}
