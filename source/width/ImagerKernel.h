#pragma once

#include "CrossoverNetwork.h"
#include "Lanes.h"
#include "PhaseAligner.h"

namespace width
{
    // The imager's per-sample work for one chunk of a stereo block: mid/side, the crossover network and
    // the phase aligner (seven plus four filter stages, run four at a time in lanes), then the width law,
    // balance, Mono Check and output gain. Coefficient maths stays outside the sample loops.
    class ImagerKernel
    {
    public:
        static constexpr int maxChunk = 64;

        // Per-sample smoother values of one chunk; entries past the chunk length are padding.
        struct Controls
        {
            alignas (16) float lowWidth[maxChunk];
            alignas (16) float midWidth[maxChunk];
            alignas (16) float highWidth[maxChunk];
            alignas (16) float blend[maxChunk];
            alignas (16) float balance[maxChunk];
            alignas (16) float mono[maxChunk];
            alignas (16) float gain[maxChunk];
        };

        // Takes over the filter states and coefficients for the length of one block.
        ImagerKernel (const CrossoverNetwork& network, const PhaseAligner& aligner) noexcept;

        // After the crossovers changed.
        void loadCoefficients (const CrossoverNetwork& network, const PhaseAligner& aligner) noexcept;

        // Hands the filter states back at the end of the block.
        void storeStates (CrossoverNetwork& network, PhaseAligner& aligner) const noexcept;

        // Processes n <= maxChunk samples in place. blendSteady: the blend is the same for the whole
        // chunk. writeOutput false: the chunk is neutral throughout, so the samples stay untouched and
        // only the filter states advance.
        void process (float* left, float* right, int n, const Controls& controls, bool blendSteady, bool writeOutput) noexcept;

    private:
        struct Group
        {
            Lanes a1, a2, a3, m0, m1, m2;
            Lanes ic1eq, ic2eq;
        };

        template <bool alignerPerSample>
        void filter (const float* side, const float* mid, const float* blend, int n, float (*bands)[4]) noexcept;

        static void combine (const float* inLeft, const float* inRight, const float* side, const float* mid,
                             const float (*bands)[4], const Controls& controls, int n4, float* outLeft, float* outRight) noexcept;

        // Lanes: 0 low chain, 1 high chain, 2 side aligner, 3 mid aligner.
        Group a, b, c;
        float g1 = 0.0f, g2 = 0.0f;
    };
}
