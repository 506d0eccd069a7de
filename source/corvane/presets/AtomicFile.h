#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corvane
{
    // Writes into a hidden temporary sibling and then moves it over the target, so a crash or a full disk
    // leaves either the old file or the new one, never half of one. The temporary name does not match
    // "*.corvanepreset", so a leftover never shows up as a preset.
    bool replaceAtomically (const juce::File& target, const std::function<void (juce::OutputStream&)>& write);
}
