/*
 * Checks that LookAndFeel takes its typefaces and colours from the current skin, and that popup
 * menus and tooltips get the expected sizes, positions and pixels. Each test puts a ScopedSkin in
 * place first and then builds its own LookAndFeel, so lookups and drawing run under a known skin.
 * Expected sizes are computed with the same font helpers and textWidth, which keeps them
 * independent of exact glyph widths. Drawing is checked by painting into an image and sampling or
 * counting pixels.
 */
#include "LookTestSupport.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/LookAndFeel.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::ScopedSkin;

TEST (LookAndFeel, defaultSansResolvesToTheSkinsEmbeddedFace)
{
    // Neither font names a typeface, so both carry JUCE's default sans-serif placeholder, which
    // the look-and-feel resolves to a real face.
    const juce::Font plain (16.0f);
    const juce::Font bold (16.0f, juce::Font::bold);

    {
        ScopedSkin material (Skin::material);
        LookAndFeel laf;
        EXPECT_EQ (laf.getTypefaceForFont (plain), FontCache::get().typeface (FontCache::Face::robotoCondensedMedium));
        // In material a bold request gets the same medium face as a plain one; studio below
        // answers it with semi-bold.
        EXPECT_EQ (laf.getTypefaceForFont (bold), FontCache::get().typeface (FontCache::Face::robotoCondensedMedium));
    }

    ScopedSkin studio (Skin::studio);
    LookAndFeel laf;
    EXPECT_EQ (laf.getTypefaceForFont (plain), FontCache::get().geist (weight::regular));
    EXPECT_EQ (laf.getTypefaceForFont (bold), FontCache::get().geist (weight::semiBold));
}

TEST (LookAndFeel, coloursFollowThePaletteOfTheSkin)
{
    {
        ScopedSkin studio (Skin::studio);
        LookAndFeel laf;
        // Fetched after the skin is set, so that the expected colours come from the same skin as
        // the look-and-feel.
        const auto& p = palette();
        EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId), p.surface4);
        EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), p.accent.primary.withAlpha (0.16f));
        EXPECT_EQ (laf.findColour (juce::TextEditor::highlightColourId), p.accent.primary.withAlpha (0.35f));
        EXPECT_EQ (laf.findColour (juce::CaretComponent::caretColourId), p.accent.primary);
        EXPECT_EQ (laf.findColour (juce::TooltipWindow::backgroundColourId), p.surface4);
        EXPECT_EQ (laf.findColour (juce::TooltipWindow::textColourId), p.text1);
        // The V4 colour scheme is stored apart from the colour ids, so correct ids alone would not
        // show that it follows the palette.
        EXPECT_EQ (laf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedFill), p.accent.primary);
        EXPECT_EQ (laf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground), p.surface1);
    }

    // The light skin inverts the tooltip and draws its caret and highlight in ink.
    ScopedSkin instrument (Skin::instrument);
    LookAndFeel laf;
    const auto& p = palette();
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::backgroundColourId), p.text1);
    EXPECT_EQ (laf.findColour (juce::TooltipWindow::textColourId), p.surface4);
    EXPECT_EQ (laf.findColour (juce::CaretComponent::caretColourId), p.text1);
    // The ink tint lies underneath and the faint text colour on top. Their combined alpha is 1 -
    // 0.8 * 0.96 = 0.232.
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId),
               accentInk().withAlpha (0.2f).overlaidWith (p.text1.withAlpha (0.04f)));
}

TEST (LookAndFeel, popupMenuItemSizes)
{
    ScopedSkin material (Skin::material);
    LookAndFeel laf;
    int w = 0, h = 0;

    // The true marks a separator, which has a fixed size and needs no text. Width and height come
    // back through the last two arguments, so each call overwrites the previous result.
    laf.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    laf.getIdealPopupMenuItemSize ("Copy value", false, 24, w, h);
    EXPECT_EQ (h, 30);
    // 56 pixels are added to the text width. The first 26 of an item are taken by the 14-pixel
    // margin and the 12-pixel tick column.
    EXPECT_EQ (w, textWidth (interfaceFont (13.0f, weight::semiBold), "Copy value") + 56);
    EXPECT_EQ (laf.getPopupMenuBorderSize(), 6);
}

