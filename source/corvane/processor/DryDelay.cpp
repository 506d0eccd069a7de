/*
 * Delays audio in place through one ring per channel and crossfades over 10 ms when the delay
 * changes. prepare sizes the ring and must come first; setDelay only sets up a change, which
 * process carries out over the samples that follow. With no delay and no fade, process leaves the
 * buffer alone and records nothing.
 */
#include "DryDelay.h"

namespace corvane
{
    void DryDelay::prepare (int channels, int maximumDelay, double sampleRate)
    {
        // The extra slot holds the current sample beside the longest delay, and a power of two
        // lets a mask do the wrapping: 100 gives 128 slots and mask 127. A maximum of 0 gives no
        // ring and mask -1, which setDelay clamps to a delay of 0.
        const auto size = maximumDelay > 0 ? (int) juce::nextPowerOfTwo (maximumDelay + 1) : 0;
        ring.setSize (channels, size);
        mask = size - 1;
        fadeLength = std::max (1, (int) std::lround (0.01 * sampleRate));
        delay = previousDelay = 0;
        fadePosition = rampPosition = fadeLength;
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

        // At no delay no history is kept, so a delay that starts hears the signal from now on, faded in
        // as the effect's own new path is (at once: both start from silence).
        if (delay == 0)
        {
            clear();
            rampPosition = atOnce ? fadeLength : 0;
        }

        previousDelay = atOnce ? samples : delay;
        delay = samples;
        fadePosition = atOnce ? fadeLength : 0;
    }

    void DryDelay::process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
    {
        const auto fading = fadePosition < fadeLength;

        if (ring.getNumSamples() == 0 || (delay == 0 && ! fading))
            return;

        channels = std::min (channels, ring.getNumChannels());
        const auto fadeEnd = std::min (fadeLength, fadePosition + numSamples);
        const auto rampEnd = std::min (fadeLength, rampPosition + numSamples);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            auto* line = ring.getWritePointer (ch);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto at = write + i;
                const auto input = samples[i];
                const auto ramp = rampPosition + i < rampEnd ? (float) (rampPosition + i + 1) / (float) fadeLength : 1.0f;
                // The input is stored before the reads below, so the ring already holds this
                // sample.
                line[at & mask] = input * ramp;
                const auto current = delay == 0 ? input : line[(at - delay) & mask];

                if (fading && fadePosition + i < fadeEnd)
                {
                    const auto old = previousDelay == 0 ? input : line[(at - previousDelay) & mask];
                    // The weight ends at exactly 1, so the last faded sample is wholly the new
                    // delay.
                    const auto w = (float) (fadePosition + i + 1) / (float) fadeLength;
                    samples[i] = old + w * (current - old);
                }
                else
                {
                    samples[i] = current;
                }
            }
        }

        // The channels share one write position, so it moves only after the last of them.
        write = (write + numSamples) & mask;

        if (fading)
            fadePosition = fadeEnd;

        rampPosition = rampEnd;
    }
}
