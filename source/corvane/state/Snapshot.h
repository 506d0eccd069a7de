#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvane
{
    // The parameters a snapshot holds: every ranged parameter except "bypass", in parameter order.
    std::vector<juce::RangedAudioParameter*> snapshotParameters (juce::AudioProcessorValueTreeState& parameters);

    // A "SNAPSHOT" tree of the current plain values.
    juce::ValueTree buildSnapshot (juce::AudioProcessorValueTreeState& parameters);

    // Applies the "PARAM" children of any tree (snapshot, preset root); others keep their values.
    void applySnapshot (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree);

    // Every parameter except "bypass" back to its default.
    void resetToDefaults (juce::AudioProcessorValueTreeState& parameters);

    // A stored plain value as a normalised one: clamped into the range, its default when not a finite number.
    float normalisedFromStored (const juce::RangedAudioParameter& parameter, const juce::var& plainValue);

    // begin gesture, set notifying the host, end gesture; nothing when already within 1e-7.
    void setAsGesture (juce::RangedAudioParameter& parameter, float normalisedTarget);
}
