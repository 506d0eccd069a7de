#pragma once

#include "corvane/processor/CorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace width
{
    // Parameter IDs in host index order; the framework puts "bypass" after mono, and the later ones after it.
    namespace ids
    {
        inline constexpr const char* lowWidth = "lowWidth";
        inline constexpr const char* midWidth = "midWidth";
        inline constexpr const char* highWidth = "highWidth";
        inline constexpr const char* xover1 = "xover1";
        inline constexpr const char* xover2 = "xover2";
        inline constexpr const char* balance = "balance";
        inline constexpr const char* output = "output";
        inline constexpr const char* mono = "mono";
        inline constexpr const char* phase = "phase";
    }

    // The choices of "phase", in index order.
    enum class PhaseMode
    {
        aligned,
        linear
    };

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    corvane::CorvaneProcessor::LaterParameters createLaterParameters();
}
