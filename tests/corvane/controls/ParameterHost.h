/*
 * Gives control tests a processor whose parameters behave as in a host but which passes no audio,
 * MIDI or editor. A control changes a parameter through `state`; the gestures around that change
 * come back through the private listener callbacks and raise two counters. Values reach the state
 * tree later, where `undoManager` records them, so undoSteps() flushes them before it counts.
 */
#pragma once

#include "width/WidthParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane::test
{
    // The smallest processor that hosts the imager's real parameters with an undo manager, and counts the
    // change gestures a host would see.
    class ParameterHost final : public juce::AudioProcessor,
                                private juce::AudioProcessorListener
    {
    public:
        // Registers the imager's whole parameter layout on this processor, so tests use the real
        // IDs and ranges.
        ParameterHost() : state (*this, &undoManager, "CORVANE_STATE", width::createParameterLayout())
        {
            addListener (this);
        }

        ~ParameterHost() override { removeListener (this); }

        // The ID must exist in the layout: getParameter() returns null for an unknown one, and the
        // result is dereferenced unchecked.
        juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

        // Writes pending parameter values into the state tree (through the undo manager), then counts the
        // transactions that hold something.
        int undoSteps()
        {
            // Without this flush a change made just before the call could still be waiting for the
            // state's own timer and be missed.
            state.copyState();
            return undoManager.getUndoDescriptions().size();
        }

        juce::UndoManager undoManager;
        // Declared after undoManager because it is built with its address and must be destroyed
        // before it.
        juce::AudioProcessorValueTreeState state;
        int gesturesBegun = 0, gesturesEnded = 0;

        //== juce::AudioProcessor ======================================================================
        const juce::String getName() const override { return "ParameterHost"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gesturesBegun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gesturesEnded; }
    };
}
