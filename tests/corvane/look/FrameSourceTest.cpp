// Frames on a real display, and on one that gives no vertical blank (Wine, some remote and virtual displays).
#include "corvane/look/FrameSource.h"

#include <gtest/gtest.h>

namespace
{
    struct CountedFrames
    {
        std::vector<double> times;

        int since (double t) const { return (int) std::count_if (times.begin(), times.end(), [t] (double s) { return s >= t; }); }
    };

    void runFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    struct NoBlanks
    {
        NoBlanks() { corvane::FrameSource::ignoreBlanksForTesting (true); }
        ~NoBlanks() { corvane::FrameSource::ignoreBlanksForTesting (false); }
    };
}

TEST (FrameSource, fallsBackToATimerWithoutBlanksAndReturnsToTheBlankWhenTheyCome)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "needs the test display";

    juce::Component window;
    window.setBounds (40, 40, 120, 80);
    CountedFrames counted;
    corvane::FrameSource source (&window, [&] (double seconds) { counted.times.push_back (seconds); });

    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    // Whether this display blanks at all: under Wine it never does, and frames must come all the same.
    int blanks = 0;
    {
        juce::VBlankAttachment probe (&window, [&] { ++blanks; });
        runFor (500);
    }

    const auto displayBlanks = blanks > 0;
    ASSERT_GT (counted.since (0.0), 10) << "no frames";
    EXPECT_EQ (source.isRunningFromTimer(), ! displayBlanks);

    // However fast the display blanks (JUCE on Linux falls back to 100 Hz), no more than 60 frames a second.
    if (displayBlanks)
    {
        for (size_t i = 1; i < counted.times.size(); ++i)
            ASSERT_GE (counted.times[i] - counted.times[i - 1], 1.0 / 60.0 - 0.0021) << i;
    }

    {
        const NoBlanks noBlanks;
        runFor (300);
        EXPECT_TRUE (source.isRunningFromTimer());

        // Frames keep coming from the timer, on the same clock as the blanks gave.
        const auto from = corvane::FrameSource::now();
        runFor (500);
        EXPECT_GT (counted.since (from), 10);
        EXPECT_NEAR (counted.times.back(), corvane::FrameSource::now(), 0.1);
        EXPECT_TRUE (std::is_sorted (counted.times.begin(), counted.times.end()));

        // A hidden component gets none.
        window.setVisible (false);
        runFor (200);
        const auto hidden = corvane::FrameSource::now();
        runFor (300);
        EXPECT_EQ (counted.since (hidden), 0);
        window.setVisible (true);
        runFor (300);
        EXPECT_TRUE (source.isRunningFromTimer());
    }

    // Blanks again: the source goes back to them, where the display gives any.
    runFor (300);
    EXPECT_EQ (source.isRunningFromTimer(), ! displayBlanks);
    const auto from = corvane::FrameSource::now();
    runFor (300);
    EXPECT_GT (counted.since (from), 5);

    window.removeFromDesktop();
}
