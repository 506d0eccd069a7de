#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
    // The kinds of effect of the family: a product's short name and the category shown for it.
    juce::String categoryFor (const juce::String& shortName);

    // The icon of a kind (lower-case short name), designed in a 24 x 24 box; the framework mark otherwise.
    juce::Path iconFor (const juce::String& lowerCaseShortName);
}
