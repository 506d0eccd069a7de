/*
 * Lets tests read and change a processor's parameters in plain units and capture its state for
 * comparison. Single values go through one lookup by parameter ID, after which the parameter's own
 * range converts between plain and normalised. The state helpers use the same save and load calls
 * a host makes, so a block taken from one processor can be loaded into another.
 */
#pragma once

#include "corvane/processor/CorvaneProcessor.h"
#include "width/FactoryPresets.h"

#include <gtest/gtest.h>

namespace testing_support
{
    // User presets come after the imager's factory ones.
    inline int factoryCount() { return (int) width::factoryPresets().size(); }

    inline juce::RangedAudioParameter& parameter (corvane::CorvaneProcessor& processor, const juce::String& id)
    {
        // The ID must exist in the tree, because the result is returned as a reference.
        auto* p = processor.getParameterTree().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    inline float plain (corvane::CorvaneProcessor& processor, const juce::String& id)
    {
        auto& p = parameter (processor, id);
        // getValue() is normalised: a midWidth at 0.75 reads as 150 here.
        return p.convertFrom0to1 (p.getValue());
    }

    // A change outside any gesture, as host automation makes it.
    inline void setPlain (corvane::CorvaneProcessor& processor, const juce::String& id, float value)
    {
        auto& p = parameter (processor, id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // A complete gesture, as a control's single-shot edit makes it.
    inline void editPlain (corvane::CorvaneProcessor& processor, const juce::String& id, float value)
    {
        auto& p = parameter (processor, id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (value));
        p.endChangeGesture();
    }

    inline std::vector<float> normalisedValues (corvane::CorvaneProcessor& processor)
    {
        std::vector<float> values;

        // Values keep the processor's parameter order, so two snapshots can be compared index by
        // index.
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());

        return values;
    }

    inline juce::MemoryBlock hostState (corvane::CorvaneProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    inline void loadHostState (corvane::CorvaneProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Everything a host load could change: the live tree and the A/B store.
    inline juce::String observableState (corvane::CorvaneProcessor& processor)
    {
        // The trailing sign tells whether the active A/B slot holds a valid tree.
        return processor.getParameterTree().copyState().toXmlString()
             + processor.getABCompare().toTree().toXmlString()
             + juce::String (processor.getABCompare().slot (processor.getABCompare().activeSlot()).isValid() ? "+" : "-");
    }
}
