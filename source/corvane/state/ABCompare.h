#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace corvane
{
    // Two settings side by side. The live parameters belong to the active slot; its stored snapshot is
    // only brought up to date when the user switches away. Listeners are told asynchronously.
    class ABCompare : public juce::ChangeBroadcaster
    {
    public:
        ABCompare (juce::AudioProcessorValueTreeState& parameters, juce::UndoManager* undoManager);
        ~ABCompare() override = default;

        void select (int index);
        void copyToOther();
        int activeSlot() const noexcept { return active.load(); }

        // The "AB_COMPARE" element of the stored state; any thread.
        juce::ValueTree toTree() const;
        void restoreFromTree (const juce::ValueTree& tree);

        // A deep copy of a slot's snapshot; invalid when the slot is empty.
        juce::ValueTree slot (int index) const;

    private:
        juce::AudioProcessorValueTreeState& parameters;
        juce::UndoManager* const undoManager;
        juce::ValueTree slots[2];
        std::atomic<int> active { 0 };
        juce::CriticalSection lock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABCompare)
    };
}
