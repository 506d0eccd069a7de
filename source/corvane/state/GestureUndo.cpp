#include "GestureUndo.h"

#include "MessageThread.h"
#include "Monitoring.h"
#include "StateTree.h"

#include <algorithm>
#include <vector>

namespace corvane
{
    namespace
    {
        // Gestures begin and end where the editor lives; hosts never send them from the audio thread.
        bool onMessageThread()
        {
            return messageThread::isCurrent();
        }

        // A relaxed atomic read and the caller's own id: lock-free, and safe from any thread.
        bool heldByThisThread (const GestureState& gesture)
        {
            return gesture.thread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();
        }

        // Message thread only, like everything that opens a step.
        std::vector<const juce::UndoManager*>& openSteps()
        {
            static std::vector<const juce::UndoManager*> steps;
            return steps;
        }
    }

    namespace gestureUndo
    {
        void began (GestureState& gesture, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager* undo,
                    int parameterIndex)
        {
            if (! onMessageThread() || undo == nullptr)
                return;

            auto& undoManager = *undo;

            // The message thread may have moved since the last gesture (a Linux host takes it over when
            // the editor attaches): what the old thread held is over.
            auto& inGesture = gesture.parameters;

            if (! heldByThisThread (gesture))
                inGesture.clear();

            gesture.thread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

            // A monitoring switch opens no step; valueChanged writes its value to the tree unrecorded.
            if (isMonitoring (*parameters.processor.getParameters()[parameterIndex]))
                return;

            if (inGesture.empty() || inGesture.count (parameterIndex) > 0)
            {
                inGesture.clear();

                if (! ScopedUndoStep::isOpen (undoManager))
                    undoManager.beginNewTransaction();
            }

            inGesture.insert (parameterIndex);
        }

        void ended (GestureState& gesture, int parameterIndex)
        {
            if (heldByThisThread (gesture))
                gesture.parameters.erase (parameterIndex);
        }

        void valueChanged (const GestureState& gesture, juce::AudioProcessorValueTreeState& parameters,
                           juce::UndoManager* undoManager, int parameterIndex)
        {
            // First, and all the audio thread ever asks: it never holds a gesture.
            if (! heldByThisThread (gesture))
                return;

            // The thread that held the gesture may no longer be the message thread (a Linux host's UI thread
            // once the editor has gone, while the wrapper's own thread flushes the tree): the tree is not
            // ours to touch from here. The gesture ends with nothing more recorded.
            if (! onMessageThread())
                return;

            // Monitoring and anything outside a gesture reach the tree through its own flush, which records
            // nothing: the tree has no undo manager.
            if (gesture.parameters.count (parameterIndex) == 0)
                return;

            // Undo itself moves parameters; a gesture left open by a host must not record that
            // (JUCE refuses actions performed during an undo and asserts).
            if (undoManager == nullptr || undoManager->isPerformingUndoRedo())
                return;

            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.processor.getParameters()[parameterIndex]);

            if (parameter == nullptr)
                return;

            auto child = paramChild (parameters.state, parameter->paramID);

            // The value the parameter tree itself derives, so its listener sees no difference and
            // does not write the parameter back.
            if (child.isValid())
                child.setProperty (stateIds::value, parameter->convertFrom0to1 (parameter->getValue()), undoManager);
        }
    }

    ScopedUndoStep::ScopedUndoStep (juce::UndoManager* um, const juce::String& name)
        : undoManager (um)
    {
        if (undoManager == nullptr)
            return;

        undoManager->beginNewTransaction (name);
        openSteps().push_back (undoManager);
    }

    ScopedUndoStep::~ScopedUndoStep()
    {
        if (undoManager == nullptr)
            return;

        auto& steps = openSteps();
        steps.erase (std::find (steps.begin(), steps.end(), undoManager));
    }

    bool ScopedUndoStep::isOpen (const juce::UndoManager& undoManager)
    {
        const auto& steps = openSteps();
        return std::find (steps.begin(), steps.end(), &undoManager) != steps.end();
    }
}
