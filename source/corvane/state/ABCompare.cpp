/*
 * Switches the live parameters between two stored snapshots and saves the pair with the session. A
 * switch first stores the live values in the slot being left, then applies the other slot. The
 * saved tree carries only the inactive slot and the active index, because the live parameters
 * stand for the active slot. A lock guards the slots.
 */
#include "ABCompare.h"

#include "GestureUndo.h"
#include "Snapshot.h"
#include "StateTree.h"

namespace corvane
{
    ABCompare::ABCompare (juce::AudioProcessorValueTreeState& p, juce::UndoManager* um) : parameters (p), undoManager (um) {}

    void ABCompare::select (int index)
    {
        index = juce::jlimit (0, 1, index);

        if (index == active.load())
            return;

        juce::ValueTree chosen;
        {
            const juce::ScopedLock sl (lock);
            slots[active.load()] = buildSnapshot (parameters);

            // On the first visit the empty slot becomes a copy of the one being left, so both
            // sides start out equal.
            if (! slots[index].isValid())
                slots[index] = slots[active.load()].createCopy();

            chosen = slots[index];
        }

        {
            // The lock is free while parameters change, so another thread's toTree or slot call
            // need not wait for that.
            const ScopedUndoStep step (undoManager, "A/B switch");
            applySnapshot (parameters, chosen, Unnamed::takeDefault);
        }

        {
            const juce::ScopedLock sl (lock);
            active = index;
        }

        sendChangeMessage();
    }

    void ABCompare::copyToOther()
    {
        auto snapshot = buildSnapshot (parameters);
        {
            const juce::ScopedLock sl (lock);
            slots[1 - active.load()] = snapshot;
        }

        sendChangeMessage();
    }

    juce::ValueTree ABCompare::toTree() const
    {
        const juce::ScopedLock sl (lock);
        juce::ValueTree tree (stateIds::abCompare);
        tree.setProperty (stateIds::active, active.load(), nullptr);

        // A copy, because a ValueTree node can have only one parent and the slot must stay
        // independent of the returned tree.
        if (const auto& other = slots[1 - active.load()]; other.isValid())
            tree.appendChild (other.createCopy(), nullptr);

        return tree;
    }

    void ABCompare::restoreFromTree (const juce::ValueTree& tree)
    {
        {
            const juce::ScopedLock sl (lock);
            slots[0] = {};
            slots[1] = {};
            active = 0;

            if (tree.hasType (stateIds::abCompare))
            {
                active = juce::jlimit (0, 1, (int) tree.getProperty (stateIds::active, 0));

                // With active 1 the stored child lands in slots[0]; slots[1] stays empty until
                // select next leaves it.
                if (tree.getNumChildren() > 0)
                    slots[1 - active.load()] = tree.getChild (0).createCopy();
            }
        }

        sendChangeMessage();
    }

    juce::ValueTree ABCompare::slot (int index) const
    {
        const juce::ScopedLock sl (lock);
        return slots[juce::jlimit (0, 1, index)].createCopy();
    }
}