// The side is chosen by comparing the point with the parent's centre, here (400, 300). The tooltip
// opens right and down from the upper left quarter, and left and up from the lower right.
TEST (LookAndFeel, tooltipOpensAwayFromTheNearestCornerAndStaysInside)
{
    ScopedSkin material (Skin::material);
    LookAndFeel laf;
    const juce::Rectangle<int> parent (0, 0, 800, 600);
    const auto font = interfaceFont (12.5f, weight::regular);
    const juce::String tip ("Mid Width: mid-band width");
    const auto tw = textWidth (font, tip);
    const auto th = (int) std::ceil (font.getHeight());

    const auto topLeft = laf.getTooltipBounds (tip, { 100, 100 }, parent);
    // The box is 24 pixels wider and 14 higher than its text, and is offset from the point by 24
    // across and 6 down.
    EXPECT_EQ (topLeft, juce::Rectangle<int> (124, 106, tw + 24, th + 14));

    const auto bottomRight = laf.getTooltipBounds (tip, { 700, 500 }, parent);
    // Here the gap is 12 across and 6 up: 500 - (th + 14) - 6 is the 500 - th - 20 written below.
    EXPECT_EQ (bottomRight, juce::Rectangle<int> (700 - (tw + 24) - 12, 500 - th - 20, tw + 24, th + 14));

    // Eight copies make 200 characters, far too long for one line, so the width stops at its limit
    // of 360.
    const auto longTip = laf.getTooltipBounds (tip.repeatedString (tip, 8), { 10, 10 }, parent);
    EXPECT_EQ (longTip.getWidth(), 360);

    // This parent does not start at the origin, so a position worked out from zero instead of from
    // its own edges would fall outside.
    const auto cornered = laf.getTooltipBounds (tip, { 790, 5 }, { 600, 0, 200, 100 });
    EXPECT_TRUE (juce::Rectangle<int> (600, 0, 200, 100).contains (cornered));
}

TEST (LookAndFeel, popupMenuItemDrawsHighlightTickAndText)
{
    ScopedSkin material (Skin::material);
    LookAndFeel laf;
    const juce::Rectangle<int> area (0, 0, 200, 30);

    // Painted at twice the size, so the pixel coordinates below are layout coordinates times 2.
    // The flags ask for an active, highlighted and ticked item without a submenu.
    const auto image = corvane::test::paintInto (200, 30, 2.0f, [&] (juce::Graphics& g)
    {
        laf.drawPopupMenuItem (g, area, false, true, true, true, false, "Purple", {}, nullptr, nullptr);
    });

    // The tick dot sits in the 12-pixel column 14 pixels in, vertically centred.
    const auto dot = image.getPixelAt (2 * 20, 2 * 15);
    EXPECT_GT (dot.getAlpha(), 200);
    EXPECT_GT (dot.getBlue(), dot.getGreen() - 10);
    // Text starts after the tick column.
    EXPECT_GT (corvane::test::brightPixels (image, { 2 * 26, 2 * 5, 2 * 60, 2 * 20 }), 20);
    // With no submenu arrow or shortcut text requested, the right-hand quarter must hold nothing
    // bright, and that includes the highlight.
    EXPECT_EQ (corvane::test::brightPixels (image, { 2 * 150, 0, 2 * 50, 2 * 30 }), 0);

    const auto separator = corvane::test::paintInto (200, 9, 1.0f, [&] (juce::Graphics& g)
    {
        laf.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, false, false, false, false, {}, {}, nullptr, nullptr);
    });
    // Row 4 is the middle of the 9 rows. The line must be visible halfway across but not at x = 4,
    // since it is inset from the edges.
    EXPECT_GT (separator.getPixelAt (100, 4).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (4, 4).getAlpha(), 0);
}

TEST (LookAndFeel, tooltipAndSectionHeaderDrawTheirText)
{
    ScopedSkin material (Skin::material);
    LookAndFeel laf;

    const auto tooltip = corvane::test::paintInto (220, 30, 1.0f, [&] (juce::Graphics& g)
    {
        laf.drawTooltip (g, "Output: level after processing", 220, 30);
    });
    // A point near the top edge, away from the text, must be fully opaque so that what lies
    // beneath the tooltip does not show through.
    EXPECT_EQ (tooltip.getPixelAt (110, 1).getAlpha(), 255);
    // The area leaves 12 pixels free on the left and right, matching the 24 that getTooltipBounds
    // adds to the text width.
    EXPECT_GT (corvane::test::brightPixels (tooltip, { 12, 4, 196, 22 }), 40);

    const auto header = corvane::test::paintInto (200, 24, 1.0f, [&] (juce::Graphics& g)
    {
        laf.drawPopupMenuSectionHeader (g, { 0, 0, 200, 24 }, "Mid Width");
    });
    // Counts any painted pixel, bright or not, so the result does not depend on how strong the
    // header's text colour is.
    EXPECT_GT (corvane::test::pixelsDifferentFrom (header, { 14, 0, 100, 21 }, juce::Colours::transparentBlack), 20);
    // The left margin of 14 pixels matches that of the menu items and must stay unpainted, so the
    // header may not fill a background there.
    EXPECT_EQ (corvane::test::pixelsDifferentFrom (header, { 0, 0, 14, 24 }, juce::Colours::transparentBlack), 0);
}
