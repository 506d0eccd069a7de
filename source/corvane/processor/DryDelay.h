#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane
{
    // Delays the dry copy by the effect's latency, so bypass, Delta and Match line up with the wet
    // signal. A new latency crossfades from the old delay to the new one: the dry path never steps.
    // At no delay it does nothing at all.
    class DryDelay
    {
    public:
        // Not on the audio thread. A maximum of 0 leaves every block untouched.
        void prepare (int channels, int maximumDelay, double sampleRate);

        void clear() noexcept;

        int getDelay() const noexcept { return delay; }

        // Audio thread; at once (after a prepare or a reset) or faded.
        void setDelay (int samples, bool atOnce) noexcept;

        void process (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    private:
        juce::AudioBuffer<float> ring;
        int mask = 0, write = 0;
        int delay = 0, previousDelay = 0;
        int fadeLength = 1, fadePosition = 0;
        int rampPosition = 0; // the fade-in of what enters a history that starts empty
    };
}
