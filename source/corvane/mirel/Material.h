#pragma once

#include "Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mirel
{
    struct KnobLook
    {
        bool ticks = true;
        float hover = 0.0f;
    };

    // The white material knob; value 0..1 turns the pointer from -135 to +135 degrees.
    void drawKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float value, KnobLook look);

    // A recessed glass window for numbers.
    void drawGlass (juce::Graphics& g, juce::Rectangle<float> area, Finish finish);

    // A number with an optional smaller unit after it, fitted into a glass window.
    void drawGlassText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& number, float size,
                        const juce::String& unit, juce::Justification justification, juce::Colour colour, float alpha);

    struct EngravingLook
    {
        float size = 11.5f;
        float alpha = 1.0f;
        float maximumWidth = 0.0f; // 0 = no limit
    };

    // Capitals cut into the plate, centred on centreX with their baseline at baselineY.
    void drawEngravedLabel (juce::Graphics& g, const juce::String& text, float centreX, float baselineY,
                            EngravingLook look);

    // Splits a value text such as "150 Hz" into the number and a unit word without digits.
    std::pair<juce::String, juce::String> splitValueText (const juce::String& text);
}
