#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace testing_support
{
    // The built bundle as a DAW loads it, through JUCE's own VST3 hosting: made, every bus on, prepared.
    class BundleHost
    {
    public:
        BundleHost()
        {
            format.findAllTypesForFile (descriptions, VORNEL_VST3_BUNDLE);
            EXPECT_EQ (descriptions.size(), 1) << VORNEL_VST3_BUNDLE;
        }

        // Null (with the reason reported) when the bundle does not load.
        std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
        {
            if (descriptions.size() != 1)
                return {};

            juce::String error;
            auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
            EXPECT_NE (instance, nullptr) << error;

            if (instance != nullptr)
            {
                instance->enableAllBuses();
                instance->prepareToPlay (sampleRate, blockSize);
            }

            return instance;
        }

    private:
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
    };
}
