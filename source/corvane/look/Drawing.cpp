/*
 * Drawing helpers that work on the caller's Graphics context, mostly with the font already
 * selected there. The single-line path measures with textWidth, lets fittedLineFont tighten and
 * shrink the font, then lays out glyphs and moves them into the area. The focus ring takes its
 * colour from the current palette, while the chrome gradient uses fixed colours. Several helpers
 * leave their colour or fill set on the context, so a caller that needs its own must save the
 * state or set it again.
 */
#include "Drawing.h"

#include "Palette.h"

#include <cmath>

namespace corvane
{
    void drawIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> target, juce::Colour colour,
                   float strokeWidth)
    {
        // The smaller side sets the scale, so the icon keeps its proportions. A 48 x 30 target
        // gives k = 1.25: the box becomes 30 x 30, and taking 12 * 1.25 = 15 from the centre gives
        // its top left corner.
        const auto k = juce::jmin (target.getWidth(), target.getHeight()) / 24.0f;
        const auto transform = juce::AffineTransform::scale (k).translated (target.getCentreX() - 12.0f * k,
                                                                            target.getCentreY() - 12.0f * k);
        g.setColour (colour);
        // The transform is applied to the path's points before they are stroked, so strokeWidth is
        // in target units and does not grow with k.
        g.strokePath (icon, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      transform);
    }

    int textWidth (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (font.getStringWidthFloat (text));
    }

    juce::Font fittedLineFont (juce::Font font, const juce::String& text, float width)
    {
        if ((float) textWidth (font, text) <= width)
            return font;

        // Taking the minimum with zero drops only positive kerning; a font that is already
        // tightened keeps its negative factor.
        font = font.withExtraKerningFactor (juce::jmin (font.getExtraKerningFactor(), 0.0f));
        const auto measured = (float) textWidth (font, text);

        // For a width of 90, a line measuring 100 shrinks to 0.9 of its height. One measuring 150
        // would need 0.6, stops at 0.8 and stays too wide, which callers must expect.
        if (measured > width)
            font = font.withHeight (font.getHeight() * juce::jmax (width / measured, 0.8f));

        return font;
    }

    void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                         juce::Justification justification, bool useEllipsesIfTooBig)
    {
        if (text.isEmpty() || area.isEmpty())
            return;

        const auto font = fittedLineFont (g.getCurrentFont(), text, area.getWidth());

        juce::GlyphArrangement glyphs;

        // The font has been fitted by now, so the ellipsis appears only where tightening and
        // shrinking were not enough.
        if (useEllipsesIfTooBig && font.getStringWidthFloat (text) > area.getWidth())
            glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), true);
        else
            glyphs.addLineOfText (font, text, 0.0f, 0.0f);

        // The glyphs were laid out at the origin; this step alone places them in the area, both
        // across and down.
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              justification);
        glyphs.draw (g);
    }

    void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, int maximumLines, float minimumHorizontalScale)
    {
        if (text.isEmpty() || area.isEmpty())
            return;

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (g.getCurrentFont(), text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), justification, maximumLines, minimumHorizontalScale);
        glyphs.draw (g);
    }

    void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
    {
        const auto& p = palette();
        g.setColour (p.skin == Skin::instrument ? p.text1 : accentColour());
        g.drawRoundedRectangle (area.expanded (3.0f), cornerSize + 3.0f, 2.0f);
    }

    void chromeFill (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
    {
        static constexpr std::pair<double, juce::uint32> stops[] = {
            { 0.2, 0xffdcdde2 }, { 0.38, 0xfff4f4f6 }, { 0.56, 0xffd4d5da }, { 0.74, 0xfff5f5f7 }, { 0.9, 0xffdedfe4 }
        };

        // Both ends share one colour and the stops between them make the bands, which run
        // diagonally from the top left to the bottom right corner.
        const auto ends = juce::Colour (0xfff7f7f9).withMultipliedAlpha (alpha);
        juce::ColourGradient gradient (ends, area.getTopLeft(), ends, area.getBottomRight(), false);

        for (const auto& [position, argb] : stops)
            gradient.addColour (position, juce::Colour (argb).withMultipliedAlpha (alpha));

        g.setGradientFill (gradient);
    }
}
