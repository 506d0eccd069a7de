#include "WidthProcessor.h"

#include "FactoryPresets.h"
#include "WidthParameters.h"

namespace width
{
    WidthProcessor::WidthProcessor()
        : corvane::CorvaneProcessor (createParameterLayout(), "Width", width::factoryPresets(), {}),
          balance (parameter<juce::AudioParameterFloat> (ids::balance)),
          output (parameter<juce::AudioParameterFloat> (ids::output)),
          mono (parameter<juce::AudioParameterBool> (ids::mono)),
          lowWidth (parameter<juce::AudioParameterFloat> (ids::lowWidth)),
          midWidth (parameter<juce::AudioParameterFloat> (ids::midWidth)),
          highWidth (parameter<juce::AudioParameterFloat> (ids::highWidth)),
          xover1 (parameter<juce::AudioParameterFloat> (ids::xover1)),
          xover2 (parameter<juce::AudioParameterFloat> (ids::xover2))
    {
    }

    template <typename ParameterType>
    ParameterType& WidthProcessor::parameter (const char* id)
    {
        auto* typed = dynamic_cast<ParameterType*> (getParameterTree().getParameter (id));
        jassert (typed != nullptr);
        return *typed;
    }

    juce::AudioProcessorEditor* WidthProcessor::createEditor()
    {
        // Placeholder until the imager's own editor exists.
        return new juce::GenericAudioProcessorEditor (*this);
    }

    void WidthProcessor::prepareEffect (double, int) {}

    void WidthProcessor::processEffect (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*) {}

    void WidthProcessor::resetEffect() {}

    void WidthProcessor::processEffectBypassed (juce::AudioBuffer<float>&) {}
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new width::WidthProcessor();
}
