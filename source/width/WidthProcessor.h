#pragma once

#include "corvane/processor/CorvaneProcessor.h"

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

    private:
        template <typename ParameterType>
        ParameterType& parameter (const char* id);

        juce::AudioParameterFloat& balance;
        juce::AudioParameterFloat& output;
        juce::AudioParameterBool& mono;
        juce::AudioParameterFloat& lowWidth;
        juce::AudioParameterFloat& midWidth;
        juce::AudioParameterFloat& highWidth;
        juce::AudioParameterFloat& xover1;
        juce::AudioParameterFloat& xover2;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthProcessor)
    };
}
