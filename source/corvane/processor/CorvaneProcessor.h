#pragma once

#include "corvane/presets/FactoryPreset.h"
#include "corvane/presets/PresetManager.h"
#include "corvane/state/ABCompare.h"
#include "corvane/state/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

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
        CorvaneProcessor (juce::AudioProcessorValueTreeState::ParameterLayout productLayout,
                          const juce::String& productId,
                          std::vector<FactoryPreset> factoryPresets,
                          ProcessorOptions options);
        ~CorvaneProcessor() override;

        //== Effect hooks, in slot order ==============================================================
        virtual void prepareEffect (double sampleRate, int maximumBlockSize) = 0;
        virtual void processEffect (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>* sidechain) = 0;
        virtual void resetEffect() {}
        virtual void processEffectBypassed (juce::AudioBuffer<float>& main) { juce::ignoreUnused (main); }
        virtual void migrateState (juce::ValueTree& state, int fromVersion) { juce::ignoreUnused (state, fromVersion); }

        //== juce::AudioProcessor =====================================================================
        void prepareToPlay (double sampleRate, int maximumBlockSize) override;
        void releaseResources() override {}
        void reset() override;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        using juce::AudioProcessor::processBlock;

        bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

        double getTailLengthSeconds() const override { return 0.1; }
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

    protected:
        bool isBypassed() const noexcept { return bypassParameter->get(); }

    private:
        static BusesProperties busesFor (const ProcessorOptions& options);
        static juce::AudioProcessorValueTreeState::ParameterLayout withFrameworkParameters (
            juce::AudioProcessorValueTreeState::ParameterLayout productLayout);

        juce::UndoManager undoManager { 30000, 30 };
        std::set<int> parametersInGesture;

        juce::AudioProcessorValueTreeState parameters;

        juce::AudioParameterBool* bypassParameter = nullptr;
        const juce::String productId;
        const ProcessorOptions options;
        std::vector<FactoryPreset> factoryPresets;

        // -- presets and A/B --------------------------------------------------------------------
    public:
        PresetManager& getPresetManager() noexcept { return presetManager; }
        ABCompare& getABCompare() noexcept { return abCompare; }

        // Instance properties of the state tree, written without undo.
        float getUiScale() const { return instance::uiScale (parameters.state); }
        void setUiScale (float scale) { instance::setUiScale (parameters.state, scale); }
        int getMirelFinish() const { return instance::mirelFinish (parameters.state); }
        void setMirelFinish (int finish) { instance::setMirelFinish (parameters.state, finish); }
        juce::String getPresetName() const { return instance::presetName (parameters.state); }

    private:
        PresetManager presetManager;
        ABCompare abCompare;

        // -- audio path ---------------------------------------------------------------------------

        std::atomic<bool> resetRequested { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneProcessor)
    };
}
