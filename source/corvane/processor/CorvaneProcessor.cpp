#include "CorvaneProcessor.h"

#include "corvane/state/GestureUndo.h"
#include "corvane/state/HostState.h"

namespace corvane
{
    juce::AudioProcessor::BusesProperties CorvaneProcessor::busesFor (const ProcessorOptions& options)
    {
        auto buses = BusesProperties()
                         .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

        if (options.withSidechain)
            buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);

        return buses;
    }

    CorvaneProcessor::CorvaneProcessor (juce::AudioProcessorValueTreeState::ParameterLayout productLayout,
                                        const juce::String& productIdentifier,
                                        std::vector<FactoryPreset> presets,
                                        ProcessorOptions processorOptions)
        : juce::AudioProcessor (busesFor (processorOptions)),
          parameters (*this, &undoManager, stateType, withFrameworkParameters (std::move (productLayout))),
          productId (productIdentifier),
          options (processorOptions),
          factoryPresets (std::move (presets)),
          presetManager (parameters, productId, factoryPresets),
          abCompare (parameters)
    {
        bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (bypassId));
        jassert (bypassParameter != nullptr);

        addListener (this);
    }

    CorvaneProcessor::~CorvaneProcessor()
    {
        removeListener (this);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout CorvaneProcessor::withFrameworkParameters (
        juce::AudioProcessorValueTreeState::ParameterLayout layout)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassId, 1 }, "Bypass", false));
        return layout;
    }

    bool CorvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainOutputChannelSet();

        if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
            return false;

        const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainInputChannelSet();
        const auto accepted = in == out
                           || (options.monoToStereo && in == juce::AudioChannelSet::mono()
                               && out == juce::AudioChannelSet::stereo());

        if (! accepted)
            return false;

        if (layouts.inputBuses.size() > 1)
        {
            const auto sidechain = layouts.inputBuses[1];
            return sidechain.isDisabled() || sidechain == juce::AudioChannelSet::mono()
                || sidechain == juce::AudioChannelSet::stereo();
        }

        return true;
    }

    void CorvaneProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
    {
        prepareEffect (sampleRate, maximumBlockSize);
        resetEffect();
        resetRequested = false;
    }

    void CorvaneProcessor::reset()
    {
        resetRequested = true;
    }

    void CorvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        juce::ScopedNoDenormals noDenormals;

        if (resetRequested.exchange (false))
            resetEffect();

        for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());

        auto main = getBusBuffer (buffer, false, 0);

        if (isBypassed())
            processEffectBypassed (main);
        else
            processEffect (main, nullptr);
    }

    void CorvaneProcessor::getStateInformation (juce::MemoryBlock& destination)
    {
        hostState::save (parameters, abCompare, destination);
    }

    void CorvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        hostState::load (data, sizeInBytes, parameters, abCompare,
                         [this] (juce::ValueTree& state, int fromVersion) { migrateState (state, fromVersion); });
    }

    void CorvaneProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
    {
        gestureUndo::valueChanged (parametersInGesture, parameters, parameterIndex);
    }

    void CorvaneProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
    {
        gestureUndo::began (parametersInGesture, undoManager, parameterIndex);
    }

    void CorvaneProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
    {
        gestureUndo::ended (parametersInGesture, parameterIndex);
    }
}
