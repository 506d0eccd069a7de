#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvane
{
    // Whether a parameter belongs to the sound a snapshot, a preset or an undo step holds: every ranged
    // parameter except "bypass" and the monitoring ones.
    bool isSoundParameter (const juce::AudioProcessorParameter& parameter) noexcept;

    // The sound parameters, in parameter order.
    std::vector<juce::RangedAudioParameter*> snapshotParameters (juce::AudioProcessorValueTreeState& parameters);

    // A "SNAPSHOT" tree of the current plain values.
    juce::ValueTree buildSnapshot (juce::AudioProcessorValueTreeState& parameters);

    // What a parameter the tree does not name does: keep its value, or take its default (a whole
    // snapshot names every parameter of its version, so one it lacks came later and was not in that sound).
    enum class Unnamed
    {
        keep,
        takeDefault
    };

    // Applies the "PARAM" children of any tree (snapshot, preset root).
    void applySnapshot (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree, Unnamed unnamed = Unnamed::keep);

    // Every sound parameter back to its default.
    void resetToDefaults (juce::AudioProcessorValueTreeState& parameters);

    // A stored plain value as a normalised one: clamped into the range, its default when not a finite number.
    float normalisedFromStored (const juce::RangedAudioParameter& parameter, const juce::var& plainValue);

    // begin gesture, set notifying the host, end gesture; nothing when already within 1e-7.
    void setAsGesture (juce::RangedAudioParameter& parameter, float normalisedTarget);
}
