#pragma once

#include "SvfStage.h"

#include "corvane/processor/PartitionedConvolver.h"

#include <vector>

namespace width
{
    // Stereoize: a side made from the mid, for sources with little or no side of their own. The mid above
    // the low crossover passes a dispersive all-pass FIR whose group delay falls with frequency (a few
    // periods, at most 10 ms), so within any third octave its phase turns a full circle: left and right
    // keep their level across the spectrum, with no comb, and a click's added side is over within 20 ms.
    // Only the side changes, so the mono sum stays the one without it.
    class Stereoizer
    {
    public:
        // The decorrelator's taps at a rate: unit magnitude, energy at f arriving after min (3.5 / f, 10 ms).
        static std::vector<float> designTaps (double sampleRate);

        // Not on the audio thread.
        void prepare (double sampleRate);

        // Audio thread: silence in every line.
        void clear() noexcept;

        // Audio thread: adds amount[i] times the decorrelated mid above the low crossover (its integrator
        // gain given) to the side of left and right, in place.
        void process (float* left, float* right, const float* amount, int n, float crossover1Gain) noexcept;

    private:
        corvane::PartitionedConvolver decorrelator;
        float lastGain = -1.0f;
        Integrators highPass;
        float state[2][2] {}; // the two high-pass stages' integrators
    };
}
