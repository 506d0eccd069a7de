/*
 * Checks which embedded face, height and kerning the font helpers choose under the material and
 * studio skins, then how a line of text or an icon is fitted into a box. Faces are compared by
 * pointer: a helper builds a font, faceOf takes its typeface, and embedded fetches the expected
 * one from the shared FontCache. The helpers take no skin argument, so a ScopedSkin has to be
 * alive before a skin-dependent font is requested. The drawing tests paint into an image and count
 * pixels inside and outside the target area.
 */
#include "LookTestSupport.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"

#include <VornelBinaryData.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace corvane;
using corvane::test::ScopedSkin;
using Face = FontCache::Face;

namespace
{
    // The pointer is taken from a temporary reference-counted handle, so it owns nothing. Use it
    // only for comparison, while the font or the cache still holds the typeface.
    juce::Typeface* faceOf (const juce::Font& font)
    {
        return font.getTypefacePtr().get();
    }

    // Comparing this with faceOf works only if the cache hands back the same object for a face on
    // repeated calls. An equal but separately loaded typeface would fail.
    juce::Typeface* embedded (Face face)
    {
        return FontCache::get().typeface (face).get();
    }
}

// Walks the enum from 0 up to Face::count, so a face added before count is covered without a
// change here.
TEST (Fonts, everyEmbeddedFaceLoadsWithItsOwnNameAndStyle)
{
    // JUCE caches glyphs by typeface name and style, so two faces sharing both would draw each other's glyphs.
    std::set<std::pair<juce::String, juce::String>> names;

    for (int i = 0; i < (int) Face::count; ++i)
    {
        const auto face = FontCache::get().typeface ((Face) i);
        // Stops the test on a null face, because the next lines dereference it.
        ASSERT_NE (face, nullptr);
        // Eleven characters at height 20 must exceed 40 pixels, under 4 pixels a character. That
        // is low enough for a narrow face but fails one that loads without usable glyphs.
        EXPECT_GT (juce::Font (face).withHeight (20.0f).getStringWidthFloat ("Vornel 0123"), 40.0f) << i;
        names.insert ({ face->getName(), face->getStyle() });
    }

    // The set drops duplicates, so one shared name and style pair leaves it smaller than the
    // number of faces.
    EXPECT_EQ (names.size(), (size_t) Face::count);
}

TEST (Fonts, windowsLineMetricsFollowTheAscenderSoEveryPlatformDrawsOneSize)
{
    // Reads a signed 16-bit value from a TrueType table, where "at" is the byte offset within that
    // table. The table count is in bytes 4 and 5, and the 16-byte directory records start at byte
    // 12, each with its tag first and its table's file offset 8 bytes in. All numbers are
    // big-endian: the bytes 0x09 0xFB give 9 * 256 + 251 = 2555. A missing tag gives 0.
    const auto metric = [] (const juce::MemoryBlock& font, const char* tag, size_t at)
    {
        const auto* bytes = static_cast<const juce::uint8*> (font.getData());

        for (size_t i = 0; i < (size_t) ((bytes[4] << 8) | bytes[5]); ++i)
            if (std::memcmp (bytes + 12 + 16 * i, tag, 4) == 0)
            {
                const auto* r = bytes + 12 + 16 * i + 8;
                const auto offset = ((size_t) r[0] << 24) | ((size_t) r[1] << 16) | ((size_t) r[2] << 8) | r[3];
                // The cast to 16 bits restores the sign, which the descender needs as it is stored
                // as a negative number.
                return (int) (juce::int16) ((bytes[offset + at] << 8) | bytes[offset + at + 1]);
            }

        return 0;
    };

    // The script faces keep Windows metrics 2.5 times their ascender and descender for their swashes.
    const juce::MemoryBlock original (VornelBinary::SedgwickAveDisplayRegularlatin_ttf, (size_t) VornelBinary::SedgwickAveDisplayRegularlatin_ttfSize);
    // Confirms that the source font really has the oversized Windows ascent. Without that, the
    // comparisons below could pass with nothing changed. Offset 74 in OS/2 is the Windows ascent
    // and 76 the Windows descent; offsets 4 and 6 in hhea are the ascender and descender.
    ASSERT_EQ (metric (original, "OS/2", 74), 2555);

    const auto matched = withWindowsMetricsMatched (original.getData(), original.getSize());
    EXPECT_EQ (metric (matched, "OS/2", 74), metric (matched, "hhea", 4));
    // The two tables use opposite signs below the baseline: a descender of -312 in hhea
    // corresponds to a Windows descent of 312.
    EXPECT_EQ (metric (matched, "OS/2", 76), -metric (matched, "hhea", 6));
    EXPECT_EQ (matched.getSize(), original.getSize());

    // The face's ascent is its ascender's share everywhere; where the ascender already sized the text
    // (FreeType), it draws exactly as before. GDI finds memory fonts by name, so on Windows only the
    // matched data may be loaded here: a second face of the same name would stand in for it.
    const auto after = juce::Typeface::createSystemTypefaceFor (matched.getData(), matched.getSize());
    // JUCE reports ascent as a proportion of the font height, here 937 / 1249, or about 0.75.
    EXPECT_NEAR (after->getAscent(), 937.0f / (937.0f + 312.0f), 0.01f);
   #if ! JUCE_WINDOWS
    const auto before = juce::Typeface::createSystemTypefaceFor (original.getData(), original.getSize());
    // Text width grows with the scale, so equal widths at the same nominal height show that the
    // glyphs kept their size.
    EXPECT_FLOAT_EQ (juce::Font (before).withHeight (20.0f).getStringWidthFloat ("Vornel"),
                     juce::Font (after).withHeight (20.0f).getStringWidthFloat ("Vornel"));
   #endif

    // Anything else comes back as it was.
    for (const auto& junk : { juce::MemoryBlock ("OTTO", 4), juce::MemoryBlock (64, true) })
        EXPECT_EQ (withWindowsMetricsMatched (junk.getData(), junk.getSize()), junk);
}

