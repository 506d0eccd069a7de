#pragma once

#include "CrossoverNetwork.h"
#include "PhaseAligner.h"

#include "corvane/processor/Lanes.h"

namespace width
{
    using corvane::Lanes;

    // The imager's per-sample work for one chunk of a stereo block: mid/side, the crossover network and
    // the phase aligner (seven plus four filter stages in three groups of four lanes; while soloing, the
    // mid's seven in two more), then the width law, balance, Mono Check and output gain. Coefficient
    // maths stays outside the sample loops.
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

            // Band solo: how much of each band is heard (1 for all while nothing is soloed). Read only
            // in a chunk whose Shape says solo.
            alignas (16) float soloLow[maxChunk];
            alignas (16) float soloMid[maxChunk];
            alignas (16) float soloHigh[maxChunk];
        };

        // While a crossover ramps its coefficients follow every 16 samples: a chunk then holds up to four
        // segments, each with the coefficients of its own crossover frequencies.
        static constexpr int segmentLength = 16;
        static constexpr int maxSegments = maxChunk / segmentLength;

        // Takes over the filter states and coefficients for the length of one block. Given the mid's own
        // network (for band solo), it splits the mid too in a chunk whose Shape says solo.
        ImagerKernel (const CrossoverNetwork& network, const PhaseAligner& aligner,
                      const CrossoverNetwork* midNetwork = nullptr) noexcept;

        // The crossovers' coefficients for a segment of the next chunk; segment 0 holds for a chunk that
        // is not segmented.
        void loadCoefficients (const CrossoverNetwork& network, const PhaseAligner& aligner, int segment) noexcept;

        // Hands the filter states back at the end of the block.
        void storeStates (CrossoverNetwork& network, PhaseAligner& aligner, CrossoverNetwork* midNetwork = nullptr) const noexcept;

        // What the processor knows of a chunk, so that the kernel does only the work the chunk needs.
        struct Shape
        {
            bool blendSteady = false;    // the blend is the same for the whole chunk
            bool controlsSteady = false; // every control is the same for the whole chunk
            bool segmented = false;      // every 16 samples of the chunk have coefficients of their own
            bool writeOutput = true;     // false: neutral throughout, so the samples stay untouched and
                                         // only the filter states advance
            bool solo = false;           // a band is soloed or fading: the mid is split too, and the
                                         // blend is below 1 throughout
        };

        // Processes n <= maxChunk samples in place.
        void process (float* left, float* right, int n, const Controls& controls, Shape shape) noexcept;

        // The same for the linear-phase split: left and right arrive delayed, with the FIR low and high
        // bands of their side (and, while soloing, of their mid); the IIR states stay as they are.
        void processLinear (float* left, float* right, int n, const Controls& controls, Shape shape,
                            const float* low, const float* high,
                            const float* midLow = nullptr, const float* midHigh = nullptr) noexcept;

    private:
        // Integrator coefficients of one group of four lanes.
        struct Integration
        {
            Lanes a1, a2, a3;
        };

        struct Segment
        {
            Integration a, b, c;
            float g1 = 0.0f, g2 = 0.0f;
        };

        // Output mix (m0 x + m1 bp + m2 lp) and state of one group of four lanes. In groups a and b,
        // lanes 2 and 3 mix the aligner's x - 2E bp and m2 is held negated (see filter).
        struct Group
        {
            Lanes m0, m1, m2;
            Lanes ic1eq, ic2eq;
        };

        // Mid/side, the band split given, then the width law and the stages after it.
        template <typename SplitBands>
        void run (float* left, float* right, int n, const Controls& controls, Shape shape, SplitBands split) noexcept;

        // The crossover network and the aligners over one chunk, into bands; given midBands, the mid's
        // low and high bands too.
        void splitChunk (const float* side, const float* mid, int n, const Controls& controls, Shape shape, float (*bands)[4],
                         float (*midBands)[4] = nullptr) noexcept;

        struct Wave;

        template <bool alignerPerSample, bool segmented, bool withMid>
        void filter (const float* side, const float* mid, const float* blend, int n, float (*bands)[4],
                     float (*midBands)[4]) noexcept;

        // Width law, balance, Mono Check and gain for n4 samples (a multiple of four), in place.
        // centredSteady: every control is steady, balance centred and Mono Check off. solo: midBands
        // holds the mid's low and high bands, and each band is heard by its solo gain.
        template <bool centredSteady, bool solo = false>
        static void combine (float* left, float* right, const float* side, const float* mid,
                             const float (*bands)[4], const Controls& controls, int n4,
                             const float (*midBands)[4] = nullptr) noexcept;

        // a: LP1a, HP1a, side aligner stage 1, mid aligner stage 1; b: LP1b, HP1b, the aligners' stage 2;
        // c: AP2, HP2a, HP2b, unused.
        Group a, b, c;
        Segment segments[maxSegments];

        // The mid's split while soloing. d: LP1a, HP1a, LP1b, HP1b; e: AP2, HP2a, HP2b, unused. Their
        // coefficients are the side's: the same crossovers.
        Group d {}, e {};
        bool splitsMid = false;
    };
}
