#pragma once

#include "SvfStage.h"

#include "corvane/processor/Lanes.h"
#include "corvane/processor/SparseFir.h"

#include <vector>

namespace width
{
    // Stereoize: a side made from the mid, for sources with little or no side of their own. The mid above
    // the low crossover passes a sparse decorrelator, a few echoes within 15 ms placed so that left and
    // right keep their level across the spectrum (no comb in any sixth of an octave) and a click's added
    // side is over within 20 ms. Only the side changes, so the mono sum stays the one without it.
    class Stereoizer
    {
    public:
        // Not on the audio thread.
        void prepare (double sampleRate);

        // Audio thread: silence in every line.
        void clear() noexcept;

        // Audio thread: adds amount[i] times the decorrelated mid above the low crossover (its integrator
        // gain given) to the side of left and right, in place.
        void process (float* left, float* right, const float* amount, int n, float crossover1Gain) noexcept;

    private:
        // The low crossover's Linkwitz-Riley high pass (two Butterworth stages) as one four-state linear
        // system. Run sample by sample, each step waits on the one before; stepped eight samples at a
        // time from the same state, it waits once per eight.
        class HighPass
        {
        public:
            void design (Integrators integrators) noexcept;
            void clear() noexcept;
            void process (float* samples, int n) noexcept; // in place

        private:
            using Lanes = corvane::Lanes;

            // Eight samples: samples 0-3 (lane k for sample k) are the sum of state[j] firstOutOfState[j]
            // and x[i] firstOutOfInput[i] (no later input reaches them); samples 4-7 likewise from
            // secondOutOf...; the state after them from stateOf..., lane j for state j.
            Lanes firstOutOfState[4], firstOutOfInput[4];
            Lanes secondOutOfState[4], secondOutOfInput[8];
            Lanes stateOfState[4], stateOfInput[8];

            // One sample, for a chunk's last few: state' = A state + B x, out = C state + D x.
            float a[4][4] {}, b[4] {}, c[4] {}, d = 1.0f;

            Lanes state = Lanes::all (0.0f);
        };

        corvane::SparseFir decorrelator;
        float lastGain = -1.0f;
        HighPass highPass;
    };
}