TEST (Fonts, interfaceFontIsInterWithAMinimumInMaterialAndScaledGeistElsewhere)
{
    {
        ScopedSkin material (Skin::material);
        const auto small = interfaceFont (11.0f, weight::regular);
        // 11 is below the material minimum and becomes 12.5, while 14 further down is above it and
        // stays as requested.
        EXPECT_FLOAT_EQ (small.getHeight(), 12.5f);
        EXPECT_EQ (faceOf (small), embedded (Face::interRegular));
        EXPECT_FLOAT_EQ (interfaceFont (14.0f, weight::bold).getHeight(), 14.0f);
        EXPECT_EQ (faceOf (interfaceFont (14.0f, weight::bold)), embedded (Face::interBold));
    }

    // The block above has ended the material scope, so the two skins do not overlap.
    ScopedSkin studio (Skin::studio);
    const auto small = interfaceFont (11.0f, weight::regular);
    // 11 * 1.12 = 12.32, which is under 12.5, so the material minimum does not apply in this skin.
    EXPECT_NEAR (small.getHeight(), 12.32f, 1.0e-4f);
    EXPECT_EQ (faceOf (small), embedded (Face::geistRegular));
}

// Index 9 must land on the last entry of a weight table and -3 on the first. The end faces differ
// by skin and by helper: in material the interface table starts at Inter Regular, but the value
// table starts at Roboto Condensed Medium.
TEST (Fonts, weightIndicesOutsideATableAreClamped)
{
    {
        ScopedSkin material (Skin::material);
        EXPECT_EQ (faceOf (interfaceFont (13.0f, 9)), embedded (Face::interBold));
        EXPECT_EQ (faceOf (interfaceFont (13.0f, -3)), embedded (Face::interRegular));
        EXPECT_EQ (faceOf (valueFont (13.0f, 9)), embedded (Face::robotoCondensedBold));
        EXPECT_EQ (faceOf (valueFont (13.0f, -3)), embedded (Face::robotoCondensedMedium));
    }

    ScopedSkin studio (Skin::studio);
    EXPECT_EQ (faceOf (interfaceFont (13.0f, 9)), embedded (Face::geistExtraBold));
    EXPECT_EQ (faceOf (interfaceFont (13.0f, -3)), embedded (Face::geistRegular));
}

TEST (Fonts, smallLabelAndValueSizesAreRaisedBeforeScaling)
{
    // "used" is the size after the raise and before the skin's scale factor.
    struct Case { float requested, used; };

    // The cases fit one rule: below 13 a size gains 1 and is at least 11, and from 13 up it is
    // unchanged. So 9.5 would reach 10.5 and is lifted to 11, and 12.9 becomes 13.9 while 13.0
    // stays put. In material, 9.5 ends as 11 * 1.355 = 14.905.
    for (const auto& c : { Case { 9.5f, 11.0f }, Case { 10.5f, 11.5f }, Case { 12.0f, 13.0f }, Case { 12.9f, 13.9f },
                           Case { 13.0f, 13.0f }, Case { 16.0f, 16.0f } })
    {
        SCOPED_TRACE (c.requested);
        {
            ScopedSkin material (Skin::material);
            EXPECT_NEAR (labelFont (c.requested).getHeight(), c.used * 1.355f, 1.0e-4f);
            EXPECT_NEAR (valueFont (c.requested, weight::bold).getHeight(), c.used * 1.355f, 1.0e-4f);
            EXPECT_EQ (faceOf (labelFont (c.requested)), embedded (Face::robotoCondensedMedium));
        }

        ScopedSkin studio (Skin::studio);
        EXPECT_NEAR (labelFont (c.requested).getHeight(), c.used * 1.12f, 1.0e-4f);
        EXPECT_FLOAT_EQ (labelFont (c.requested).getExtraKerningFactor(), 0.01f);
        EXPECT_EQ (faceOf (labelFont (c.requested)), embedded (Face::geistMedium));
        // Studio scales values by 1.08 but labels by 1.12, so the same request gives two heights:
        // 9.5 becomes 11.88 as a value and 12.32 as a label.
        EXPECT_NEAR (valueFont (c.requested, weight::semiBold).getHeight(), c.used * 1.08f, 1.0e-4f);
        EXPECT_EQ (faceOf (valueFont (c.requested, weight::semiBold)), embedded (Face::geistSemiBold));
    }
}

