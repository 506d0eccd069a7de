#pragma once

#include "RenderOptions.h"

#include "corvane/presets/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
    // What applying a setting or a preset came to: an error stops the run, warnings are printed.
    struct SettingOutcome
    {
        juce::String error;
        juce::StringArray warnings;

        bool ok() const noexcept { return error.isEmpty(); }
    };

    // A preset by name, with the names on offer for the error message.
    struct PresetLookup
    {
        std::optional<corvane::FactoryPreset> preset;
        juce::StringArray available;
    };

    // The one place --preset names are resolved.
    PresetLookup lookUpPreset (const juce::String& name);

    juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id);

    // Every parameter except "bypass" back to its default, then the preset's values, as a preset load does.
    SettingOutcome applyPreset (juce::AudioProcessor& processor, const juce::String& name);

    // One --set: a plain number in the parameter's units or text its own parser reads.
    SettingOutcome applySetting (juce::AudioProcessor& processor, const ParameterSetting& setting);

    // "ID  name  min .. max, default" lines for the usage text.
    juce::String parameterTable (juce::AudioProcessor& processor);

    // The parameters away from their defaults, as "id text" pairs; "defaults" when there are none.
    juce::String describeSettings (juce::AudioProcessor& processor);
}
