// The screen as a whole: the two views it lays out side by side, the background they stand on, and the frames
// it hands them, shown or hidden.
#include "ScreenTestSupport.h"

using namespace screen_test;

//== Layout ===========================================================================================

TEST_F (ScreenFixture, baseLayoutFigures)
{
    EXPECT_FLOAT_EQ (screen.getSeparatorX(), 311.0f);

    // The scope at the screen's origin, the band view from the separator to the strip, both above the plate.
    EXPECT_EQ (scope.getBounds(), juce::Rectangle<int> (0, 0, 310, 308));
    EXPECT_EQ (bands.getBounds(), juce::Rectangle<int> (310, 0, 404, 308));
    EXPECT_EQ (screen.getLocalArea (&bands, bands.getBandArea()), juce::Rectangle<float> (322, 10, 380, 284));
}

TEST_F (ScreenFixture, aHiddenScreenStillDrainsTheRingButDrawsNothing)
{
    screen.drawsOffScreen = false; // not on any desktop
    frames (10, wide (0.3f));
    EXPECT_EQ (scope.getPointCount(), frameSamples);
    EXPECT_TRUE (scope.getScopeImage().isNull());
    EXPECT_TRUE (scope.getCorrText().isEmpty());
}

TEST_F (ScreenFixture, theAudioThreadCopiesBlocksForTheAnalysisOnlyWhileAScreenShowsIt)
{
    frames (2, wide (0.3f));
    EXPECT_TRUE (processor.analysisFeed.isWanted());
    EXPECT_EQ (bands.getAnalysedFrames(), frameSamples);

    screen.drawsOffScreen = false; // not on any desktop
    frames (2, wide (0.3f));
    EXPECT_FALSE (processor.analysisFeed.isWanted());

    {
        width::WidthScreen closing (processor);
        closing.drawsOffScreen = true;
        closing.frameStep (1.0);
        EXPECT_TRUE (processor.analysisFeed.isWanted());
    }

    EXPECT_FALSE (processor.analysisFeed.isWanted());

    // A screen hidden in its window gets no frames at all: the copies stop all the same.
    screen.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    screen.setVisible (true);
    corvane::test::runMessageLoop (400);
    EXPECT_TRUE (processor.analysisFeed.isWanted());
    screen.setVisible (false);
    corvane::test::runMessageLoop (400);
    EXPECT_FALSE (processor.analysisFeed.isWanted());
    screen.removeFromDesktop();
}

//== Painting =========================================================================================

TEST_F (ScreenFixture, theBackgroundIsRedrawnOnlyWhenSizeScaleOrFinishChange)
{
    auto finish = mirel::Finish::purple;
    screen.getFinish = [&finish] { return finish; };

    const auto paintAt = [&] (float scale) { corvane::test::paintToImage (screen, scale); };

    paintAt (1.0f); // renders at the minimum scale 2
    EXPECT_EQ (screen.getBackgroundRenders(), 1);
    EXPECT_EQ (screen.getBackgroundImage().getWidth(), 1640);
    EXPECT_EQ (screen.getBackgroundImage().getHeight(), 952);

    paintAt (2.0f);
    frames (5, wide (0.3f));
    setPlain ("midWidth", 150.0f);
    paintAt (2.0f);
    EXPECT_EQ (screen.getBackgroundRenders(), 1);

    paintAt (3.0f);
    EXPECT_EQ (screen.getBackgroundRenders(), 2);

    finish = mirel::Finish::black;
    paintAt (3.0f);
    EXPECT_EQ (screen.getBackgroundRenders(), 3);

    screen.setSize (800, 476);
    paintAt (3.0f);
    EXPECT_EQ (screen.getBackgroundRenders(), 4);

    screen.setLayout (300);
    paintAt (3.0f);
    EXPECT_EQ (screen.getBackgroundRenders(), 5);
    paintAt (3.0f);
    EXPECT_EQ (screen.getBackgroundRenders(), 5);
}

