#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace corvane
{
    // One setting of a factory preset, in the parameter's own units.
    struct PresetValue
    {
        juce::String parameterId;
        float value = 0.0f;
    };

    // A record of a product's compiled-in preset table.
    struct FactoryPreset
    {
        juce::String name;
        juce::String category; // empty reads as "Factory"
        std::vector<PresetValue> values;
        juce::String description;
    };
}
