/*
 * Checks the colours each skin puts into the palette, the accent helpers built on them, and the
 * texts and icons looked up by name. The palette is process-wide, so a test that needs a given
 * skin installs it through a ScopedSkin, which puts the former palette back at the end of its
 * scope and keeps the tests independent of their order. The accent tests differ by skin: studio
 * passes the product accent through, material replaces it, and instrument draws with an ink taken
 * from it. Expected colours are literals, so changing one of the sampled palette entries means
 * changing it here too.
 */
#include "LookTestSupport.h"
#include "corvane/look/Family.h"
#include "corvane/look/LookAndFeel.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::ScopedSkin;

namespace
{
    struct ColumnCase
    {
        Skin skin;
        juce::uint32 surface0, surface6, line1, text2, text4, positive, window, highlight;
        bool isDark;
    };

    // One row per skin, in the field order of ColumnCase. line1 is translucent in each row, so the
    // ARGB comparison covers alpha as well as colour.
    constexpr ColumnCase columns[] = {
        { Skin::instrument, 0xffc6c6bf, 0xfff6f6f2, 0x55141514, 0xff4a4c49, 0xffa3a59f, 0xff2f9e5b, 0xffbfc1bd, 0xffdcdcd6, false },
        { Skin::studio, 0xff07090d, 0xff2b3442, 0x26ffffff, 0xff9aa4b3, 0xff3c4452, 0xff3ddc97, 0xff07090d, 0xffffffff, true },
        { Skin::material, 0xff050506, 0xff222229, 0x2cedeaf2, 0xffaaa7b5, 0xff3a3942, 0xff8db8ff, 0xff000000, 0xfff2effa, true },
    };
}

TEST (Palette, eachSkinFillsItsOwnColumn)
{
    for (const auto& c : columns)
    {
        // Lives for one pass of the loop, so each row starts from the palette that was there
        // before the test.
        ScopedSkin skin (c.skin);
        const auto& p = palette();
        SCOPED_TRACE ((int) c.skin);

        EXPECT_EQ (p.surface0.getARGB(), c.surface0);
        EXPECT_EQ (p.surface6.getARGB(), c.surface6);
        EXPECT_EQ (p.line1.getARGB(), c.line1);
        EXPECT_EQ (p.text2.getARGB(), c.text2);
        EXPECT_EQ (p.text4.getARGB(), c.text4);
        EXPECT_EQ (p.positive.getARGB(), c.positive);
        EXPECT_EQ (p.window.getARGB(), c.window);
        EXPECT_EQ (p.highlight.getARGB(), c.highlight);
        EXPECT_EQ (p.isDark, c.isDark);
        EXPECT_EQ (p.skin, c.skin);
    }
}

TEST (Palette, productAccentIsKeptOutsideTheMaterialSkin)
{
    ScopedSkin skin (Skin::studio);
    EXPECT_EQ (palette().accent.primary.getARGB(), 0xff6bf0ffu);
    EXPECT_EQ (accentColour().getARGB(), 0xff6bf0ffu);
    EXPECT_EQ (menuHighlight(), juce::Colour (0xff6bf0ff).withAlpha (0.16f));
}

TEST (Palette, materialSkinReplacesTheAccentSoTheProductAccentChangesNoColour)
{
    const Accent loud { juce::Colours::red, juce::Colours::green, juce::Colours::blue, juce::Colours::yellow };

    const auto coloursWith = [] (const Accent& accent)
    {
        // Has to stay in scope until the last colour is read, because accentColour() and palette()
        // below read the shared palette. It is undone on return, so two calls do not affect each
        // other.
        ScopedSkin skin (Skin::material, accent);
        LookAndFeel laf;
        std::vector<juce::uint32> colours;

        for (const int id : { (int) juce::PopupMenu::highlightedBackgroundColourId, (int) juce::TextEditor::highlightColourId,
                               (int) juce::TextEditor::focusedOutlineColourId, (int) juce::CaretComponent::caretColourId,
                               (int) juce::TooltipWindow::backgroundColourId })
            colours.push_back (laf.findColour (id).getARGB());

        for (int i = 0; i < juce::LookAndFeel_V4::ColourScheme::numColours; ++i)
            colours.push_back (laf.getCurrentColourScheme().getUIColour ((juce::LookAndFeel_V4::ColourScheme::UIColour) i).getARGB());

        colours.push_back (accentColour().getARGB());
        colours.push_back (palette().accent.secondary.getARGB());
        return colours;
    };

    EXPECT_EQ (coloursWith (loud), coloursWith (corvane::test::productAccent()));

    // Even with the loud accent passed in, the palette holds the material skin's own accent.
    ScopedSkin skin (Skin::material, loud);
    EXPECT_EQ (palette().accent.primary.getARGB(), 0xffd8ccffu);
    EXPECT_EQ (palette().accent.secondary.getARGB(), 0xff9ec0ffu);
    EXPECT_EQ (palette().accent.extra.getARGB(), 0xff1b1834u);
}

