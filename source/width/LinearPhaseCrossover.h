#pragma once

#include "corvane/processor/RealFft.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace width
{
    // The linear-phase split of the side signal: FIR low and high bands whose magnitudes are those of the
    // Linkwitz-Riley crossovers (the mid band is the delayed side less the two), with left and right
    // delayed by the same latency. The FIRs run as a partitioned FFT convolution; new filters are
    // designed off the audio thread and crossfaded in over one partition.
    class LinearPhaseCrossover
    {
    public:
        // One partition, the FIR's half length, and the latency they add up to: under 50 ms at any rate.
        struct Sizes
        {
            int partition = 0, halfLength = 0, partitions = 0, latency = 0;
        };

        static Sizes sizesFor (double sampleRate) noexcept;
        static int latencyFor (double sampleRate) noexcept { return sizesFor (sampleRate).latency; }

        // The taps (2 halfLength + 1, peak at halfLength) of the low band and the high band.
        struct Taps
        {
            std::vector<float> low, high;
        };

        static Taps designTaps (double sampleRate, float crossover1, float crossover2);

        LinearPhaseCrossover();
        ~LinearPhaseCrossover();

        // Not on the audio thread: allocates, designs the filters for these crossovers and starts the designer.
        void prepare (double sampleRate, float crossover1, float crossover2);

        // Audio thread: silence in every line.
        void clear() noexcept;

        // Audio thread: the crossovers the filters should follow (crossover2 >= crossover1). Offline the
        // filters are designed here and then, so a render comes out the same every time.
        void setCrossovers (float crossover1, float crossover2, bool offline) noexcept;

        // Audio thread: delays left and right by the latency, in place, and writes the low and high bands
        // of the delayed side. Given midLow and midHigh, it splits the mid as well (band solo needs it).
        void process (float* left, float* right, float* low, float* high, int n,
                      float* midLow = nullptr, float* midHigh = nullptr) noexcept;

        // Audio thread: silence in the mid's split, before it starts again.
        void clearMid() noexcept;

        int getLatency() const noexcept { return sizes.latency; }

    private:
        struct Designer;
        class DesignThread;

        // The two filters' spectra, partition by partition: bins 0..partition, split into real and imaginary.
        struct FilterSet
        {
            corvane::FftBuffer lowRe, lowIm, highRe, highIm;
        };

        static constexpr int numSets = 3;

        // One signal's split: its input frame, its spectra's history and its bands' output.
        struct Line
        {
            corvane::FftBuffer frame, historyRe, historyIm, lowOut, highOut, fadingLowOut, fadingHighOut;

            void allocate (int partition, int spectra);
            void clear (int partition, int spectra) noexcept;
        };

        bool designPending (Designer& designer);
        void runPartition (bool withMid) noexcept;
        void transform (Line& line) noexcept;
        void convolve (const FilterSet& set, const Line& line, float* lowOut, float* highOut) noexcept;
        void crossfadeFrom (int fadingFrom, Line& line) noexcept;

        Sizes sizes;
        int stride = 0; // floats per partition's spectrum, bins 0..partition padded to four
        double rate = 0.0;

        std::unique_ptr<corvane::RealFft> partitionFft;
        std::array<FilterSet, numSets> sets;

        // Bits 0-2: sets the audio thread reads; bits 4-6: the set published for it to take (one at most).
        std::atomic<unsigned> setState { 0 };
        int active = 0;

        std::atomic<float> wanted1 { 0.0f }, wanted2 { 0.0f };
        float designed1 = -1.0f, designed2 = -1.0f; // under designLock
        std::mutex designLock;
        std::unique_ptr<Designer> threadDesigner, offlineDesigner;
        std::unique_ptr<DesignThread> thread;

        // Audio thread state.
        Line side, mid;
        corvane::FftBuffer spectrum, timeOut, sumRe, sumIm, crossfade;
        std::vector<float> delayLeft, delayRight;
        int position = 0, newest = 0, delayPosition = 0;

        JUCE_DECLARE_NON_COPYABLE (LinearPhaseCrossover)
    };
}
