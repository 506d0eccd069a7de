#pragma once

#include "width/BandAnalysis.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The inks and the lettering that the screen and its two views share, so both halves read as one display.
namespace width::screen
{
    inline const juce::Colour panelColour { 0xff050506 };
    inline const juce::Colour ink { 0xfff4f4f7 };
    inline const juce::Colour gridInk { 0xffeeeef1 };
    inline const juce::Colour labelInk { 237, 237, 241 };
    inline const juce::Colour pointInk { 240, 240, 244 };
    inline const juce::Colour spreadInk { 0xff9fe6f2 }; // measured, not set: apart from the white of the settings

    // The typographic minus the screen writes numbers with.
    const juce::String& minusSign();

    // A correlation as the screen writes it, in the readout and in the bands' tags: "+0.85", "0.00", "−0.42".
    juce::String correlationText (float correlation);

    // The same, as a screen reader should say it: an ASCII minus.
    juce::String spokenCorrelation (float correlation);

    // A measured spread as a tag writes it, each with its left/right correlation:
    // "IN 40 % +0.62  →  OUT 75 % +0.31"; "OUT --" when the output is too quiet to read.
    juce::String spreadTag (const SpreadReading& input, const SpreadReading& output);

    // A tag's lettering, and the room around its text for its backing.
    juce::Font tagFont();
    inline constexpr juce::Point<float> tagMargin { 4.0f, 1.5f };

    // A tag filling box, on a backing of the panel's colour so no line or band edge cuts the figures.
    void drawTag (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float alpha);

    inline juce::Rectangle<int> pixelsAround (juce::Rectangle<float> r)
    {
        return r.getSmallestIntegerContainer();
    }

    // One line of interface text at a baseline, left-justified at x, centred on it or right-justified at it.
    void drawLabel (juce::Graphics& g, const juce::String& text, float x, float baselineY, float alpha, float size,
                    juce::Justification justification, int weight);

    // An empty state's two lines: a slanted handwritten title and a plain line under it, centred on at.
    void drawHint (juce::Graphics& g, const juce::String& title, const juce::String& subtitle, juce::Point<float> at,
                   float titleSize, float alpha);
}
