#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{
    // The mark of a monitoring parameter: it changes what the user listens to, not the sound. The session
    // keeps it; presets, A/B slots and the undo history leave it out.
    struct Monitoring
    {
        virtual ~Monitoring() = default;
    };

    inline bool isMonitoring (const juce::AudioProcessorParameter& parameter) noexcept
    {
        return dynamic_cast<const Monitoring*> (&parameter) != nullptr;
    }
}
