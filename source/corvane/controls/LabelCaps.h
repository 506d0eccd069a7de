#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
    // Display capitals for a label, word by word; unit words ("dB", "Hz", ...) and short words that are
    // already capitals (A/B, EQ) stay as they are.
    juce::String labelCaps (const juce::String& text);
}
