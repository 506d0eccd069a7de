/*
 * Paints the material controls from vector shapes: a knob, a glass display, the value text on it
 * and engraved labels. Nothing is kept between calls; each look follows from the arguments, the
 * palette and the finish. Layers go from back to front, so the order of the drawing calls is part
 * of the result. Both text routines fit a narrow space in two stages, first by tightening the
 * letter spacing and then by lowering the height to a fixed minimum.
 */
#include "Material.h"

#include "Shadow.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/Palette.h"

#include <cmath>

namespace mirel
{
    namespace
    {
        using Point = juce::Point<float>;

        juce::Path disc (Point centre, float radius)
        {
            juce::Path p;
            p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
            return p;
        }

        // The band of a given half-width through the centre along direction u.
        juce::Path band (Point centre, Point u, Point n, float halfWidth, float halfLength)
        {
            // u and n have to be perpendicular unit vectors. The corners are visited in order
            // round the rectangle, as a crossed order would give a bow tie.
            juce::Path p;
            p.startNewSubPath (centre + n * halfWidth + u * halfLength);
            p.lineTo (centre + n * halfWidth - u * halfLength);
            p.lineTo (centre - n * halfWidth - u * halfLength);
            p.lineTo (centre - n * halfWidth + u * halfLength);
            p.closeSubPath();
            return p;
        }

        // Only the distance from centre to edge counts, as the radius; the direction of edge has
        // no effect.
        juce::ColourGradient radial (juce::Colour from, Point centre, juce::Colour to, Point edge)
        {
            return { from, centre, to, edge, true };
        }

        // The rounded caps extend the line by half its width beyond a and b.
        void strokeSegment (juce::Graphics& g, Point a, Point b, float width)
        {
            juce::Path p;
            p.startNewSubPath (a);
            p.lineTo (b);
            g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        void drawScaleDots (juce::Graphics& g, Point centre, float radius)
        {
            const auto colour = juce::Colour (0xffeeeef2);

            for (int i = 0; i <= 10; ++i)
            {
                // The dots cover the same 270 degrees as the knob's pointer, in steps of 27. Zero
                // degrees points straight up because y grows downward, so dot 5 sits at the top,
                // where the pointer stands at value 0.5.
                const auto angle = juce::degreesToRadians (-135.0f + 27.0f * (float) i);
                const auto major = i == 0 || i == 5 || i == 10;
                const auto diameter = major ? 3.6f : 2.2f;
                const auto at = centre + Point (std::sin (angle), -std::cos (angle)) * radius;
                g.setColour (colour.withAlpha (major ? 0.85f : 0.38f));
                g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (at));
            }
        }

        void drawGripBar (juce::Graphics& g, const juce::Path& face, Point c, Point u, Point n, float R)
        {
            const auto halfWidth = 0.36f * R;
            // The bar is longer than the face, and the clip below trims its ends to the round
            // edge.
            const auto bar = band (c, u, n, halfWidth, 1.1f * R);

            juce::Graphics::ScopedSaveState faceClip (g);
            g.reduceClipRegion (face);

            // Darkens the face toward the bar. Each pass fades in from 0.50 R to the bar's edge at
            // 0.36 R and keeps its full 28% beyond that, so next to the bar both passes add up to
            // about 48%.
            for (const auto s : { 1.0f, -1.0f })
            {
                g.setGradientFill ({ juce::Colour (44, 44, 54).withAlpha (0.0f), c + n * (s * (halfWidth + 0.14f * R)),
                                     juce::Colour (54, 54, 64).withAlpha (0.28f), c + n * (s * halfWidth), false });
                g.fillPath (face);
            }

            // The bar's shadow has to be drawn before the clip to the bar, which would hide the
            // offset part that shows beside it.
            g.setColour (juce::Colour (36, 36, 44).withAlpha (0.45f));
            g.fillPath (bar, juce::AffineTransform::translation (1.2f, 2.0f));

            juce::Graphics::ScopedSaveState barClip (g);
            g.reduceClipRegion (bar);

            // The bright centre lies up and to the left, the same light direction as on the face
            // in drawKnob.
            auto body = radial (juce::Colours::white, { c.x - 0.4f * R, c.y - 0.45f * R }, juce::Colour (0xffc6c6cc),
                                { c.x + 0.8f * R, c.y + 0.8f * R });
            body.addColour (0.45, juce::Colour (0xfff1f1f4));
            g.setGradientFill (body);
            g.fillPath (bar);

            const auto clearWhite = juce::Colours::white.withAlpha (0.0f);
            // Two faint streaks cross the bar along the diagonal, strongest at 35% and 80% of the
            // way and clear between them at 55%.
            juce::ColourGradient streak (clearWhite, { c.x - R, c.y - R }, clearWhite, { c.x + R, c.y + R }, false);
            streak.addColour (0.35, juce::Colour (0xffd9d9df).withAlpha (0.3f));
            streak.addColour (0.55, clearWhite);
            streak.addColour (0.8, juce::Colour (0xffd2d4da).withAlpha (0.26f));
            g.setGradientFill (streak);
            g.fillPath (bar);

            const Point glint { c.x - 0.3f * R, c.y - 0.4f * R };
            g.setGradientFill (radial (juce::Colours::white.withAlpha (0.95f), glint, clearWhite, glint + Point (0.55f * R, 0.0f)));
            g.fillPath (bar);
        }

