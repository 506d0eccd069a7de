#pragma once

#include <juce_core/juce_core.h>

// Renders the whole imager editor from a real processor playing generated audio. Returns the number of
// pictures that could not be written.
int renderEditorScenes (const juce::File& folder);