TEST (Fonts, displayFontMapsCssWeightsToIndices)
{
    struct Case { int css; Face geist; float kerning; Face condensed; };

    // Weights go to the nearest hundred, with halves going up: 449 counts as 400, 450 as 500 and
    // 750 as 800. Those beyond the table, such as 100 and 900, take its end faces. Tight kerning
    // starts at 700, whereas the condensed face turns bold only at 750.
    const Case cases[] = {
        { 100, Face::geistRegular, -0.005f, Face::robotoCondensedMedium },
        { 449, Face::geistRegular, -0.005f, Face::robotoCondensedMedium },
        { 450, Face::geistMedium, -0.005f, Face::robotoCondensedMedium },
        { 600, Face::geistSemiBold, -0.005f, Face::robotoCondensedMedium },
        { 700, Face::geistBold, -0.025f, Face::robotoCondensedMedium },
        { 750, Face::geistExtraBold, -0.025f, Face::robotoCondensedBold },
        { 900, Face::geistExtraBold, -0.025f, Face::robotoCondensedBold },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.css);
        {
            ScopedSkin studio (Skin::studio);
            const auto font = displayFont (20.0f, c.css);
            EXPECT_EQ (faceOf (font), embedded (c.geist));
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning);
            // The height depends on the skin but not on the weight: 20 * 1.12 = 22.4 here and 20 *
            // 1.355 = 27.1 in material.
            EXPECT_NEAR (font.getHeight(), 22.4f, 1.0e-4f);
        }

        ScopedSkin material (Skin::material);
        const auto font = displayFont (20.0f, c.css);
        EXPECT_EQ (faceOf (font), embedded (c.condensed));
        EXPECT_NEAR (font.getHeight(), 27.1f, 1.0e-4f);
    }
}

TEST (Fonts, scriptAndCondensedFaces)
{
    EXPECT_EQ (faceOf (scriptFont (31.0f, true)), embedded (Face::sedgwickAveDisplay));
    EXPECT_EQ (faceOf (scriptFont (31.0f, false)), embedded (Face::sedgwickAve));
    // Script sizes are used as given, with neither a raise nor a scale factor.
    EXPECT_FLOAT_EQ (scriptFont (31.0f, true).getHeight(), 31.0f);
    EXPECT_EQ (faceOf (condensedFont (10.0f, 3, false)), embedded (Face::robotoCondensedMedium));
    EXPECT_EQ (faceOf (condensedFont (10.0f, 4, true)), embedded (Face::robotoCondensedBold));
}

TEST (Fonts, valueFontsHaveTabularDigits)
{
    // Values must not jitter sideways while they change.
    for (const auto skin : { Skin::material, Skin::studio })
    {
        ScopedSkin s (skin);
        const auto font = valueFont (13.0f, weight::bold);
        // Every other digit is measured against "1", which is usually the narrowest in a face
        // without tabular figures.
        const auto one = font.getStringWidthFloat ("1");

        for (const auto* digit : { "0", "2", "3", "4", "5", "6", "7", "8", "9" })
            EXPECT_FLOAT_EQ (font.getStringWidthFloat (digit), one) << (int) skin << " " << digit;
    }
}

