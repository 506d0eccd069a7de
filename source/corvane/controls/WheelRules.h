#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// Mouse-wheel step rules in plain parameter units. A rule takes the value, the direction (<= 0 is down)
// and the fine flag (Shift), and returns the next value.
namespace wheel
{
    using Rule = std::function<float (float value, int direction, bool fine)>;

    // The next multiple of step (a fifth of it when fine); never stays put.
    Rule linear (float step);

    // The next stop of a sorted list; the fine flag is ignored.
    Rule list (std::vector<float> stops);

    // Milliseconds, in steps that grow with the value.
    Rule time();

    // The time rule for a parameter that stores seconds.
    Rule seconds();

    // Ratio stops 1, 2, 3, 4, 6, 8, ... 24 up to end, ending on end itself.
    std::vector<float> ratioStops (float end);

    // The rule that fits a parameter, judged by its type, range and value text; empty for normalised steps.
    Rule defaultFor (juce::RangedAudioParameter& parameter);
}
