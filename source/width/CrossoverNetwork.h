#pragma once

#include "SvfStage.h"

#include <array>
#include <cstddef>

namespace width
{
    // Splits the side signal into low, mid and high bands with two fourth-order Linkwitz-Riley
    // crossovers. The low band passes an all-pass at crossover 2 so all three bands share one phase.
    class CrossoverNetwork
    {
    public:
        enum Stage
        {
            lp1a,
            lp1b,
            ap2,
            hp1a,
            hp1b,
            hp2a,
            hp2b,
            numStages
        };

        void prepare (double sampleRate) noexcept;
        void clear() noexcept;

        // Gains from prewarpedGain at crossover 1 and crossover 2.
        void setGains (float gain1, float gain2) noexcept;

        SvfStage& operator[] (Stage stage) noexcept { return stages[static_cast<std::size_t> (stage)]; }
        const SvfStage& operator[] (Stage stage) const noexcept { return stages[static_cast<std::size_t> (stage)]; }

        double getSampleRate() const noexcept { return stages[0].sampleRate; }

    private:
        std::array<SvfStage, numStages> stages;
    };
}
