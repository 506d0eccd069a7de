#pragma once

#include "corvane/presets/FactoryPreset.h"
#include "corvane/presets/PresetManager.h"
#include "corvane/processor/CoarseClock.h"
#include "corvane/processor/DryDelay.h"
#include "corvane/processor/LevelMeterSource.h"
#include "corvane/processor/LoudnessMatcher.h"
#include "corvane/processor/ParameterModulation.h"
#include "corvane/state/ABCompare.h"
#include "corvane/state/GestureUndo.h"
#include "corvane/state/Snapshot.h"
#include "corvane/state/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{
    // Bus options a product chooses at construction.
    struct ProcessorOptions
    {
        bool withSidechain = false;
        bool monoToStereo = false;
    };

    // The framework's processor base: bus rules, the parameter tree, bypass, state and the audio frame
    // around a product's effect hooks.
    class CorvaneProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorListener
    {
    public:
        // Parameters a product adds after the first release go after Bypass, so hosts that address
        // parameters by index keep finding the earlier ones where they were.
        using LaterParameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

        CorvaneProcessor (juce::AudioProcessorValueTreeState::ParameterLayout productLayout,
                          const juce::String& productId,
                          std::vector<FactoryPreset> factoryPresets,
                          ProcessorOptions options,
                          LaterParameters parametersAfterBypass = {});
        ~CorvaneProcessor() override;

        //== Effect hooks, in slot order ==============================================================
        virtual void prepareEffect (double sampleRate, int maximumBlockSize) = 0;
        virtual void processEffect (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) = 0;
        virtual void resetEffect() {}
        // While bypassed: main holds the input; the framework writes the (delayed) dry signal over it after.
        virtual void processEffectBypassed (juce::AudioBuffer<float>& main) { juce::ignoreUnused (main); }

        // The most latency the effect can report at this rate; it sizes the dry path's delay.
        virtual int maximumEffectLatency (double sampleRate) const { juce::ignoreUnused (sampleRate); return 0; }
        // The latency the effect adds at this rate once its current settings have taken effect: what the
        // host is told, from the message thread as soon as a setting changes there, before the audio
        // thread has seen it (a host with its transport stopped may process nothing until the next play).
        // By default, what the effect last reported.
        virtual int latencyForSettings (double sampleRate) const { juce::ignoreUnused (sampleRate); return effectLatency.load (std::memory_order_relaxed); }
        virtual void migrateState (juce::ValueTree& state, int fromVersion) { juce::ignoreUnused (state, fromVersion); }

        //== juce::AudioProcessor =====================================================================
        void prepareToPlay (double sampleRate, int maximumBlockSize) override;
        void releaseResources() override {}
        void reset() override;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        using juce::AudioProcessor::processBlock;

        bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

        double getTailLengthSeconds() const override { return tailSeconds.load (std::memory_order_relaxed); }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        bool hasEditor() const override { return true; }

        juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return "Default"; }
        void changeProgramName (int, const juce::String&) override {}

        void getStateInformation (juce::MemoryBlock& destination) override;
        void setStateInformation (const void* data, int sizeInBytes) override;
        // As setStateInformation; false when the bytes are no state of ours, which then leave everything as it was.
        bool loadState (const void* data, int sizeInBytes);

        //== juce::AudioProcessorListener =============================================================
        void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
        void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

        //== Framework access =========================================================================
        juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
        juce::UndoManager& getUndoManager() noexcept { return undoManager; }
        const juce::String& getProductId() const noexcept { return productId; }
        const ProcessorOptions& getOptions() const noexcept { return options; }

        static constexpr const char* stateType = "CORVANE_STATE";
        static constexpr const char* bypassId = "bypass";

        //== State, presets and A/B ====================================================================
        PresetManager& getPresetManager() noexcept { return presetManager; }
        ABCompare& getABCompare() noexcept { return abCompare; }

        // Instance properties of the state tree, written without undo.
        float getUiScale() const { return instance::uiScale (parameters.state); }
        void setUiScale (float scale) { instance::setUiScale (parameters.state, scale); }
        int getMirelFinish() const { return instance::mirelFinish (parameters.state); }
        void setMirelFinish (int finish) { instance::setMirelFinish (parameters.state, finish); }
        juce::String getPresetName() const { return instance::presetName (parameters.state); }

        //== Editor access to the audio path ==========================================================
        void setDeltaEnabled (bool enabled) noexcept { deltaEnabled.exchange (enabled); }
        bool isDeltaEnabled() const noexcept { return deltaEnabled.load(); }

        // The Match chip: a direct choice ends a matched bypass.
        void setMatchEnabled (bool enabled) noexcept;
        bool isMatchEnabled() const noexcept { return matchEnabled.load(); }
        float getMatchGainDb() const noexcept { return loudnessMatcher.getGainDb(); }

        // Alt-click on Bypass: bypass with Match forced on, so the comparison is level-matched; a second
        // call restores the previous Match choice. Returns whether the matched bypass is now active.
        bool toggleMatchedBypass();
        bool isMatchedBypassActive() const noexcept { return matchedBypassActive; }

        LevelMeterSource& getOutputMeter() noexcept { return outputMeter; }

        // A host's modulation around the parameters' values (formats that offer it write it).
        ParameterModulation& getModulation() noexcept { return modulation; }
        const ParameterModulation& getModulation() const noexcept { return modulation; }

        // Tests drive the block clock through this; the default is a coarse monotonic clock.
        using MillisecondClock = juce::uint32 (*)() noexcept;
        void setMillisecondClock (MillisecondClock clock) noexcept { millisecondClock = clock; }

    protected:
        bool isBypassed() const noexcept { return bypassParameter->get(); }

        // True for the first processed block after a prepare, a reset, a gap or a bypassed stretch:
        // the product's smoothers then jump to their targets.
        bool shouldSnapSmoothers() const noexcept { return snapSmoothers; }

        // The latency the effect adds now, in samples, from prepareEffect or the audio thread: the dry path
        // follows it at once and the host hears of it from the message thread.
        void reportEffectLatency (int samples) noexcept;

    private:
        static BusesProperties busesFor (const ProcessorOptions& options);
        static juce::AudioProcessorValueTreeState::ParameterLayout withFrameworkParameters (
            juce::AudioProcessorValueTreeState::ParameterLayout productLayout, LaterParameters later);

        juce::UndoManager undoManager { 30000, 30 };
        GestureState gesture;

        juce::AudioProcessorValueTreeState parameters;
        UndoSettler undoSettler { parameters, undoManager };

        juce::AudioParameterBool* bypassParameter = nullptr;
        const juce::String productId;
        const ProcessorOptions options;

        // -- presets and A/B ----------------------------------------------------------------------
        PresetManager presetManager;
        ABCompare abCompare;

        // -- audio path ---------------------------------------------------------------------------
        ParameterModulation modulation { getParameters().size() };

        LevelMeterSource outputMeter;

        juce::AudioBuffer<float> dryBuffer;
        DryDelay dryDelay;
        std::atomic<int> effectLatency { 0 };
        std::atomic<double> tailSeconds { 0.1 };

        // setLatencySamples tells the host through the wrapper, which may post messages and lock: it runs
        // on the message thread, which looks for a new figure a few times a second.
        struct LatencyReporter : juce::Timer
        {
            explicit LatencyReporter (CorvaneProcessor& p) : processor (p) {}
            ~LatencyReporter() override { stopTimer(); }
            void timerCallback() override;
            CorvaneProcessor& processor;
        };

        LatencyReporter latencyReporter { *this };
        const juce::Thread::ThreadID hostThread = juce::Thread::getCurrentThreadId();
        void tellHostLatency();
        bool onHostsUiThread() const;
        juce::SmoothedValue<float> wetAmount;
        juce::SmoothedValue<float> deltaAmount;
        std::atomic<bool> deltaEnabled { false };
        std::atomic<bool> matchEnabled { false };
        bool matchedBypassActive = false;
        bool savedMatch = false;
        LoudnessMatcher loudnessMatcher;

        std::array<float, 2> lastOutput {};
        std::array<float, 2> declickOffset {};
        int declickLength = 1;
        int declickPosition = 1;
        bool declickPending = false;
        juce::uint32 lastBlockTime = 0;
        juce::int64 expectedPlayheadSample = -1;

        bool snapSmoothers = true;
        bool snapWetAmount = true;
        std::atomic<bool> resetRequested { false };
        double sampleRate = 44100.0;
        MillisecondClock millisecondClock = &coarseMilliseconds;

        juce::int64 playheadPosition() const;
        void handleProcessingGap (juce::uint32 sinceLastBlock, juce::int64 position, bool bypassed);
        void applyDeclick (juce::AudioBuffer<float>& main, int channels);
        void delayDry (int channels, int numSamples) noexcept;
        void setBypassAsGesture (bool bypassed);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneProcessor)
    };
}
