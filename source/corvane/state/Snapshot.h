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

    // The parameter at a stored value, snapped to its steps, the host told when it moves. The parameter
    // tree skips a value equal to the one it last derived, which would leave a switch the host set to an
    // in-between 0.3 ("Off") reading 0.3 after a load that stores 0.
    void settleToStored (juce::RangedAudioParameter& parameter, const juce::var& plainValue);

    // Every parameter at the value the parameter tree holds: after a host state is loaded.
    void settleToState (juce::AudioProcessorValueTreeState& parameters);

    // The same for every value an undo or redo writes to the parameter tree.
    class UndoSettler final : private juce::ValueTree::Listener
    {
    public:
        UndoSettler (juce::AudioProcessorValueTreeState& parameters, const juce::UndoManager& undoManager);
        ~UndoSettler() override;

    private:
        void valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property) override;

        juce::AudioProcessorValueTreeState& parameters;
        const juce::UndoManager& undoManager;

        JUCE_DECLARE_NON_COPYABLE (UndoSettler)
    };

    // begin gesture, set notifying the host, end gesture; nothing when already within 1e-7.
    void setAsGesture (juce::RangedAudioParameter& parameter, float normalisedTarget);
}
