#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
    // The maker's logo (a 256 x 256 PNG with transparency), decoded from the embedded data.
    juce::Image makerLogo();
}
