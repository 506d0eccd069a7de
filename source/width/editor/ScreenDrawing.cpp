/*
 * Formats correlations and spread readings as text and draws the lettering. Figures pass through
 * correlationText, and spokenCorrelation turns its minus back into ASCII. Tags and the second line
 * of a hint are drawn by drawLabel, which works from a baseline rather than a box.
 */
#include "ScreenDrawing.h"

#include "corvane/look/Fonts.h"

namespace width::screen
{
    const juce::String& minusSign()
    {
        // CharPointer_UTF8 is needed because a plain char string is taken as ASCII. The string is
        // built on the first call and shared afterwards.
        static const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
        return minus;
    }

    juce::String correlationText (float correlation)
    {
        // Rounding comes before the choice of sign, so -0.004 becomes 0 and reads "0.00" with no
        // sign.
        const auto q = juce::roundToInt (correlation * 100.0f);

        if (q == 0)
            return "0.00";

        return (q > 0 ? "+" : "") + juce::String ((double) q / 100.0, 2).replace ("-", minusSign());
    }

    juce::String spokenCorrelation (float correlation)
    {
        return correlationText (correlation).replace (minusSign(), "-");
    }

    juce::String spreadTag (const SpreadReading& input, const SpreadReading& output)
    {
        const auto reading = [] (const SpreadReading& r)
        {
            return juce::String (juce::roundToInt (r.spread)) + " % " + correlationText (r.correlation);
        };

        const auto out = "OUT " + (output.audible ? reading (output) : juce::String ("--"));
        // When the input is not audible, its half and the arrow are both left out.
        return input.audible ? "IN " + reading (input) + juce::String (juce::CharPointer_UTF8 ("  \xe2\x86\x92  ")) + out : out;
    }

    namespace
    {
        // tagFont and drawTag share these two, so text measured with tagFont fits the box it is
        // drawn in.
        constexpr float tagSize = 11.0f;
        constexpr int tagWeight = 3;
    }

    juce::Font tagFont()
    {
        return corvane::interfaceFont (tagSize, tagWeight);
    }

    void drawTag (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float alpha)
    {
        g.setColour (panelColour.withAlpha (0.85f * alpha));
        // The backing reaches past the box by tagMargin, so a repaint of the box alone would miss
        // its edge.
        g.fillRoundedRectangle (box.expanded (tagMargin.x, tagMargin.y), 3.0f);
        // box starts at the top of the text, so the ascent is added to reach the baseline.
        drawLabel (g, text, box.getX(), box.getY() + tagFont().getAscent(), 0.95f * alpha, tagSize, juce::Justification::left, tagWeight);
    }

    void drawLabel (juce::Graphics& g, const juce::String& text, float x, float baselineY, float alpha, float size,
                    juce::Justification justification, int weight)
    {
        const auto font = corvane::interfaceFont (size, weight);
        const auto w = font.getStringWidthFloat (text);
        // For text 40 wide at x = 100, the left edge is 60, 80 or 100.
        const auto left = justification.testFlags (juce::Justification::right)                ? x - w
                        : justification.testFlags (juce::Justification::horizontallyCentred) ? x - w / 2.0f
                                                                                              : x;
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, left, baselineY);
        g.setColour (labelInk.withAlpha (alpha));
        glyphs.draw (g);
    }

    void drawHint (juce::Graphics& g, const juce::String& title, const juce::String& subtitle, juce::Point<float> at,
                   float titleSize, float alpha)
    {
        const auto font = corvane::scriptFont (titleSize, false);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, title, at.x - font.getStringWidthFloat (title) / 2.0f, at.y);

        // The title becomes a path so that it can be turned by about 2 degrees, rising to the
        // right, around at. The subtitle stays level.
        juce::Path path;
        glyphs.createPath (path);
        g.setColour (gridInk.withAlpha (0.9f * alpha));
        g.fillPath (path, juce::AffineTransform::rotation (-0.0349f, at.x, at.y));

        drawLabel (g, subtitle, at.x, at.y + 22.0f, 0.6f * alpha, 12.5f, juce::Justification::centred, 2);
    }
}
