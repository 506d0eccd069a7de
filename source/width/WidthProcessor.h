#pragma once

#include "corvane/processor/CorvaneProcessor.h"
#include "corvane/processor/Ramps.h"
#include "corvane/processor/SpscFifo.h"
#include "width/AnalysisFeed.h"
#include "width/CrossoverNetwork.h"
#include "width/ImagerKernel.h"
#include "width/LinearPhaseCrossover.h"
#include "width/PhaseAligner.h"
#include "width/ScopePoint.h"
#include "width/Stereoizer.h"
#include "width/WidthParameters.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace width
{
    // The imager: band-split width over the framework's processor frame.
    class WidthProcessor final : public corvane::CorvaneProcessor
    {
    public:
        WidthProcessor();

        const juce::String getName() const override { return "Vornel Stereo Imager"; }
        juce::AudioProcessorEditor* createEditor() override;

        void prepareEffect (double sampleRate, int maximumBlockSize) override;
        void processEffect (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) override;
        void resetEffect() override;
        void processEffectBypassed (juce::AudioBuffer<float>& main) override;
        int maximumEffectLatency (double sampleRate) const override { return LinearPhaseCrossover::latencyFor (sampleRate); }
        int latencyForSettings (double sampleRate) const override { return wantsLinear() ? maximumEffectLatency (sampleRate) : 0; }

        static constexpr int scopeCapacity = 16384;

        // Vectorscope consumer (message thread): copies up to maxPoints waiting points, oldest first,
        // into destination and releases them. Returns how many were copied.
        int readScope (ScopePoint* destination, int maxPoints) noexcept;

        // Input and output of every block for the width analysis, while a screen wants them.
        AnalysisFeed analysisFeed;

    private:
        using LinearRamp = corvane::LinearRamp<float>;
        using MultiplicativeRamp = corvane::MultiplicativeRamp<float>;

        template <typename ParameterType>
        ParameterType& parameter (const char* id);

        // Smoother targets from the current parameter values.
        float crossover1Target() const noexcept;
        float crossover2Target() const noexcept;
        // A continuous parameter's value with the host's modulation on it.
        float modulated (const juce::AudioParameterFloat& parameter) const noexcept { return getModulation().valueOf (parameter); }
        float snappedWidth (const juce::AudioParameterFloat& width) const noexcept;
        float widthFactor (const juce::AudioParameterFloat& width) const noexcept { return snappedWidth (width) / 100.0f; }
        bool allWidthsEqual() const noexcept;
        float balanceTarget() const noexcept { return modulated (balance) / 100.0f; }
        float monoTarget() const noexcept { return mono.get() ? 1.0f : 0.0f; }
        float gainTarget() noexcept;

        template <typename Ramp>
        void setTarget (Ramp& ramp, float target) noexcept;

        void updateCrossovers (float frequency1, float frequency2) noexcept;

        // Linear phase applies to a stereo bus; a mono one has no side to split.
        bool wantsLinear() const noexcept { return stereo && phase.getIndex() == (int) PhaseMode::linear; }

        // Takes up a new phase mode: the incoming engine starts from silence and, unless atOnce, fades
        // in over switchLength while the outgoing one fades out.
        void followPhaseMode (bool atOnce) noexcept;
        void resetAlignedFilters() noexcept;
        bool switchingMode() const noexcept { return switchPosition < switchLength; }

        // One chunk (n <= maxChunk) through the aligned or the linear-phase engine.
        void runEngine (bool linear, ImagerKernel& kernel, float* left, float* right, int n,
                        ImagerKernel::Shape shape) noexcept;

        // Band solo: a band soloed, or the gains still on their way back to all heard.
        bool anySolo() const noexcept;
        bool soloing() const noexcept;

        // Sets the solo and Listen ramps' targets from their switches; atOnce, their values too.
        void followMonitoring (bool atOnce) noexcept;

        // Listen: mid or side alone in both outputs, after everything else.
        void applyListen (float* left, float* right, int numSamples) noexcept;

        // While a crossover ramps, each 16 samples of a block set their own coefficients.
        bool crossoversRamping() const noexcept { return crossover1Ramp.isSmoothing() || crossover2Ramp.isSmoothing(); }
        void processStereo (float* left, float* right, int numSamples) noexcept;

        // Audio thread: appends the block's first two channels to the scope ring, dropping what does not fit.
        void pushScope (const juce::AudioBuffer<float>& buffer) noexcept;

        juce::AudioParameterFloat& balance;
        juce::AudioParameterFloat& output;
        juce::AudioParameterBool& mono;
        juce::AudioParameterFloat& lowWidth;
        juce::AudioParameterFloat& midWidth;
        juce::AudioParameterFloat& highWidth;
        juce::AudioParameterFloat& xover1;
        juce::AudioParameterFloat& xover2;
        juce::AudioParameterChoice& phase;
        juce::AudioParameterFloat& stereoize;
        std::array<juce::AudioParameterBool*, 3> solos;
        juce::AudioParameterChoice& listen;

        CrossoverNetwork network;
        PhaseAligner aligner;
        CrossoverNetwork midNetwork; // the mid's own split while soloing
        bool midSplitRunning = false;
        Stereoizer stereoizer;
        bool stereoizeRunning = false;
        LinearPhaseCrossover linearCrossover;
        bool stereo = true;
        bool linearInUse = false; // the engine the output comes from; while switching, the incoming one
        int switchLength = 1, switchPosition = 1;
        float lastCrossover1 = -1.0f, lastCrossover2 = -1.0f;
        float crossover1Gain = 0.0f, crossover2Gain = 0.0f;

        MultiplicativeRamp crossover1Ramp, crossover2Ramp;
        LinearRamp lowWidthRamp, midWidthRamp, highWidthRamp;
        LinearRamp uniformBlend;
        LinearRamp balanceRamp, monoRamp;
        MultiplicativeRamp outputGainRamp;
        LinearRamp stereoizeRamp;
        std::array<LinearRamp, 3> soloRamps; // how much of the low, mid and high bands is heard
        LinearRamp listenMid, listenSideLeft, listenSideRight; // left = m mid + sl side, right = m mid + sr side
        float gainForOutputDb = 0.0f, outputDbOfGain = 0.0f; // the last gain target and the dB it came from

        // The kernel's control lanes outlive the block, so a control that holds still is not written
        // again: each entry holds the bits of the value all of a control's lanes hold, or notHeld.
        static constexpr std::uint32_t notHeld = 0xffffffff; // a NaN, which no control is
        ImagerKernel::Controls controls {};
        std::array<std::uint32_t, 10> heldControls {}; // every lane starts at +0, whose bits are 0
        alignas (16) float stereoizeAmount[ImagerKernel::maxChunk] {};

        corvane::SpscFifo scopeFifo { scopeCapacity };
        std::array<ScopePoint, scopeCapacity> scopePoints {};

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthProcessor)
    };
}
