#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <set>

namespace corvane
{
    // The parameters a processor's own controls hold in a gesture, and the thread holding them.
    // Parameter listeners also run on the host's audio thread, inside its process call: they compare
    // the thread through the atomic and never touch the set from another thread, so the audio path
    // never asks JUCE which thread is the message thread (the wrapper moves that under its feet).
    struct GestureState
    {
        std::set<int> parameters;
        std::atomic<juce::Thread::ThreadID> thread { nullptr };
    };

    // The undo rules behind a processor's own gesture callbacks: one gesture (or a run of overlapping
    // ones) is one undo step. They act on the message thread only.
    namespace gestureUndo
    {
        void began (GestureState& gesture, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager* undoManager,
                    int parameterIndex);
        void ended (GestureState& gesture, int parameterIndex);
        void valueChanged (const GestureState& gesture, juce::AudioProcessorValueTreeState& parameters,
                           juce::UndoManager* undoManager, int parameterIndex);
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
