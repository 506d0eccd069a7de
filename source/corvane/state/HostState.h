#pragma once

#include "ABCompare.h"

#include <functional>

namespace corvane::hostState
{
    using Migration = std::function<void (juce::ValueTree& state, int fromVersion)>;

    // The stored state: the live tree plus "AB_COMPARE", "stateVersion" and "savedBy", in JUCE's XML wrapper.
    void save (juce::AudioProcessorValueTreeState& parameters, const ABCompare& ab, juce::MemoryBlock& destination);

    // Checks, upgrades and completes a stored state, then makes it live and restores A/B.
    // Returns false, changing nothing, when the data is not a state of this tree type.
    bool load (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters, ABCompare& ab,
               const Migration& migrate);
}