TEST (FittedLine, removesPositiveKerningFirstThenShrinksToAtMostEightyPercent)
{
    // Extra kerning is a proportion of the height, so 0.1 at height 20 adds about 2 pixels a
    // character, or 24 over these 12 characters. That gap between natural and unkerned leaves room
    // for a width that fits only without kerning.
    const auto base = geistFont (weight::regular, 20.0f).withExtraKerningFactor (0.1f);
    const auto text = juce::String ("Stereo width");
    const auto natural = base.getStringWidthFloat (text);
    const auto unkerned = base.withExtraKerningFactor (0.0f).getStringWidthFloat (text);

    const auto fits = fittedLineFont (base, text, natural + 1.0f);
    EXPECT_FLOAT_EQ (fits.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (fits.getExtraKerningFactor(), 0.1f);

    // Just enough room for the unkerned text: dropping the kerning suffices, so the height must
    // not change.
    const auto kerningDropped = fittedLineFont (base, text, std::ceil (unkerned) + 0.5f);
    EXPECT_FLOAT_EQ (kerningDropped.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (kerningDropped.getExtraKerningFactor(), 0.0f);

    // With the kerning gone, the text is still a tenth too wide, so the height falls to about 18.
    const auto slightlyShrunk = fittedLineFont (base, text, std::ceil (unkerned) * 0.9f);
    EXPECT_NEAR (slightlyShrunk.getHeight(), 20.0f * 0.9f, 0.05f);

    // Half the width would need a stronger shrink than allowed. The height stops at 20 * 0.8 = 16
    // and the text remains wider than the space given.
    const auto halfWide = fittedLineFont (base, text, natural / 2.0f);
    EXPECT_FLOAT_EQ (halfWide.getHeight(), 16.0f);

    // Negative kerning is kept.
    EXPECT_FLOAT_EQ (fittedLineFont (base.withExtraKerningFactor (-0.02f), text, 10.0f).getExtraKerningFactor(), -0.02f);
}

TEST (FittedLine, textTwiceTooWideOverflowsByItsJustification)
{
    const auto font = geistFont (weight::regular, 20.0f);
    const auto text = juce::String ("Overflowing label");
    // Even at 80 percent, text twice as wide as the box takes 1.6 box widths. It then sticks out
    // by 0.6 on the right when left-aligned, or by 0.3 on both sides when centred.
    const auto half = std::ceil (font.getStringWidthFloat (text)) / 2.0f;

    const auto draw = [&] (juce::Justification j)
    {
        return corvane::test::paintInto (400, 40, 1.0f, [&] (juce::Graphics& g)
        {
            g.setFont (font);
            g.setColour (juce::Colours::white);
            drawFittedLine (g, text, { 100.0f, 5.0f, half, 30.0f }, j);
        });
    };

    const auto inkLeftOf = [] (const juce::Image& image, int x) { return corvane::test::brightPixels (image, { 0, 0, x, 40 }, 0.3f); };
    const auto inkRightOf = [] (const juce::Image& image, int x) { return corvane::test::brightPixels (image, { x, 0, 400 - x, 40 }, 0.3f); };

    const auto left = draw (juce::Justification::centredLeft);
    EXPECT_EQ (inkLeftOf (left, 100), 0);
    EXPECT_GT (inkRightOf (left, 100 + (int) half + 2), 0);

    const auto centred = draw (juce::Justification::centred);
    EXPECT_GT (inkLeftOf (centred, 99), 0);
    EXPECT_GT (inkRightOf (centred, 100 + (int) half + 1), 0);

    // Nothing is drawn for empty text or an empty box.
    const auto empty = corvane::test::paintInto (50, 20, 1.0f, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        drawFittedLine (g, "", { 0.0f, 0.0f, 50.0f, 20.0f }, juce::Justification::centred);
        drawFittedLine (g, "text", { 0.0f, 0.0f, 0.0f, 20.0f }, juce::Justification::centred);
    });
    // With a threshold of zero, even a faint mark would be counted.
    EXPECT_EQ (corvane::test::brightPixels (empty, empty.getBounds(), 0.0f), 0);
}

TEST (Drawing, iconIsScaledIntoTheCentreOfItsTarget)
{
    juce::Path bar;
    // The bar crosses a 24-unit square at mid-height. The target allows 60 / 24 = 2.5 across but
    // 48 / 24 = 2 down, and the smaller factor wins, leaving 6 pixels free on either side.
    bar.startNewSubPath (0.0f, 12.0f);
    bar.lineTo (24.0f, 12.0f);

    const auto image = corvane::test::paintInto (100, 60, 1.0f, [&] (juce::Graphics& g)
    {
        drawIcon (g, bar, { 20.0f, 0.0f, 60.0f, 48.0f }, juce::Colours::white, 2.0f);
    });

    // 48 high gives k = 2: the stroke spans x 26..74 at y 24.
    EXPECT_GT (corvane::test::brightPixels (image, { 30, 23, 40, 2 }), 70);
    // The target starts at x = 20, and y = 30 is 6 pixels below the line, so ink in either area
    // means a wrong offset or scale.
    EXPECT_EQ (corvane::test::brightPixels (image, { 0, 0, 20, 60 }, 0.1f), 0);
    EXPECT_EQ (corvane::test::brightPixels (image, { 0, 30, 100, 30 }, 0.1f), 0);
}
