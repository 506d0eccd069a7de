#pragma once

#include <array>
#include <cstddef>

namespace width
{
    // One stereo frame as the analysis sees it: what entered the imager and what left it.
    struct AnalysisFrame
    {
        float inLeft = 0.0f, inRight = 0.0f, outLeft = 0.0f, outRight = 0.0f;
    };

    // How wide a signal is, read from its mid and side.
    struct SpreadReading
    {
        bool audible = false;     // too quiet to read when false; the figures are then 0
        float spread = 0.0f;      // 0 mono, 100 side as loud as mid (fully wide), 200 side only
        float correlation = 0.0f; // of left and right, -1 to +1; 0 when one channel is silent
        float monoLossDb = 0.0f;  // level lost when folded to mono; infinite for side only
    };

    // Mid and side energy of one signal over a window.
    struct MidSideEnergy
    {
        double mid = 0.0, side = 0.0, cross = 0.0; // sums of m², s² and m·s
        double weight = 0.0;                       // the window's sample count
        float peak = 0.0f;                         // largest |left| or |right| since reset, whatever the window

        SpreadReading reading() const noexcept;
    };

    // Splits the mid and the side of the imager's input and output into its three bands (fourth-order
    // Linkwitz-Riley at the two crossovers, as the imager splits the side) and keeps the energy of each
    // band and of the whole signal over a window. Analysis only: nothing here touches the sound.
    class BandAnalysis
    {
    public:
        enum Region
        {
            low,
            mid,
            high,
            whole,
            numRegions
        };

        // windowSeconds > 0: an exponential window with that time constant; 0: everything since reset.
        void prepare (double sampleRate, double windowSeconds) noexcept;
        void reset() noexcept;
        void setCrossovers (float frequency1, float frequency2) noexcept;

        void process (const AnalysisFrame* frames, int numFrames) noexcept;

        const MidSideEnergy& input (Region region) const noexcept { return inputs[(std::size_t) region]; }
        const MidSideEnergy& output (Region region) const noexcept { return outputs[(std::size_t) region]; }

        // 0 until prepared.
        double getSampleRate() const noexcept { return sampleRate; }

    private:
        struct Stage
        {
            float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
            std::array<float, 4> ic1eq {}, ic2eq {};
        };

        enum StageIndex
        {
            lp1a, lp1b, hp1a, hp1b, lp2a, lp2b, hp2a, hp2b, numStages
        };

        void processChunk (const AnalysisFrame* frames, int n) noexcept;

        double sampleRate = 0.0;
        float decay = 1.0f;               // per sample
        double chunkDecay = 1.0;          // over a whole chunk
        float lastCrossover1 = -1.0f, lastCrossover2 = -1.0f;
        std::array<Stage, numStages> stages;
        std::array<MidSideEnergy, numRegions> inputs, outputs;
    };
}
