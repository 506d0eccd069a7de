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
        inline constexpr const char* stereoize = "stereoize";
        inline constexpr const char* lowSolo = "lowSolo";
        inline constexpr const char* midSolo = "midSolo";
        inline constexpr const char* highSolo = "highSolo";
        inline constexpr const char* listen = "listen";

        // The solo switches of the low, mid and high bands, in band order.
        inline constexpr const char* solos[] = { lowSolo, midSolo, highSolo };
    }

    // The choices of "phase", in index order.
    enum class PhaseMode
    {
        aligned,
        linear
    };

    // The choices of "listen", in index order: what both outputs play after the imager.
    enum class ListenMode
    {
        stereo,
        mid,
        side
    };

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    corvane::CorvaneProcessor::LaterParameters createLaterParameters();
}