// Both views paint in their places on the screen: the bands over the frequency axis, the scope on the left.
TEST_F (ScreenFixture, paintedBandsStandAtTheirWidths)
{
    setPlain ("lowWidth", 50.0f);
    setPlain ("midWidth", 150.0f);
    frames (20, wide (0.3f));

    const auto image = corvane::test::paintToImage (screen, 2.0f);

    // The top edge of each band is the first bright row in the middle of its column.
    const auto topEdge = [&] (float x)
    {
        for (int y = 2 * 30; y < image.getHeight(); ++y)
            if (image.getPixelAt (juce::roundToInt (2.0f * x), y).getBrightness() > 0.9f)
                return (float) y / 2.0f;

        return -1.0f;
    };

    EXPECT_NEAR (topEdge (360.0f), 272.0f - 62.5f, 1.0f);
    EXPECT_NEAR (topEdge (520.0f), 272.0f - 187.5f, 1.0f);
    EXPECT_NEAR (topEdge (660.0f), 272.0f - 125.0f, 1.0f);

    // The wide signal spreads the scope sideways in the painted screen too.
    const auto scopeArea = scope.getScopeImageArea() * 2;
    const auto sideways = corvane::test::horizontalExtent (image.getClippedImage (scopeArea), [] (juce::Colour c) { return c.getBrightness() > 0.35f; });
    EXPECT_GT (sideways.getLength(), 2 * 120);
}

//== Hardening ========================================================================================

TEST_F (Pointer, extremeSizesNeitherCrashNorAllocateHugeImages)
{
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (10000, 10000), juce::Point<int> (820, 476) })
    {
        screen.setSize (size.x, size.y);
        frames (3, wide (0.3f));

        // Paint a corner and the middle of the screen, as a partial repaint would.
        for (const auto origin : { juce::Point<int>(), size / 2 })
        {
            juce::Image target (juce::Image::ARGB, 300, 300, true);
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y).scaled (2.0f));
            screen.paintEntireComponent (g, true);
        }

        const auto& background = screen.getBackgroundImage();
        EXPECT_LE ((juce::int64) background.getWidth() * background.getHeight(), (juce::int64) width::WidthScreen::maximumBackgroundPixels) << size.toString();
        EXPECT_LE ((juce::int64) scope.getScopeImage().getWidth() * scope.getScopeImage().getHeight(), 4 * 252 * 4 * 128);

        for (const auto onScreenAt : { juce::Point<float> (500, 100), juce::Point<float> (0, 0), size.toFloat() / 2.0f })
        {
            const auto p = at (onScreenAt.x, onScreenAt.y);
            move (p);
            press (p);
            dragTo (p + juce::Point<float> (-400, -300));
            dragTo (p + juce::Point<float> (900, 700), true);
            release (p);
            doubleClick (p);
        }

        EXPECT_EQ (counter.begun, counter.ended) << size.toString();
    }

    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));

    // Back at the editor's size the background is full resolution again.
    corvane::test::paintToImage (screen, 2.0f);
    EXPECT_EQ (screen.getBackgroundImage().getWidth(), 1640);
}

//== On screen ========================================================================================

TEST_F (ScreenFixture, runsFromDisplayFramesOnTheDesktopWithoutAnEditor)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "needs a display";

    // No editor around it: no render scale anchor, its own window, its own display-refresh callbacks.
    screen.drawsOffScreen = false;
    screen.addToDesktop (0);
    screen.setVisible (true);

    for (int i = 0; i < 40 && scope.getCorrText().isEmpty(); ++i)
    {
        play (antiPhase (0.3f), frameSamples);
        corvane::test::runMessageLoop (20);
    }

    // The needle glides from +1 to -1 (in well under a second of frames; a loaded machine gives them late).
    const auto minusOne = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1.00"));
    for (auto until = juce::Time::getMillisecondCounter() + 60000; juce::Time::getMillisecondCounter() < until && scope.getCorrText() != minusOne;)
    {
        play (antiPhase (0.3f), frameSamples);
        corvane::test::runMessageLoop (15);
    }

    EXPECT_TRUE (screen.isShowing());
    EXPECT_EQ (scope.getCorrText(), minusOne);
    EXPECT_TRUE (scope.getScopeImage().isValid());
    EXPECT_GE (scope.getRenderScale(), 2.0f); // painted by its window
    EXPECT_EQ (screen.getBackgroundRenders(), 1);

    screen.removeFromDesktop();
}

