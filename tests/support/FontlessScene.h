#pragma once

#include <juce_core/juce_core.h>

// The test binary re-runs itself with this option to render a scene in a process that sees no fonts.
inline const juce::String fontlessSceneOption = "--render-fontless-scene=";

int renderFontlessScene (const juce::File& target);