        juce::Font withoutKerning (const juce::Font& f)
        {
            return f.withExtraKerningFactor (0.0f);
        }

        float width (const juce::Font& f, const juce::String& text)
        {
            // Rounding up keeps the sum of number and unit from coming out too small when the fit
            // is tested.
            return std::ceil (f.getStringWidthFloat (text));
        }
    }

    void drawKnob (juce::Graphics& g, Point centre, float radius, float value, KnobLook look)
    {
        const auto p = juce::jmax (0.5f, g.getInternalContext().getPhysicalPixelScaleFactor());
        // Centre and radius are snapped to physical pixels to keep the rim even. At scale 1.5 an x
        // of 33.5 is 50.25 pixels, rounds to 50 and becomes 33.33.
        const Point c { std::round (p * centre.x) / p, std::round (p * centre.y) / p };
        // At least one physical pixel, so a zero radius still leaves the gradients two distinct
        // points.
        const auto R = (float) juce::jmax (juce::roundToInt (p * radius), 1) / p;

        const auto angle = juce::degreesToRadians (juce::jlimit (0.0f, 1.0f, value) * 270.0f - 135.0f);
        // u points along the pointer and n a quarter turn clockwise from it. At value 0.5 they are
        // (0, -1) and (1, 0).
        const Point u { std::sin (angle), -std::cos (angle) };
        const Point n { std::cos (angle), std::sin (angle) };
        // Visible height of the knob's side: 3.2 for R = 20, and never below 3, so small knobs
        // keep their depth.
        const auto t = juce::jmax (0.16f * R, 3.0f);

        const auto face = disc (c, R);
        const auto bottom = disc ({ c.x, c.y + t }, R);

        if (look.ticks)
            drawScaleDots (g, { c.x, c.y + t / 2.0f }, 1.37f * R);

        juce::Path cast;
        // The shadow is shifted right and down, away from the light, and goes in before the body
        // that covers most of it.
        cast.addEllipse (juce::Rectangle<float> (2.1f * R, 1.9f * R).withCentre ({ c.x + 0.22f * R, c.y + 0.42f * R + t }));
        drawShadow (g, cast, juce::Colours::black.withAlpha (0.7f), juce::jmax (juce::roundToInt (0.4f * R), 2), {}, "knob");

        struct Contact { float alpha, grow, dx, dy; };
        // Contact shadows run from wide and faint to tight and dark. The growth adds to the
        // diameter from the top left, so the first ring reaches 1.4 px past the left edge and 2.2
        // px past the right.
        for (const auto& d : { Contact { 0.22f, 3.6f, -1.4f, -0.6f }, Contact { 0.32f, 2.0f, -0.6f, -0.1f },
                               Contact { 0.55f, 0.6f, 0.0f, 0.3f } })
        {
            g.setColour (juce::Colours::black.withAlpha (d.alpha));
            g.fillEllipse (c.x - R + d.dx, c.y - R + t + d.dy, 2.0f * R + d.grow, 2.0f * R + d.grow);
        }

        juce::ColourGradient side (juce::Colour (0xffd8d8dc), { c.x - R, 0.0f }, juce::Colour (0xff3e3e44), { c.x + R, 0.0f }, false);
        side.addColour (0.3, juce::Colour (0xffa4a4aa));
        side.addColour (0.75, juce::Colour (0xff5e5e64));
        g.setGradientFill (side);
        g.fillPath (bottom);
        // Fills the gap between the widest points of the face and the lower disc. Together with
        // that disc it forms the side, so both use the same gradient.
        g.fillRect (c.x - R, c.y, 2.0f * R, t);
        g.setGradientFill ({ juce::Colours::black.withAlpha (0.0f), { 0.0f, c.y }, juce::Colour (10, 10, 14).withAlpha (0.45f),
                             { 0.0f, c.y + t + R }, false });
        g.fillPath (bottom);

        auto top = radial (juce::Colour (0xfffbfbfc), { c.x - 0.35f * R, c.y - 0.4f * R }, juce::Colour (0xffc2c2c8),
                           { c.x + 0.7f * R, c.y + 0.7f * R });
        top.addColour (0.6, juce::Colour (0xffe4e4e8));
        g.setGradientFill (top);
        // The face covers all of the side except the crescent below it.
        g.fillPath (face);

        drawGripBar (g, face, c, u, n, R);

        const auto halfWidth = 0.36f * R;
        // Half the chord where the bar's edge meets the rim, so the highlights end on the circle:
        // for R = 20 the edge is 7.2 from the centre and l is 18.66. The factor 0.36 has to match
        // drawGripBar.
        const auto l = std::sqrt (juce::jmax (R * R - halfWidth * halfWidth, 0.0f));
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        for (const auto s : { 1.0f, -1.0f })
            g.drawLine ({ c + n * (halfWidth * s) + u * l, c + n * (halfWidth * s) - u * l }, 1.0f);

        g.setColour (juce::Colour (40, 40, 48).withAlpha (0.45f + 0.15f * look.hover));
        // Inset by half the line width, so the outline stays within the face.
        g.drawEllipse (c.x - R + 0.5f, c.y - R + 0.5f, 2.0f * R - 1.0f, 2.0f * R - 1.0f, 1.0f);

        const auto k = juce::jmax (0.11f * R, 2.4f);
        g.setColour (juce::Colour (20, 20, 26).withAlpha (0.25f));
        // A wider, fainter stroke under the pointer softens its edge. For R = 20 the pointer runs
        // from 2.8 to 17.4, and its round cap reaches 18.6, still inside the rim.
        strokeSegment (g, c + u * (0.14f * R), c + u * (R - 2.6f), k + 1.4f);
        g.setColour (juce::Colour (0xff0c0c0e));
        strokeSegment (g, c + u * (0.14f * R), c + u * (R - 2.6f), k);

        // Puts a thin highlight just outside the pointer on its -n side, which is the left when
        // the knob points up.
        const auto shift = n * -(k / 2.0f + 0.9f);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawLine ({ c + shift + u * (0.16f * R), c + shift + u * (R - 3.6f) }, 0.7f);
    }

