/*
 * Checks the drawn knob, glass, engraved label and value text by painting them off screen and
 * sampling the pixels. Each drawing test paints into a transparent image through paintInto, often
 * at scale 1 so that logical units and image pixels agree; at scale 2 the sampled positions are
 * doubled. Shapes are judged by brightness, alpha or the columns their ink covers, with
 * tolerances, so small changes of shading pass while a moved or missing part fails. The shadow
 * cache is shared by the whole process, so its test empties it before counting.
 */
#include "../look/LookTestSupport.h"
#include "corvane/mirel/Material.h"
#include "corvane/mirel/Shadow.h"

#include <gtest/gtest.h>

using namespace mirel;
using corvane::test::ScopedSkin;

namespace
{
    // The pointer is near-black on a white knob: sample along the expected direction.
    float darknessAlong (const juce::Image& image, juce::Point<float> centre, float radius, float degrees)
    {
        // Degrees run clockwise from straight up. With centre (60, 55) and radius 30 the sample
        // lies 18 px out: 0 degrees reads pixel (60, 37), 135 degrees reads (73, 68). A
        // transparent pixel would also read as fully dark, so the point has to lie on the knob.
        const auto a = juce::degreesToRadians (degrees);
        const auto at = centre + juce::Point (std::sin (a), -std::cos (a)) * (radius * 0.6f);
        return 1.0f - image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y)).getBrightness();
    }

    // The image is 120 by 120 logical units, so a larger scale gives more pixels but the same
    // layout.
    juce::Image knobAt (float value, float scale = 1.0f)
    {
        return corvane::test::paintInto (120, 120, scale, [value] (juce::Graphics& g)
        {
            drawKnob (g, { 60.0f, 55.0f }, 30.0f, value, { true, 0.0f });
        });
    }
}

TEST (Knob, pointerTurnsFromMinus135ToPlus135Degrees)
{
    struct Case { float value, degrees; };

    // The angle is -135 + 270 * value, so 0.25 gives -67.5 degrees. The last two cases lie outside
    // 0..1 and have to stop at the ends.
    for (const auto& c : { Case { 0.0f, -135.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 135.0f }, Case { 0.25f, -67.5f },
                           Case { -0.4f, -135.0f }, Case { 1.7f, 135.0f } })
    {
        SCOPED_TRACE (c.value);
        const auto image = knobAt (c.value);
        EXPECT_GT (darknessAlong (image, { 60.0f, 55.0f }, 30.0f, c.degrees), 0.8f);
        // A quarter turn further on, the knob must be light; otherwise a knob that is dark all
        // over would pass the check above.
        EXPECT_LT (darknessAlong (image, { 60.0f, 55.0f }, 30.0f, c.degrees + 90.0f), 0.5f);
    }

    EXPECT_TRUE (corvane::test::sameImages (knobAt (-0.4f), knobAt (0.0f)));
}

TEST (Knob, scaleDotsSitOutsideTheKnob)
{
    const auto withTicks = knobAt (0.5f);
    const auto withoutTicks = corvane::test::paintInto (120, 120, 1.0f, [] (juce::Graphics& g)
    {
        drawKnob (g, { 60.0f, 55.0f }, 30.0f, 0.5f, { false, 0.0f });
    });

    // The top dot (i = 5) is on a circle of 1.37 R around the centre moved down by half the side height.
    const auto t = std::max (0.16f * 30.0f, 3.0f);
    // With R = 30, t is 4.8, so y = 55 + 2.4 - 41.1 = 16.3 and the dot is sampled at pixel (60,
    // 16).
    const juce::Point<int> top (60, juce::roundToInt (55.0f + t / 2.0f - 1.37f * 30.0f));
    EXPECT_GT (withTicks.getPixelAt (top.x, top.y).getAlpha(), 150);
    EXPECT_EQ (withoutTicks.getPixelAt (top.x, top.y).getAlpha(), 0);
}

TEST (Knob, castShadowComesFromTheSharedCache)
{
    ShadowCache::get().clear();
    knobAt (0.3f);
    knobAt (0.8f);
    // Turning the pointer must not add a shadow: both values share one entry.
    EXPECT_EQ (ShadowCache::get().size(), 1u);
    knobAt (0.8f, 2.0f); // device-pixel snapping changes nothing at whole positions
    EXPECT_EQ (ShadowCache::get().size(), 1u);
}

