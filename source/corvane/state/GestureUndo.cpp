#include "GestureUndo.h"

#include "MessageThread.h"
#include "StateTree.h"

#include <algorithm>
#include <vector>

namespace corvane
{
    namespace
    {
        bool onMessageThread()
        {
            return messageThread::isCurrent();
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
        void began (std::set<int>& inGesture, juce::UndoManager& undoManager, int parameterIndex)
        {
            if (! onMessageThread())
                return;

            if (inGesture.empty() || inGesture.count (parameterIndex) > 0)
            {
                inGesture.clear();

                if (! ScopedUndoStep::isOpen (undoManager))
                    undoManager.beginNewTransaction();
            }

            inGesture.insert (parameterIndex);
        }

        void ended (std::set<int>& inGesture, int parameterIndex)
        {
            if (onMessageThread())
                inGesture.erase (parameterIndex);
        }

        void valueChanged (const std::set<int>& inGesture, juce::AudioProcessorValueTreeState& parameters, int parameterIndex)
        {
            if (! onMessageThread() || inGesture.count (parameterIndex) == 0)
                return;

            // Undo itself moves parameters; a gesture left open by a host must not record that
            // (JUCE refuses actions performed during an undo and asserts).
            if (parameters.undoManager == nullptr || parameters.undoManager->isPerformingUndoRedo())
                return;

            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.processor.getParameters()[parameterIndex]);

            if (parameter == nullptr)
                return;

            auto child = paramChild (parameters.state, parameter->paramID);

            // The value the parameter tree itself derives, so its listener sees no difference and
            // does not write the parameter back.
            if (child.isValid())
                child.setProperty (stateIds::value, parameter->convertFrom0to1 (parameter->getValue()), parameters.undoManager);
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