TEST (Palette, startupPaletteIsTheStudioColumnWithItsOwnTextAndAccent)
{
    const auto startup = startupPalette();
    ScopedSkin studio (Skin::studio);

    // text2 is the startup palette's own value: the studio column has 0xff9aa4b3 there.
    EXPECT_EQ (startup.text2.getARGB(), 0xff8e98a8u);
    EXPECT_EQ (startup.text3.getARGB(), 0xff566070u);
    EXPECT_EQ (startup.surface4, palette().surface4);
    EXPECT_EQ (startup.line0, palette().line0);
    EXPECT_EQ (startup.alert, palette().alert);
    EXPECT_TRUE (startup.isDark);
    EXPECT_EQ (startup.skin, Skin::studio);
    EXPECT_EQ (startup.accent.primary.getARGB(), 0xffff9a3cu);
    EXPECT_EQ (startup.accent.onLight.getARGB(), 0xffffbf1au);
}

TEST (Palette, accentInkUsesOnLightOrDerivesADarkerLessSaturatedPrimary)
{
    const auto accent = corvane::test::productAccent();
    EXPECT_EQ (accentInk (accent), accent.onLight);

    auto derived = accent;
    // A transparent onLight counts as not given, so the ink is worked out from primary. For
    // 0xff6bf0ff the saturation is (255 - 107) / 255 = 0.58 and the brightness 1.0, which gives
    // about 0.49 and 0.82 at the same hue.
    derived.onLight = juce::Colours::transparentBlack;
    const auto ink = accentInk (derived);

    EXPECT_NEAR (ink.getHue(), accent.primary.getHue(), 0.01f);
    EXPECT_NEAR (ink.getSaturation(), accent.primary.getSaturation() * 0.85f, 0.01f);
    EXPECT_NEAR (ink.getBrightness(), accent.primary.getBrightness() * 0.82f, 0.01f);

    // The light skin draws its accents in that ink.
    ScopedSkin instrument (Skin::instrument, derived);
    EXPECT_EQ (accentColour(), ink);
}

TEST (Palette, accentGradientRunsFromPrimaryToSecondaryAtTheGivenAlpha)
{
    ScopedSkin studio (Skin::studio);
    const auto gradient = accentGradient ({ 0.0f, 0.0f }, { 10.0f, 0.0f }, 0.5f);

    EXPECT_EQ (gradient.getColour (0), juce::Colour (0xff6bf0ff).withMultipliedAlpha (0.5f));
    // The last stop is found by count, so stops added between the two ends would not break the
    // test.
    EXPECT_EQ (gradient.getColour (gradient.getNumColours() - 1), juce::Colour (0xff6b7bff).withMultipliedAlpha (0.5f));
    EXPECT_FALSE (gradient.isRadial);
}

TEST (Palette, skinSettingsAndMenuTexts)
{
    EXPECT_EQ (skinSettingValue (Skin::studio), "dark");
    EXPECT_EQ (skinSettingValue (Skin::instrument), "instrument");
    EXPECT_EQ (skinFromSettingValue ("dark"), Skin::studio);
    // Material cannot be chosen through the setting: its name reads as instrument, just as the
    // empty text does, and its menu text below is empty.
    EXPECT_EQ (skinFromSettingValue ("material"), Skin::instrument);
    EXPECT_EQ (skinFromSettingValue (""), Skin::instrument);
    EXPECT_EQ (skinMenuText (Skin::instrument), "Instrument (light)");
    EXPECT_EQ (skinMenuText (Skin::studio), "Studio (dark)");
    EXPECT_TRUE (skinMenuText (Skin::material).isEmpty());
}

TEST (Family, shortNamesMapToCategoriesAndUnknownNamesToThemselves)
{
    EXPECT_EQ (categoryFor ("Width"), "Stereo Imager");
    EXPECT_EQ (categoryFor ("Wobble"), "Wobble");
    // Category names are matched with their case, so the lower-case name comes back unchanged.
    EXPECT_EQ (categoryFor ("width"), "width");

    const auto icon = iconFor ("width");
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<float> (3.0f, 6.0f, 18.0f, 12.0f));
    EXPECT_FALSE (iconFor ("unknown").isEmpty());
}
