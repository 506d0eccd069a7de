#pragma once

#include "SvfStage.h"

#include <algorithm>
#include <array>

namespace width
{
    // Gives mid and side the phase of the recombined crossover bands: per path two second-order
    // all-passes at the crossover frequencies, faded in by the blend E (0 = transparent, sqrt 2 = full).
    class PhaseAligner
    {
    public:
        struct State
        {
            float ic1eq = 0.0f, ic2eq = 0.0f;
        };

        enum Path
        {
            side,
            mid
        };

        void prepare (double rate) noexcept;
        void clear() noexcept;

        // Gains from prewarpedGain at crossover 1 and crossover 2.
        void setGains (float gain1, float gain2) noexcept
        {
            g1 = gain1;
            g2 = gain2;
        }

        // E = (1 - uniformBlend) * sqrt 2.
        static float blendToE (float uniformBlend) noexcept { return (1.0f - uniformBlend) * butterworthDamping; }

        // The damping never drops below 0.6, so the fading stages stay well behaved.
        static float dampingFor (float e) noexcept { return std::max (0.6f, e); }

        double sampleRate = 44100.0;
        float g1 = 0.0f, g2 = 0.0f;
        std::array<std::array<State, 2>, 2> states {}; // [path][stage]
    };
}
