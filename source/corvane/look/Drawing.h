#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // Strokes an icon designed in a 24 x 24 box, centred and scaled into the target.
    void drawIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> target, juce::Colour colour,
                   float strokeWidth);

    // One line in the current font. A line that is too wide first loses its positive extra kerning, then
    // shrinks to at most 80 % of its height; what still does not fit overflows by the justification, or
    // ends in an ellipsis when useEllipsesIfTooBig is set.
    void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                         juce::Justification justification, bool useEllipsesIfTooBig = false);

    // The font drawFittedLine uses for a text in an area of the given width.
    juce::Font fittedLineFont (juce::Font font, const juce::String& text, float width);

    // JUCE's fitted text in the current font.
    void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maximumLines, float minimumHorizontalScale);

    void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

    // Sets a brushed-metal gradient across the area as the current fill (used for lettering).
    void chromeFill (juce::Graphics& g, juce::Rectangle<float> area, float alpha);

    // Text width in a font, rounded up to whole pixels.
    int textWidth (const juce::Font& font, const juce::String& text);
}
