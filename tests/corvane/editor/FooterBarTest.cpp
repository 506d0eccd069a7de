/*
 * Checks the editor's footer bar without opening a window: which help hint it reports as the mouse
 * enters and leaves components, how its chips and hint text share the width, and how the text
 * wraps. Footer builds a small component tree with a hint on one control, and enter() hands the
 * bar a mouse event directly. The layout test compares pixel bounds, and the last test counts lit
 * rows in a painted image.
 */
#include "corvane/look/HelpHint.h"
#include "corvane/editor/FooterBar.h"
#include "corvane/look/LookTestSupport.h"
#include "corvane/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    struct Footer
    {
        Footer()
        {
            content.setSize (820, 560);
            content.addAndMakeVisible (footer);
            content.addAndMakeVisible (control);
            control.addAndMakeVisible (inner);
            corvane::setHelpHint (control, "Control: does a thing");
            footer.setBounds (0, 528, 820, 32);
            // With true the bar also hears events from nested components such as inner. The
            // listener has to come off in the destructor body, because footer, declared last, is
            // destroyed before content.
            content.addMouseListener (&footer, true);
        }

        ~Footer() { content.removeMouseListener (&footer); }

        void enter (juce::Component& c)
        {
            footer.mouseEnter (corvane::test::mouseAt (c, {}, {}, {}));
        }

        juce::Component content, control, inner;
        corvane::FooterBar footer { content };
    };
}

TEST (FooterBar, showsTheHintOfTheControlUnderTheMouseOrItsNearestAncestor)
{
    Footer f;
    EXPECT_TRUE (f.footer.getHint().isEmpty());

    f.enter (f.control);
    EXPECT_EQ (f.footer.getHint(), "Control: does a thing");
    EXPECT_EQ (f.control.getDescription(), "Control: does a thing");

    f.enter (f.inner);
    EXPECT_EQ (f.footer.getHint(), "Control: does a thing");

    // Neither the footer nor its parent carries a hint, so the old text must go rather than
    // linger.
    f.enter (f.footer);
    EXPECT_TRUE (f.footer.getHint().isEmpty());

    f.enter (f.control);
    f.footer.mouseExit (corvane::test::mouseAt (f.control, {}, {}, {}));
    EXPECT_TRUE (f.footer.getHint().isEmpty());

    // A hint property that is not a string shows as its text.
    f.control.getProperties().set (corvane::helpHintProperty, 42);
    f.enter (f.inner);
    EXPECT_EQ (f.footer.getHint(), "42");
}

TEST (FooterBar, chipsLineUpFromTheRightAndTheTextGivesWay)
{
    Footer f;
    juce::Component bypass, delta, match, mono;
    f.footer.addChip (bypass, 96);
    f.footer.addChip (delta, 84);
    f.footer.addChip (match, 104);
    f.footer.addChip (mono, 120);

    // Chips start 8 px from the right edge and keep 8 px gaps: 820 - 8 - 96 = 716, then 716 - 8 -
    // 84 = 624. The last one begins at 504 - 120 = 384, and the text keeps 14 px on its left and
    // 12 px before that chip.
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (716, 6, 96, 22));
    EXPECT_EQ (delta.getBounds(), juce::Rectangle<int> (624, 6, 84, 22));
    EXPECT_EQ (match.getBounds(), juce::Rectangle<int> (512, 6, 104, 22));
    EXPECT_EQ (mono.getBounds().getRight(), 504);
    EXPECT_EQ (f.footer.textArea(), juce::Rectangle<int> (14, 2, 384 - 14 - 12, 30));

    // Too narrow for chips and text: chips shrink to nothing and the text disappears rather than overlap.
    f.footer.setSize (300, 32);
    EXPECT_EQ (bypass.getWidth(), 96);
    EXPECT_EQ (mono.getWidth(), 0);
    EXPECT_TRUE (f.footer.textArea().isEmpty());
}

TEST (FooterBar, fallsBackToTheShortDefaultAndToTwoLines)
{
    corvane::test::ScopedSkin material (corvane::Skin::material);
    Footer f;
    juce::Component chip;
    f.footer.addChip (chip, 420);
    const auto area = f.footer.textArea();
    ASSERT_FALSE (area.isEmpty());
    EXPECT_LT (area.getWidth(), 400);

    const auto inkRows = [&]
    {
        // A row counts once however many bright pixels it has, so the result measures the height
        // of the lettering and not its length.
        const auto image = corvane::test::paintToImage (f.footer);
        int rows = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            rows += corvane::test::countPixels (image, { area.getX(), y, area.getWidth(), 1 },
                                                [] (juce::Colour c) { return c.getBrightness() > 0.45f; }) > 0 ? 1 : 0;
        return rows;
    };

    const auto defaultRows = inkRows();
    EXPECT_GT (defaultRows, 4);

    corvane::setHelpHint (f.control, "A long hint that cannot possibly fit on one line of this narrow footer text area at all");
    f.enter (f.control);
    EXPECT_GT (inkRows(), defaultRows + 4); // wrapped onto a second line
}