    void drawGlass (juce::Graphics& g, juce::Rectangle<float> area, Finish finish)
    {
        const auto& colours = finishColours (finish);
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (area.expanded (1.0f), 3.5f);

        g.setGradientFill ({ colours.glassTop, { 0.0f, y }, colours.glassBottom, { 0.0f, y + h }, false });
        g.fillRoundedRectangle (area, 2.5f);

        {
            juce::Path glass;
            glass.addRoundedRectangle (area, 2.5f);
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (glass);

            juce::Path frame;
            frame.addRectangle (area.expanded (8.0f));
            frame.addRoundedRectangle (area.expanded (1.0f), 3.0f);
            // Even-odd filling turns the inner rounded rectangle into a hole. The shadow of the
            // remaining frame falls inward over the glass, and the clip removes what falls
            // outside, which makes the glass look recessed.
            frame.setUsingNonZeroWinding (false);
            drawShadow (g, frame, juce::Colours::black.withAlpha (0.9f), 6, { 0, 2 }, "glass");

            g.setGradientFill ({ juce::Colours::white.withAlpha (0.07f), { x, y }, juce::Colours::white.withAlpha (0.0f),
                                 { x + 0.4f * w, y + 0.4f * h }, false });
            g.fillRect (area);
        }

        // This lower edge lies 1.2 px below the glass, so it has to be drawn after the block above
        // has restored the clip.
        g.setColour (colours.sheen.withAlpha (0.22f));
        g.drawLine (x + 3.0f, y + h + 1.2f, x + w - 3.0f, y + h + 1.2f, 0.8f);
    }

