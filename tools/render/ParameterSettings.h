#pragma once

#include "RenderOptions.h"

#include "corvane/processor/CorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
    // What applying a setting or a preset came to: an error stops the run, warnings are printed.
    struct SettingOutcome
    {
        juce::String error;
        ExitCode code = exitUsage; // when there is an error
        juce::StringArray warnings;

        bool ok() const noexcept { return error.isEmpty(); }
    };

    inline constexpr const char* initPreset = "Init";
    inline constexpr const char* defaultPreset = "Default";

    // Init, Default, then the factory and user presets the processor's store knows.
    juce::StringArray presetNames (corvane::CorvaneProcessor& processor);

    juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

    // The one place --preset names are resolved, through the processor's preset store. An empty name means
    // Init; "Default" is the user's Default. A user file that is not one of our presets is refused, never
    // rendered as Init.
    SettingOutcome applyPreset (corvane::CorvaneProcessor& processor, const juce::String& name);

    // One --set: a plain number in the parameter's units or text its own parser reads.
    SettingOutcome applySetting (juce::AudioProcessor& processor, const ParameterSetting& setting);

    // "ID  name  min .. max, default" lines for the usage text.
    juce::String parameterTable (juce::AudioProcessor& processor);

    // The parameters away from their defaults, as "id text" pairs; "defaults" when there are none.
    juce::String describeSettings (juce::AudioProcessor& processor);
}