TEST_F (ScreenFixture, processedSilencePaintsNothingOnceTheTrailHasFaded)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "needs a display";

    struct CountingScreen : width::WidthScreen
    {
        using WidthScreen::WidthScreen;
        void paint (juce::Graphics& g) override { ++paints; WidthScreen::paint (g); }
        int paints = 0;
    };

    CountingScreen counted (processor);
    counted.setSize (820, 476);
    counted.addToDesktop (0);
    counted.setVisible (true);

    const auto run = [&] (const Signal& signal, int milliseconds)
    {
        for (auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < until;)
        {
            play (signal, frameSamples);
            corvane::test::runMessageLoop (15);
        }
    };

    // The scope draws into the window: by blanks, or where none come (Wine) by the frame timer.
    for (int i = 0; i < 40 && counted.paints <= 5; ++i)
        run (wide (0.3f), 100);

    ASSERT_GT (counted.paints, 5) << "the scope never drew";

    // A host that keeps processing digital silence: the trail and the marks fade (over more or less time,
    // as the machine keeps up with the frames), then the screen is still.
    const Signal silence = [] (int) { return std::pair<float, float> {}; };
    int paintsInASecond = -1;

    for (int second = 0; second < 8 && paintsInASecond != 0; ++second)
    {
        counted.paints = 0;
        run (silence, 1000);
        paintsInASecond = counted.paints;
    }

    EXPECT_EQ (paintsInASecond, 0);

    counted.removeFromDesktop();
}

//== Idle ============================================================================================

namespace
{
    // Counts the repaints asked of the screen, by itself or by either view: a view's repaint travels up to
    // the screen, which hears of every one through its cached image before a window would.
    struct RepaintRequests final : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}
        int count = 0;
    };
}

// Stopped or fed digital silence, the screen's fades (the empty text, the trail, the needle, the markers) settle
// in a few seconds; from then on a frame changes nothing, and neither view may ask for a repaint.
TEST_F (ScreenFixture, anIdleScreenAsksForNoRepaintOnceItsFadesHaveSettled)
{
    const Signal silence = [] (int) { return std::pair<float, float> {}; };
    struct Case { const char* name; bool playsFirst; Signal idle; };
    const Case cases[] = {
        { "opened while stopped", false, {} },
        { "stopped after playing", true, {} },
        { "processing silence after playing", true, silence },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        width::WidthScreen fresh (processor);
        fresh.setSize (820, 476);
        fresh.drawsOffScreen = true;
        fresh.setVisible (true);
        corvane::test::paintToImage (fresh, 2.0f); // the render scale a window gives it

        const auto step = [&] (const Signal& signal)
        {
            if (signal)
                play (signal, frameSamples);

            fresh.frameStep (time += 1.0 / 60.0);
        };

        for (int f = 0; c.playsFirst && f < 120; ++f)
            step (wide (0.3f));

        auto* requests = new RepaintRequests(); // the screen owns it
        fresh.setCachedComponentImage (requests);
        requests->count = 0;

        for (int f = 0; f < 600; ++f) // ten seconds
            step (c.idle);

        EXPECT_GT (requests->count, 0) << "the fades never drew";

        requests->count = 0;
        for (int f = 0; f < 300; ++f)
            step (c.idle);

        EXPECT_EQ (requests->count, 0);
        EXPECT_EQ (fresh.getScope().getEmptyGlide().current, c.idle ? 0.0f : 1.0f);

        fresh.setCachedComponentImage (nullptr);
    }
}
