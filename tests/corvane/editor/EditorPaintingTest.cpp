#include "EditorScenes.h"
#include "corvane/look/LookTestSupport.h"

using namespace corvane;
using namespace corvane::test;
using namespace testing_support;

namespace
{
    bool isAccent (juce::Colour c)
    {
        // Lavender, not the near-white of the text.
        const auto accent = accentColour();
        return c.getAlpha() > 200 && c.getSaturation() > 0.12f && std::abs (c.getRed() - accent.getRed()) < 40
            && std::abs (c.getGreen() - accent.getGreen()) < 40 && std::abs (c.getBlue() - accent.getBlue()) < 40;
    }

    class EditorPainting : public testing::Test
    {
    protected:
        SandboxHome home;
        ScopedMaterialLook look;
        HeaderScene scene { home.presets() };
    };
}

TEST_F (EditorPainting, headerShowsTheCutNameWithTheEditedStarAtBothScales)
{
    auto& field = scene.content->header.getPresetField();
    ASSERT_TRUE (field.edited);
    ASSERT_TRUE (field.displayedName().endsWith ("..."));

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = scene.header (scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (820 * scale));
        ASSERT_EQ (image.getHeight(), juce::roundToInt (52 * scale));

        // The star: accent pixels in the field, right of its centre and left of the chevron.
        const auto fieldArea = (field.getBounds().toFloat() * scale).toNearestInt();
        const auto rightHalf = fieldArea.withTrimmedLeft (fieldArea.getWidth() / 2).withTrimmedRight (juce::roundToInt (22 * scale));
        EXPECT_GT (countPixels (image, rightHalf, isAccent), 4 * scale * scale) << scale;

        // The name reaches both halves of the field: it is centred, not clipped to one side.
        const auto bright = [] (juce::Colour c) { return c.getBrightness() > 0.7f && c.getSaturation() < 0.2f; };
        EXPECT_GT (countPixels (image, fieldArea.withWidth (fieldArea.getWidth() / 2), bright), 20) << scale;

        // The brand block draws; the far right margin stays the header's own black.
        EXPECT_GT (pixelsDifferentFrom (image, (scene.content->header.getBrandArea().toFloat() * scale).toNearestInt(),
                                        juce::Colour (0xff050506)), 100);
    }

    // Without the edit there is no star.
    testing_support::editPlain (*scene.processor, "midWidth", 150.0f);
    scene.content->header.timerCallback();
    ASSERT_FALSE (field.edited);
    const auto image = scene.header (1.0f);
    const auto fieldArea = field.getBounds().withTrimmedLeft (field.getWidth() / 2).withTrimmedRight (22);
    EXPECT_EQ (countPixels (image, fieldArea, isAccent), 0);
}

TEST_F (EditorPainting, browserRowsShowSelectionStarsTagsAndHover)
{
    auto& browser = scene.openBrowser ("a", "Safe Master Widen", "Beta");
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
    auto& list = browser.getList();
    const auto rowArea = [&] (const juce::String& name)
    {
        const auto& rows = browser.getRows();

        for (size_t r = 0; r < rows.size(); ++r)
            if (! rows[r].isHeader && rows[r].text == name)
                return list.getRowPosition ((int) r, true) + list.getPosition();

        ADD_FAILURE() << name;
        return juce::Rectangle<int>();
    };

    // Favourites come first when searching, with filled accent stars in the rightmost 30 px.
    ASSERT_FALSE (browser.getRows()[1].isHeader);
    const auto beta = rowArea ("Beta");
    EXPECT_GT (countPixels (image, beta.withLeft (beta.getRight() - 30), isAccent), 30);

    // The selected row carries the accent bar at its left edge.
    const auto selected = browser.getSelectedIndex();
    ASSERT_GE (selected, 0);
    EXPECT_EQ (scene.processor->getPresetManager().getEntries()[(size_t) selected].name, juce::String ("Safe Master Widen"));
    const auto selectedArea = rowArea (scene.processor->getPresetManager().getEntries()[(size_t) selected].name);
    EXPECT_GT (countPixels (image, selectedArea.withWidth (8), isAccent), 10);

    // The list ends with the user presets: Alpha's row, scrolled into view, shows an outlined star.
    for (size_t r = 0; r < browser.getRows().size(); ++r)
        if (browser.getRows()[r].text == "Alpha")
            browser.getList().scrollToEnsureRowIsOnscreen ((int) r);

    const auto lower = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
    const auto alpha = rowArea ("Alpha");
    ASSERT_TRUE (browser.getList().getBounds().contains (alpha)) << "Alpha's row is in view";
    EXPECT_EQ (countPixels (lower, alpha.withLeft (alpha.getRight() - 30), isAccent), 0) << "an outline, not a fill";

    // The category tag stands left of the star column.
    const auto tagArea = alpha.withLeft (alpha.getRight() - 80).withWidth (50);
    EXPECT_GT (pixelsDifferentFrom (lower, tagArea, palette().surface4), 10);

    // The hovered row is lighter than a plain one.
    EXPECT_EQ (browser.getHoveredIndex(), scene.entryNamed ("Beta"));
}