TEST (Glass, textShowsANumberAndASmallerUnit)
{
    ScopedSkin material (corvane::Skin::material);

    const auto image = corvane::test::paintInto (80, 24, 2.0f, [] (juce::Graphics& g)
    {
        drawGlass (g, { 10.0f, 2.0f, 58.0f, 19.0f }, Finish::black);
        drawGlassText (g, { 10.0f, 2.0f, 58.0f, 19.0f }, "150", 13.0f, "Hz", juce::Justification::centred,
                       juce::Colour (0xfff4f4f7), 1.0f);
    });

    // The area is in image pixels, twice the logical units. The glass is dark, so bright pixels
    // here can only come from the text.
    EXPECT_GT (corvane::test::brightPixels (image, { 20, 4, 140, 40 }, 0.6f), 40);
    // The glass itself is dark and opaque in its middle row away from the text.
    EXPECT_EQ (image.getPixelAt (2 * 12, 2 * 11).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (2 * 12, 2 * 11).getBrightness(), 0.2f);

    // Nothing for empty text.
    const auto empty = corvane::test::paintInto (80, 24, 1.0f, [] (juce::Graphics& g)
    {
        drawGlassText (g, { 10.0f, 2.0f, 58.0f, 19.0f }, "", 13.0f, "", juce::Justification::centred, juce::Colours::white, 1.0f);
        drawEngravedLabel (g, "", 40.0f, 20.0f, {});
    });
    // With a threshold of 0, a mostly opaque pixel counts unless it is pure black.
    EXPECT_EQ (corvane::test::brightPixels (empty, empty.getBounds(), 0.0f), 0);
}

TEST (Glass, tooWideTextShrinksButNoFurtherThan78Percent)
{
    ScopedSkin material (corvane::Skin::material);

    // Width of the drawn text in pixels. The area starts at x = 100 in a 300 px image, which
    // leaves room for text that overflows a narrow area to be measured in full.
    const auto inkWidth = [] (const juce::String& number, float width)
    {
        const auto image = corvane::test::paintInto (300, 30, 1.0f, [&] (juce::Graphics& g)
        {
            drawGlassText (g, { 100.0f, 0.0f, width, 30.0f }, number, 13.0f, "dB", juce::Justification::centred,
                           juce::Colours::white, 1.0f);
        });

        return corvane::test::horizontalExtent (image, [] (juce::Colour c) { return c.getAlpha() > 60; }).getLength();
    };

    const auto natural = inkWidth ("-12.5", 200.0f);
    const auto squeezed = inkWidth ("-12.5", (float) natural * 0.9f);
    // 10 px is far too narrow, so the text stops shrinking at 78 percent of its natural width and
    // runs past the area.
    const auto crushed = inkWidth ("-12.5", 10.0f);

    EXPECT_LT (squeezed, natural);
    EXPECT_GE (squeezed, (int) (natural * 0.8f));
    EXPECT_NEAR (crushed, natural * 0.78f, natural * 0.06f);
}

TEST (Engraving, labelIsCentredCapitalsThatShrinkToTheirLimit)
{
    ScopedSkin material (corvane::Skin::material);

    const auto extent = [] (const juce::String& text, float maximumWidth)
    {
        const auto image = corvane::test::paintInto (200, 30, 1.0f, [&] (juce::Graphics& g)
        {
            drawEngravedLabel (g, text, 100.0f, 20.0f, { 11.5f, 1.0f, maximumWidth });
        });

        // Only light, fairly opaque pixels count, so darker parts of the engraving do not widen
        // the extent.
        return corvane::test::horizontalExtent (image, [] (juce::Colour c) { return c.getBrightness() > 0.5f && c.getAlpha() > 100; });
    };

    // A maximum width of 0 sets no limit, which makes this the full width that the limited label
    // is measured against.
    const auto lower = extent ("High Xover", 0.0f);
    EXPECT_EQ (lower, extent ("HIGH XOVER", 0.0f));
    EXPECT_NEAR (lower.getStart() + lower.getLength() / 2, 100, 2);

    const auto limited = extent ("High Xover", (float) lower.getLength() * 0.7f);
    EXPECT_LT (limited.getLength(), lower.getLength());
    EXPECT_NEAR (limited.getStart() + limited.getLength() / 2, 100, 2);
}

TEST (ValueText, splitsAUnitWordWithoutDigits)
{
    struct Case { const char* text; const char* number; const char* unit; };

    // The last word becomes the unit only if a number part stands before it and it holds no digit.
    // "20 L" splits, " 2 x 4 " is only trimmed because its last word is "4", and " dB" stays whole
    // as the number.
    for (const auto& c : { Case { "150 Hz", "150", "Hz" }, Case { "+1.5 dB", "+1.5", "dB" }, Case { "20 L", "20", "L" },
                           Case { "100%", "100%", "" }, Case { "C", "C", "" }, Case { "1.20 kHz", "1.20", "kHz" },
                           Case { " 2 x 4 ", "2 x 4", "" }, Case { "-inf dB", "-inf", "dB" }, Case { " dB", "dB", "" } })
    {
        const auto [number, unit] = splitValueText (c.text);
        EXPECT_EQ (number, c.number) << c.text;
        EXPECT_EQ (unit, c.unit) << c.text;
    }
}
