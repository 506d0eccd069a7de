#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

namespace corvane
{
    // The undo rules behind a processor's own gesture callbacks: one gesture (or a run of overlapping
    // ones) is one undo step. They act on the message thread only.
    namespace gestureUndo
    {
        void began (std::set<int>& inGesture, juce::UndoManager& undoManager, int parameterIndex);
        void ended (std::set<int>& inGesture, int parameterIndex);
        void valueChanged (const std::set<int>& inGesture, juce::AudioProcessorValueTreeState& parameters, int parameterIndex);
    }

    // Begins a named transaction and keeps every gesture made while it lives inside it, so that a
    // preset load or an A/B switch is one undo step rather than one per changed parameter.
    class ScopedUndoStep
    {
    public:
        ScopedUndoStep (juce::UndoManager* undoManager, const juce::String& name);
        ~ScopedUndoStep();

        static bool isOpen (const juce::UndoManager& undoManager);

    private:
        juce::UndoManager* const undoManager;

        JUCE_DECLARE_NON_COPYABLE (ScopedUndoStep)
    };
}
