/*
 * Drives the A/B comparison of a real WidthProcessor and checks what lands in the parameters. The
 * tests edit values, switch or copy slots, and compare the normalised values recorded before and
 * after each step. They also check the active index, the delayed change message and the handling
 * of bypass. Restoring is fed hand-built trees instead, one after another into the same object, so
 * each restore must fully replace what the last one left.
 */
#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "width/WidthProcessor.h"

using namespace testing_support;

namespace
{
    struct ChangeCounter final : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };

    class ABCompareTest : public testing::Test
    {
    protected:
        // Declared first so that the sandbox exists before the processor is built and is destroyed
        // after it; ab refers into the processor, so it comes last.
        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor = std::make_unique<width::WidthProcessor>();
        corvane::ABCompare& ab = processor->getABCompare();
    };
}

TEST_F (ABCompareTest, theFirstSwitchChangesNothingThenEachSwitchReturnsToItsSlot)
{
    ChangeCounter counter;
    ab.addChangeListener (&counter);

    const auto original = normalisedValues (*processor);
    ab.select (1);
    EXPECT_EQ (normalisedValues (*processor), original);
    EXPECT_EQ (ab.activeSlot(), 1);

    // Listeners hear of it asynchronously, never from inside the call.
    EXPECT_EQ (counter.changes, 0);
    dispatchMessages();
    EXPECT_EQ (counter.changes, 1);

    editPlain (*processor, "midWidth", 170.0f);
    editPlain (*processor, "mono", 1.0f);
    const auto changed = normalisedValues (*processor);

    // Leaving slot 1 has to store the edits just made, because the later return to slot 1 expects
    // them back.
    ab.select (0);
    EXPECT_EQ (normalisedValues (*processor), original);
    EXPECT_EQ (ab.activeSlot(), 0);

    ab.select (1);
    EXPECT_EQ (normalisedValues (*processor), changed);

    // The counter is a local and dies before the fixture's processor, which would otherwise keep a
    // pointer to it.
    ab.removeChangeListener (&counter);
}

TEST_F (ABCompareTest, copyKeepsTheSettingsOfThatMomentInTheOtherSlot)
{
    editPlain (*processor, "xover1", 250.0f);
    ab.copyToOther();
    const auto copied = normalisedValues (*processor);
    EXPECT_EQ (ab.activeSlot(), 0);

    // Edits the active slot after the copy; if the other slot shared its data, select (1) would
    // bring back 60 instead of 250.
    editPlain (*processor, "xover1", 60.0f);
    ab.select (1);

    EXPECT_EQ (normalisedValues (*processor), copied);
}

TEST_F (ABCompareTest, indicesOutsideTheSlotsAreClampedAndBypassIsNeverSwitched)
{
    ab.select (1);
    editPlain (*processor, "balance", 30.0f);
    setPlain (*processor, "bypass", 1.0f);

    // Clamps to slot 0, where balance was still 0 when slot 1 was first selected; 42 clamps to
    // slot 1 and brings back 30. Bypass stays at 1 through both switches.
    ab.select (-7);
    EXPECT_EQ (ab.activeSlot(), 0);
    EXPECT_FLOAT_EQ (plain (*processor, "balance"), 0.0f);
    EXPECT_EQ (plain (*processor, "bypass"), 1.0f);

    ab.select (42);
    EXPECT_EQ (ab.activeSlot(), 1);
    EXPECT_FLOAT_EQ (plain (*processor, "balance"), 30.0f);
}

TEST_F (ABCompareTest, restoringTakesTheIndexAndTheOtherSlotOnly)
{
    struct Case
    {
        // A void value means the property is left out of the tree altogether, and the index is
        // then expected to be 0.
        juce::var active;
        bool withSnapshot;
        int expectedActive;
    };

    const Case cases[] = { { 1, true, 1 }, { 5, true, 1 }, { -3, false, 0 }, { {}, true, 0 } };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("AB_COMPARE");

        if (! c.active.isVoid())
            tree.setProperty ("active", c.active, nullptr);

        juce::ValueTree snapshot ("SNAPSHOT");
        snapshot.appendChild (juce::ValueTree ("PARAM", { { "id", "lowWidth" }, { "value", 20.0 } }), nullptr);

        if (c.withSnapshot)
            tree.appendChild (snapshot, nullptr);

        ab.restoreFromTree (tree);

        EXPECT_EQ (ab.activeSlot(), c.expectedActive);
        // The active slot holds no snapshot, since the live parameters stand for it; only the
        // other one, 1 - expectedActive, can have one.
        EXPECT_FALSE (ab.slot (c.expectedActive).isValid());
        EXPECT_EQ (ab.slot (1 - c.expectedActive).isEquivalentTo (snapshot), c.withSnapshot);
    }

    // A tree of another type is not simply ignored: the last case left a snapshot in slot 1, and
    // it must be gone, while the foreign "active" of 1 is not taken.
    ab.restoreFromTree (juce::ValueTree ("SOMETHING_ELSE", { { "active", 1 } }));
    EXPECT_EQ (ab.activeSlot(), 0);
    EXPECT_FALSE (ab.slot (1).isValid());
}