    void drawGlassText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& number, float size,
                        const juce::String& unit, juce::Justification justification, juce::Colour colour, float alpha)
    {
        if (area.isEmpty() || (number.isEmpty() && unit.isEmpty()))
            return;

        auto numberFont = corvane::valueFont (size, corvane::weight::bold);
        auto unitFont = corvane::isMaterial() ? corvane::condensedFont (0.72f * size, corvane::weight::semiBold, false)
                                              : corvane::geistFont (corvane::weight::semiBold, 0.72f * size * 1.12f);

        // Reads the fonts by reference, so calling it again after a font change gives the new
        // widths. The unit's width includes the 3 px gap used when drawing.
        const auto measure = [&] (float& nw, float& uw)
        {
            nw = width (numberFont, number);
            uw = unit.isEmpty() ? 0.0f : width (unitFont, unit) + 3.0f;
        };

        float nw = 0.0f, uw = 0.0f;
        measure (nw, uw);

        if (nw + uw > area.getWidth())
        {
            numberFont = withoutKerning (numberFont);
            unitFont = withoutKerning (unitFont);
            measure (nw, uw);

            if (nw + uw > area.getWidth())
            {
                // With 60 px available, a text of 66 is scaled by 0.91. One of 100 would need 0.6
                // but stops at 0.78 to stay readable, so it remains wider than the area.
                const auto k = juce::jmax (area.getWidth() / (nw + uw), 0.78f);
                numberFont = numberFont.withHeight (numberFont.getHeight() * k);
                unitFont = unitFont.withHeight (unitFont.getHeight() * k);
                measure (nw, uw);
            }
        }

        // Any justification without the left flag is centred, right included. Number and unit are
        // centred as one block.
        const auto x = justification.testFlags (juce::Justification::left) ? area.getX()
                                                                           : area.getCentreX() - (nw + uw) / 2.0f;
        // Centres the number's ascent and descent: with 12 and 4 the baseline lies 4 below the
        // middle. The smaller unit stands on the same baseline.
        const auto y = area.getCentreY() + (numberFont.getAscent() - numberFont.getDescent()) / 2.0f;

        g.setColour (colour.withMultipliedAlpha (alpha));
        g.setFont (numberFont);
        g.drawSingleLineText (number, juce::roundToInt (x), juce::roundToInt (y));

        if (unit.isNotEmpty())
        {
            g.setColour (juce::Colour (0xffc4c4cc).withMultipliedAlpha (alpha));
            g.setFont (unitFont);
            g.drawSingleLineText (unit, juce::roundToInt (x + nw + 3.0f), juce::roundToInt (y));
        }
    }

    void drawEngravedLabel (juce::Graphics& g, const juce::String& text, float centreX, float baselineY,
                            EngravingLook look)
    {
        if (text.isEmpty())
            return;

        const auto capitals = text.toUpperCase();
        auto font = (corvane::isMaterial() ? corvane::condensedFont (look.size, corvane::weight::bold, false)
                                           : corvane::geistFont (corvane::weight::bold, look.size * 1.12f))
                        .withExtraKerningFactor (0.08f);

        // JUCE adds the extra kerning after the last glyph too.
        const auto measure = [&] { return font.getStringWidthFloat (capitals) - font.getExtraKerningFactor() * font.getHeight(); };
        auto w = measure();

        // A maximum width of zero or less means no limit.
        if (look.maximumWidth > 0.0f && w > look.maximumWidth)
        {
            font = font.withExtraKerningFactor (0.03f);
            w = measure();

            if (w > look.maximumWidth)
            {
                // With a limit of 50, a label 60 wide is scaled by 0.83; one 80 wide stops at 0.8
                // and stays 64 wide. Measuring again afterwards keeps it centred.
                font = font.withHeight (font.getHeight() * juce::jmax (look.maximumWidth / w, 0.8f));
                w = measure();
            }
        }

        const auto x = juce::roundToInt (centreX - w / 2.0f);
        g.setFont (font);
        // The dark copy goes first and slightly lower, so it shows as an edge beneath the light
        // letters. With the baseline at 20 it lands on 21.
        g.setColour (juce::Colours::black.withAlpha (0.35f * look.alpha));
        g.drawSingleLineText (capitals, x, juce::roundToInt (baselineY + 0.8f));
        g.setColour (juce::Colour (0xfff2f2f5).withMultipliedAlpha (look.alpha));
        g.drawSingleLineText (capitals, x, juce::roundToInt (baselineY));
    }

    std::pair<juce::String, juce::String> splitValueText (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto space = trimmed.lastIndexOfChar (' ');

        if (space >= 1)
        {
            const auto unit = trimmed.substring (space + 1);

            // A last word with a digit is part of the value, not a unit: "-12.5 dB" splits into
            // "-12.5" and "dB", while "1 / 16" stays whole with an empty unit, as does "Off",
            // which has no space.
            if (! unit.containsAnyOf ("0123456789"))
                return { trimmed.substring (0, space), unit };
        }

        return { trimmed, {} };
    }
}
