#include "ScreenTestSupport.h"

using namespace screen_test;
using corvane::test::leftButton;
using corvane::test::leftWithShift;
using corvane::test::mouseAt;
using Target = width::WidthScreen::ScreenTarget;

namespace
{
    // Counts the change gestures the host sees.
    struct GestureCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
        int begun = 0, ended = 0;
    };

    struct Pointer : ScreenFixture
    {
        Pointer() { processor.addListener (&counter); }
        ~Pointer() override { processor.removeListener (&counter); }

        void move (juce::Point<float> at) { screen.mouseMove (mouseAt (screen, at, {}, at)); }

        void press (juce::Point<float> at, int clicks = 1)
        {
            down = at;
            screen.mouseDown (mouseAt (screen, at, leftButton, at, clicks));
        }

        void dragTo (juce::Point<float> at, bool shift = false)
        {
            screen.mouseDrag (mouseAt (screen, at, shift ? leftWithShift : leftButton, down));
        }

        void release (juce::Point<float> at) { screen.mouseUp (mouseAt (screen, at, {}, down)); }

        void doubleClick (juce::Point<float> at)
        {
            press (at, 2);
            release (at);
            screen.mouseDoubleClick (mouseAt (screen, at, {}, at, 2));
        }

        // Undo steps there are to take; the values are left as they were.
        int undoSteps()
        {
            auto& undo = processor.getUndoManager();
            int steps = 0;

            while (undo.canUndo() && steps < 50)
            {
                undo.undo();
                ++steps;
            }

            for (int i = 0; i < steps; ++i)
                undo.redo();

            return steps;
        }

        GestureCounter counter;
        juce::Point<float> down;
    };

    const juce::String scopeHint = "Vectorscope: up = mono, sideways = wide. Correlation below 0 = phase problems in mono";
    const juce::String crossoverHint = "Crossover: drag the line or its circle sideways, Shift = fine, double-click = default";
    const juce::String midHint = "Mid width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%";

    // Angle of an image pixel seen from the scope's origin, in degrees clockwise from straight up.
    float angleFromUp (juce::Point<float> origin, int x, int y)
    {
        return juce::radiansToDegrees (std::atan2 ((float) x + 0.5f - origin.x, origin.y - ((float) y + 0.5f)));
    }
}

//== Layout and geometry =============================================================================

TEST_F (ScreenFixture, baseLayoutFigures)
{
    using R = juce::Rectangle<float>;
    EXPECT_EQ (screen.getScopePanel(), R (22, 10, 280, 226));
    EXPECT_EQ (screen.getScopeCentre(), juce::Point<float> (162, 216));
    EXPECT_FLOAT_EQ (screen.getScopeRadius(), 124.0f);
    EXPECT_EQ (screen.getBandArea(), R (322, 10, 380, 284));
    EXPECT_FLOAT_EQ (screen.getBaseline(), 272.0f);
    EXPECT_FLOAT_EQ (screen.getFullHeight(), 250.0f);
    EXPECT_EQ (screen.getCorrReadout(), R (236, 232, 60, 22));
    EXPECT_EQ (screen.getCorrBar(), R (26, 258, 272, 20));
    EXPECT_FLOAT_EQ (screen.getSeparatorX(), 311.0f);
    EXPECT_EQ (screen.getScopeImageArea(), juce::Rectangle<int> (36, 90, 252, 128));

    // The axis spans 20 Hz to 20 kHz; the default crossovers sit on their lines.
    EXPECT_FLOAT_EQ (screen.xForFrequency (20.0f), 322.0f);
    EXPECT_NEAR (screen.xForFrequency (20000.0f), 702.0f, 1.0e-3f);
    EXPECT_NEAR (screen.crossoverX (0), 432.8f, 0.05f);
    EXPECT_NEAR (screen.crossoverX (1), 613.5f, 0.05f);
}

TEST_F (ScreenFixture, theHighLineNeverSitsLeftOfTheLowOne)
{
    setPlain ("xover1", 1000.0f);
    setPlain ("xover2", 1000.0f);
    EXPECT_FLOAT_EQ (screen.crossoverX (1), screen.crossoverX (0));
    EXPECT_FLOAT_EQ (screen.getCrossoverHz (0), 1000.0f);
}

TEST_F (ScreenFixture, hitTestOrder)
{
    struct Case { juce::Point<float> at; Target expected; const char* what; };
    const Case cases[] = {
        { { 432.8f, 100 }, { Target::crossover, 0 }, "on the low line" },
        { { 438.0f, 100 }, { Target::crossover, 0 }, "within 6 px wins over the mid band" },
        { { 427.5f, 100 }, { Target::crossover, 0 }, "within 6 px wins over the low band" },
        { { 439.5f, 100 }, { Target::band, 1 }, "beyond 6 px is the mid band" },
        { { 613.5f, 24 }, { Target::crossover, 1 }, "the high line's circle" },
        { { 622.0f, 30 }, { Target::crossover, 1 }, "near the circle" },
        { { 400, 200 }, { Target::band, 0 }, "low band column" },
        { { 700, 100 }, { Target::band, 2 }, "high band column" },
        { { 593.5f, 147 }, { Target::band, 1 }, "mid band handle" },
        { { 500, 276 }, { Target::band, 1 }, "4 px below the baseline" },
        { { 500, 280 }, {}, "below the band area" },
        { { 500, 5 }, {}, "above the band area" },
        { { 160, 150 }, {}, "the scope" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (screen.findTarget (c.at), c.expected) << c.what;
}

//== Dragging =======================================================================================

TEST_F (Pointer, bandDragIsOneGestureAndOneUndoStepWithShiftFineAndClamping)
{
    press ({ 520, 200 });
    EXPECT_EQ (screen.getDrag(), (Target { Target::band, 1 }));

    dragTo ({ 520, 175 }); // 25 px up at 0.8 % a pixel
    EXPECT_NEAR (plain ("midWidth"), 120.0f, 1.0e-3f);

    dragTo ({ 520, 165 }, true); // Shift: 0.12 % a pixel
    EXPECT_NEAR (plain ("midWidth"), 121.2f, 1.0e-3f);

    dragTo ({ 520, 1000 }); // far down: stops at 0 %
    EXPECT_FLOAT_EQ (plain ("midWidth"), 0.0f);
    EXPECT_EQ (width::WidthScreen::bandLabel (screen.getWidthPercent (1)), "MONO");

    dragTo ({ 520, 990 }); // the clamped value is where moving back starts
    EXPECT_NEAR (plain ("midWidth"), 8.0f, 1.0e-3f);

    release ({ 520, 990 });
    EXPECT_EQ (screen.getDrag(), Target {});
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (undoSteps(), 1);

    processor.getUndoManager().undo();
    EXPECT_FLOAT_EQ (plain ("midWidth"), 100.0f);
}

TEST_F (Pointer, crossoverDragStopsAtItsRangeAndTheLineWaitsForThePointerOnTheWayBack)
{
    const auto start = screen.crossoverX (0);
    press ({ start, 100 });
    ASSERT_EQ (screen.getDrag(), (Target { Target::crossover, 0 }));

    dragTo ({ start - 300, 100 });
    EXPECT_FLOAT_EQ (plain ("xover1"), 40.0f);

    // Still left of the 40 Hz position: nothing moves.
    dragTo ({ screen.xForFrequency (40.0f) - 10.0f, 100 });
    EXPECT_FLOAT_EQ (plain ("xover1"), 40.0f);

    dragTo ({ screen.xForFrequency (60.0f), 100 });
    EXPECT_NEAR (plain ("xover1"), 60.0f, 0.01f);

    // Shift: the pointer's 20 px move the line 3 px.
    const auto before = screen.crossoverX (0);
    dragTo ({ screen.xForFrequency (60.0f) + 20.0f, 100 }, true);
    EXPECT_NEAR (screen.crossoverX (0), before + 3.0f, 0.01f);

    release ({ 0, 100 });
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (Pointer, coincidentLinesGrabTheLowCrossoverWhichCanOnlyMoveLeft)
{
    setPlain ("xover1", 1000.0f);
    setPlain ("xover2", 1000.0f);
    const auto x = screen.xForFrequency (1000.0f);

    press ({ x, 150 });
    EXPECT_EQ (screen.getDrag(), (Target { Target::crossover, 0 }));
    dragTo ({ x + 40, 150 });
    EXPECT_FLOAT_EQ (plain ("xover1"), 1000.0f);
    dragTo ({ x - 40, 150 });
    EXPECT_LT (plain ("xover1"), 1000.0f);
    release ({ x - 40, 150 });

    // Apart again, the high line is reachable.
    EXPECT_EQ (screen.findTarget ({ x, 150 }), (Target { Target::crossover, 1 }));
    EXPECT_FLOAT_EQ (plain ("xover2"), 1000.0f);
}

TEST_F (Pointer, doubleClickRestoresTheDefaultAsOneStep)
{
    // Bands are clicked low in their columns; crossovers on their lines once moved.
    struct Case { const char* id; float edited, expected, bandX; };
    const Case cases[] = { { "lowWidth", 30.0f, 100.0f, 380.0f }, { "midWidth", 150.0f, 100.0f, 520.0f },
                           { "highWidth", 200.0f, 100.0f, 660.0f }, { "xover1", 300.0f, 150.0f, 0.0f },
                           { "xover2", 8000.0f, 4000.0f, 0.0f } };

    for (const auto& c : cases)
    {
        editPlain (c.id, c.edited);
        processor.getUndoManager().clearUndoHistory();

        const auto at = c.bandX > 0.0f ? juce::Point<float> (c.bandX, 260.0f) : juce::Point<float> (screen.xForFrequency (c.edited), 60.0f);
        doubleClick (at);
        EXPECT_NEAR (plain (c.id), c.expected, 1.0e-3f) << c.id;
        EXPECT_EQ (undoSteps(), 1) << c.id;
    }

    // A double-click on the scope changes nothing.
    processor.getUndoManager().clearUndoHistory();
    doubleClick ({ 160, 150 });
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (Pointer, destroyingTheScreenMidDragEndsTheGesture)
{
    auto owned = std::make_unique<width::WidthScreen> (processor);
    owned->setSize (820, 476);
    owned->mouseDown (mouseAt (*owned, { 660, 200 }, leftButton, { 660, 200 }));
    owned->mouseDrag (mouseAt (*owned, { 660, 150 }, leftButton, { 660, 200 }));
    EXPECT_NEAR (plain ("highWidth"), 140.0f, 1.0e-3f);

    owned.reset();
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_NEAR (plain ("highWidth"), 140.0f, 1.0e-3f);
}

TEST_F (Pointer, aPressOnNothingStartsNoGesture)
{
    press ({ 160, 150 });
    dragTo ({ 500, 100 });
    release ({ 500, 100 });
    EXPECT_EQ (counter.begun, 0);
    EXPECT_EQ (counter.ended, 0);
    EXPECT_EQ (undoSteps(), 0);
}

//== Hover and hints ================================================================================

TEST_F (Pointer, hintsFollowTheHoveredItemAndTheDraggedOneDuringADrag)
{
    EXPECT_EQ (hint(), scopeHint);
    EXPECT_EQ (screen.getDescription(), scopeHint);

    struct Case { juce::Point<float> at; juce::String expected; };
    const Case cases[] = {
        { { 380, 200 }, "Low width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%" },
        { { 520, 200 }, midHint },
        { { 660, 200 }, "High width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%" },
        { { 613.5f, 24 }, crossoverHint },
        { { 160, 150 }, scopeHint },
    };

    for (const auto& c : cases)
    {
        move (c.at);
        EXPECT_EQ (hint(), c.expected) << c.at.toString();
    }

    // During a drag the dragged band keeps the hint, even over the scope and after the pointer leaves.
    move ({ 520, 200 });
    press ({ 520, 200 });
    dragTo ({ 160, 150 });
    screen.mouseExit (mouseAt (screen, { -5, 150 }, leftButton, down));
    EXPECT_EQ (hint(), midHint);
    EXPECT_EQ (screen.getHover(), (Target { Target::band, 1 }));

    release ({ 160, 150 });
    EXPECT_EQ (hint(), scopeHint);

    move ({ 613.5f, 100 });
    EXPECT_TRUE (screen.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
    move ({ 520, 200 });
    EXPECT_TRUE (screen.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
    move ({ 613.5f, 100 });
    screen.mouseExit (mouseAt (screen, { 900, 100 }, {}, { 900, 100 }));
    EXPECT_EQ (screen.getHover(), Target {});
    EXPECT_EQ (hint(), scopeHint);
}

//== Labels ===========================================================================================

TEST (WidthScreenLabels, bandLabels)
{
    struct Case { float percent; const char* expected; };
    for (const auto& c : { Case { 0.0f, "MONO" }, Case { 0.4f, "MONO" }, Case { 0.6f, "1 %" }, Case { 99.6f, "100 %" },
                           Case { 150.0f, "150 %" }, Case { 200.0f, "200 %" } })
        EXPECT_EQ (width::WidthScreen::bandLabel (c.percent), c.expected) << c.percent;
}

TEST_F (ScreenFixture, theHundredMarkHidesWhileTheHighBandIsWithin22Pixels)
{
    // 1.25 px a percent at the base layout: 22 px are 17.6 %.
    struct Case { float high; bool shown; };
    for (const auto& c : { Case { 100.0f, false }, Case { 110.0f, false }, Case { 117.0f, false }, Case { 118.0f, true },
                           Case { 150.0f, true }, Case { 83.0f, false }, Case { 82.0f, true }, Case { 0.0f, true } })
    {
        setPlain ("highWidth", c.high);
        EXPECT_EQ (screen.showsHundredMark(), c.shown) << c.high;
    }
}

TEST (WidthScreenLabels, correlationReadoutNeverShowsNegativeZero)
{
    struct Case { float value; const char* expected; };
    for (const auto& c : { Case { 1.0f, "+1.00" }, Case { 0.85f, "+0.85" }, Case { 0.004f, "0.00" }, Case { -0.004f, "0.00" },
                           Case { -0.0f, "0.00" }, Case { -0.42f, "\xe2\x88\x92" "0.42" }, Case { -1.0f, "\xe2\x88\x92" "1.00" } })
        EXPECT_EQ (width::WidthScreen::correlationText (c.value), juce::String (juce::CharPointer_UTF8 (c.expected))) << c.value;
}

//== Vectorscope and correlation ======================================================================

TEST_F (ScreenFixture, correlationAndScopeDirectionOfBasicSignals)
{
    struct Case { const char* name; Signal signal; const char* reading; std::vector<float> angles; };
    const Case cases[] = {
        { "mono", mono (0.5f), "+1.00", { 0.0f } },
        { "left only", leftOnly (0.5f), "0.00", { -45.0f } },
        { "right only", sine (0.5f, 440.0, 0.0f, 1.0f), "0.00", { 45.0f } },
        { "anti-phase", antiPhase (0.5f), "\xe2\x88\x92" "1.00", { -90.0f, 90.0f } },
    };

    for (const auto& c : cases)
    {
        width::WidthScreen fresh (processor);
        fresh.setSize (820, 476);
        fresh.drawsOffScreen = true;

        for (int f = 0; f < 60; ++f)
        {
            play (c.signal, frameSamples);
            fresh.frameStep (time += 1.0 / 60.0);
        }

        EXPECT_EQ (fresh.getCorrText(), juce::String (juce::CharPointer_UTF8 (c.reading))) << c.name;

        // Every drawn pixel away from the centre lies along the signal's direction.
        const auto& image = fresh.getScopeImage();
        const auto s = fresh.getScopeImageScale();
        const auto origin = (fresh.getScopeCentre() - fresh.getScopeImageArea().getPosition().toFloat()) * s;
        int drawn = 0, astray = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (image.getPixelAt (x, y).getAlpha() < 8 || origin.getDistanceFrom ({ (float) x, (float) y }) < 30.0f * s)
                    continue;

                ++drawn;
                const auto a = angleFromUp (origin, x, y);
                const auto near = std::any_of (c.angles.begin(), c.angles.end(), [a] (float e) { return std::abs (a - e) < 6.0f; });
                astray += near ? 0 : 1;
            }

        EXPECT_GT (drawn, 20) << c.name;
        EXPECT_EQ (astray, 0) << c.name;
    }
}

TEST_F (ScreenFixture, autoGainSettles)
{
    struct Case { float peak, gain; };
    for (const auto& c : { Case { 0.1f, 6.0f }, Case { 0.01f, 16.0f }, Case { 1.0f, 1.0f } })
    {
        width::WidthScreen fresh (processor);
        fresh.setSize (820, 476);
        fresh.drawsOffScreen = true;

        for (int f = 0; f < 900; ++f) // 15 s
        {
            play (mono (c.peak), frameSamples);
            fresh.frameStep (time += 1.0 / 60.0);
        }

        EXPECT_NEAR (fresh.getScopeGain(), c.gain, 0.02f) << c.peak;

        // The peak reaches e = peak * sqrt 2 * gain of the radius; beyond the radius nothing is drawn.
        const auto reach = juce::jmin (c.peak * juce::MathConstants<float>::sqrt2 * c.gain, 1.0f);
        const auto& image = fresh.getScopeImage();
        const auto s = fresh.getScopeImageScale();
        const auto origin = (fresh.getScopeCentre() - fresh.getScopeImageArea().getPosition().toFloat()) * s;
        int top = image.getHeight();

        for (int y = 0; y < image.getHeight() && top == image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= 8)
                {
                    top = y;
                    break;
                }

        EXPECT_NEAR ((origin.y - (float) top) / s / fresh.getScopeRadius(), reach, 0.03f) << c.peak;
    }
}

TEST_F (ScreenFixture, thePlotDrawsAtMost2400PointsAFrame)
{
    struct Case { int samples, points, plotted; };
    for (const auto& c : { Case { 800, 800, 800 }, Case { 2400, 2400, 2400 }, Case { 2401, 2401, 1201 }, Case { 4799, 4799, 2400 },
                           Case { 40000, 16383, 2341 } }) // an overflowing ring holds 16383
    {
        play (wide (0.3f), c.samples);
        frame();
        EXPECT_EQ (screen.getPointCount(), c.points) << c.samples;
        EXPECT_EQ (screen.getPlottedPoints(), c.plotted) << c.samples;
        EXPECT_LE (screen.getPlottedPoints(), 2400);
    }
}

TEST_F (ScreenFixture, emptyStateAfter90SilentFrames)
{
    // Channels 60 degrees apart: a steady correlation of +0.50.
    const Signal sixtyDegrees = [] (int i)
    {
        const auto t = juce::MathConstants<double>::twoPi * 440.0 * i / rate;
        return std::pair<float, float> { 0.3f * (float) std::sin (t), 0.3f * (float) std::sin (t + juce::MathConstants<double>::pi / 3.0) };
    };

    frames (150, sixtyDegrees);
    EXPECT_EQ (screen.getCorrText(), "+0.50");
    EXPECT_FLOAT_EQ (screen.getEmptyGlide().target, 0.0f);
    const auto reading = screen.getCorrText();

    silentFrames (89);
    EXPECT_EQ (screen.getSilentFrames(), 89);
    EXPECT_FLOAT_EQ (screen.getEmptyGlide().target, 0.0f);

    // The trail has faded to nothing well before the text comes.
    const auto& image = screen.getScopeImage();
    EXPECT_EQ (corvane::test::coveredPixels (image, image.getBounds(), 1), 0);

    silentFrames (1);
    EXPECT_FLOAT_EQ (screen.getEmptyGlide().target, 1.0f);
    silentFrames (60); // about 260 ms a step of 1/e
    EXPECT_GT (screen.getEmptyGlide().current, 0.95f);
    EXPECT_EQ (screen.getCorrText(), reading); // the meter holds its last reading

    // Points end it at once.
    frames (1, wide (0.3f));
    EXPECT_EQ (screen.getSilentFrames(), 0);
    EXPECT_FLOAT_EQ (screen.getEmptyGlide().target, 0.0f);

    // Processed digital silence delivers points: no text, nothing drawn.
    frames (60, [] (int) { return std::pair<float, float> {}; });
    EXPECT_LT (screen.getEmptyGlide().current, 0.05f);
    EXPECT_EQ (corvane::test::coveredPixels (image, image.getBounds(), 1), 0);
}

TEST_F (ScreenFixture, aNewScreenFadesTheEmptyTextInUnlessPointsArriveAtOnce)
{
    silentFrames (1);
    EXPECT_FLOAT_EQ (screen.getEmptyGlide().target, 1.0f);
    EXPECT_GT (screen.getEmptyGlide().current, 0.0f);

    width::WidthScreen other (processor);
    other.drawsOffScreen = true;
    play (wide (0.3f), frameSamples);
    other.frameStep (1.0);
    EXPECT_FLOAT_EQ (other.getEmptyGlide().current, 0.0f);
}

TEST_F (ScreenFixture, theBandHintShowsOnlyWhileAllWidthsReadAsHundred)
{
    silentFrames (60);
    EXPECT_GT (screen.getNeutralGlide().current, 0.95f);

    setPlain ("lowWidth", 100.4f); // still reads 100
    silentFrames (1);
    EXPECT_FLOAT_EQ (screen.getNeutralGlide().target, 1.0f);

    setPlain ("lowWidth", 101.0f);
    silentFrames (60);
    EXPECT_FLOAT_EQ (screen.getNeutralGlide().target, 0.0f);
    EXPECT_LT (screen.getNeutralGlide().current, 0.05f);
}

TEST_F (ScreenFixture, aHiddenScreenStillDrainsTheRingButDrawsNothing)
{
    screen.drawsOffScreen = false; // not on any desktop
    frames (10, wide (0.3f));
    EXPECT_EQ (screen.getPointCount(), frameSamples);
    EXPECT_TRUE (screen.getScopeImage().isNull());
    EXPECT_TRUE (screen.getCorrText().isEmpty());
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

TEST_F (ScreenFixture, aFinishChangeKeepsTheTrailAndAScaleChangeClearsIt)
{
    auto finish = mirel::Finish::purple;
    screen.getFinish = [&finish] { return finish; };
    corvane::test::paintToImage (screen, 2.0f);
    frames (10, wide (0.3f));
    const auto trail = screen.getScopeImage();

    finish = mirel::Finish::black;
    corvane::test::paintToImage (screen, 2.0f);
    silentFrames (1);
    EXPECT_TRUE (screen.getScopeImage() == trail);

    corvane::test::paintToImage (screen, 3.0f);
    silentFrames (1);
    EXPECT_FALSE (screen.getScopeImage() == trail);
    EXPECT_EQ (screen.getScopeImage().getWidth(), 3 * 252);
}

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
    const auto scope = screen.getScopeImageArea() * 2;
    const auto sideways = corvane::test::horizontalExtent (image.getClippedImage (scope), [] (juce::Colour c) { return c.getBrightness() > 0.35f; });
    EXPECT_GT (sideways.getLength(), 2 * 120);
}

//== Measured spread ==================================================================================

namespace
{
    // Per band a tone in the mid and an unrelated one a fifth as loud in the side: 20 % spread in every band.
    screen_test::Signal fifthAsWideInEveryBand()
    {
        return [] (int i)
        {
            const auto t = juce::MathConstants<double>::twoPi * i / screen_test::rate;
            const auto m = 0.25 * (std::sin (60.0 * t) + std::sin (900.0 * t) + std::sin (9000.0 * t));
            const auto s = 0.05 * (std::sin (71.0 * t + 1.0) + std::sin (1130.0 * t + 2.0) + std::sin (10500.0 * t + 0.5));
            return std::pair<float, float> { (float) (m + s), (float) (m - s) };
        };
    }
}

TEST_F (ScreenFixture, eachBandShowsItsMeasuredOutputBesideTheInputAndFadesInSilence)
{
    setPlain ("lowWidth", 0.0f);
    setPlain ("highWidth", 200.0f);
    frames (90, fifthAsWideInEveryBand());

    struct Expected { int band; float in, out; };
    for (const auto& e : { Expected { 0, 20.0f, 0.0f }, Expected { 1, 20.0f, 20.0f }, Expected { 2, 20.0f, 40.0f } })
    {
        EXPECT_NEAR (screen.getInputSpread (e.band).spread, e.in, 2.0f) << e.band;
        EXPECT_NEAR (screen.getOutputSpread (e.band).spread, e.out, 2.0f) << e.band;
        EXPECT_GT (screen.getSpreadPresence (e.band), 0.95f) << e.band;
    }

    // The high band's marker is painted at 40 % of the band scale, its input ghost at 20 %.
    // The markers' ink is the one tinted thing on the band side: blue well above red.
    const auto markerInk = [] (juce::Colour c) { return (int) c.getBlue() - (int) c.getRed() > 20; };
    const auto marker = screen.spreadMarkerArea (2);
    const auto rowsWithInk = [&] (const juce::Image& image)
    {
        std::vector<float> rows;
        const auto x = juce::roundToInt (2.0f * marker.getCentreX());

        for (int y = 0; y < image.getHeight(); ++y)
            if (markerInk (image.getPixelAt (x, y)))
                rows.push_back ((float) y / 2.0f);

        return rows;
    };

    const auto rows = rowsWithInk (corvane::test::paintToImage (screen, 2.0f));
    ASSERT_FALSE (rows.empty());
    EXPECT_NEAR (rows.front(), screen.spreadY (40.0f) - 1.25f, 1.0f);
    EXPECT_NEAR (rows.back(), screen.spreadY (20.0f), 1.0f);

    // Hovering the marker names both readings; pressing it works the band.
    const auto at = marker.getCentre();
    screen.mouseMove (corvane::test::mouseAt (screen, at, {}, at));
    EXPECT_EQ (screen.getHover(), (width::WidthScreen::ScreenTarget { width::WidthScreen::ScreenTarget::spread, 2 }));
    EXPECT_TRUE (hint().startsWith ("High spread, measured")) << hint();
    EXPECT_EQ (width::WidthScreen::spreadTag (screen.getInputSpread (2), screen.getOutputSpread (2)),
               juce::String (juce::CharPointer_UTF8 ("IN 20 %  \xe2\x86\x92  OUT 40 %")));
    screen.mouseDown (corvane::test::mouseAt (screen, at, corvane::test::leftButton, at));
    EXPECT_EQ (screen.getDrag(), (width::WidthScreen::ScreenTarget { width::WidthScreen::ScreenTarget::band, 2 }));
    screen.mouseUp (corvane::test::mouseAt (screen, at, {}, at));

    // Processed digital silence: the markers fade out (half a second, then the fade) and nothing of them is drawn.
    frames (180, [] (int) { return std::pair<float, float> {}; });
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ (screen.getSpreadPresence (band), 0.0f) << band;

    EXPECT_TRUE (rowsWithInk (corvane::test::paintToImage (screen, 2.0f)).empty());
}

TEST_F (ScreenFixture, theAudioThreadCopiesBlocksForTheAnalysisOnlyWhileAScreenShowsIt)
{
    frames (2, wide (0.3f));
    EXPECT_TRUE (processor.analysisFeed.isWanted());
    EXPECT_EQ (screen.getAnalysedFrames(), frameSamples);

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

//== Hardening ========================================================================================

TEST_F (ScreenFixture, nonFinitePointsNeitherDrawNorPoisonTheMeter)
{
    frames (150, antiPhase (0.3f));
    ASSERT_EQ (screen.getCorrText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1.00")));

    // The bypassed hook pushes its buffer as it is: straight into the ring, past the frame's sanitizing.
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> junk[] = { { nan, nan }, { inf, -inf }, { nan, 0.2f }, { -inf, 0.5f }, { 0.5f, nan } };

    for (int f = 0; f < 10; ++f)
    {
        juce::AudioBuffer<float> block (2, frameSamples);
        for (int i = 0; i < frameSamples; ++i)
        {
            block.setSample (0, i, junk[(size_t) i % std::size (junk)].first);
            block.setSample (1, i, junk[(size_t) i % std::size (junk)].second);
        }
        processor.processEffectBypassed (block);
        frame();
    }

    EXPECT_EQ (screen.getPointCount(), frameSamples);
    EXPECT_TRUE (std::isfinite (screen.getScopeGain()));
    EXPECT_TRUE (std::isfinite (screen.getCorrGlide().current));
    corvane::test::paintToImage (screen, 2.0f);

    // Poisoned sums would hold the old reading for good; clean ones follow the next signal.
    frames (150, mono (0.3f));
    EXPECT_EQ (screen.getCorrText(), "+1.00");
}

TEST_F (ScreenFixture, hugePointsAreNotDrawnAndDropTheGainToOne)
{
    silentFrames (1);
    frames (20, mono (0.05f)); // a quiet signal: the gain rises
    ASSERT_GT (screen.getScopeGain(), 1.5f);

    // The frame limits runaway input to a million; the screen still sees enormous points.
    const auto inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> junk[] = { { inf, -inf }, { 3.0e38f, 3.0e38f }, { -3.0e38f, 1.0f }, { 2.0e6f, -2.0e6f } };
    frames (120, [&] (int i) { return junk[(size_t) i % std::size (junk)]; }); // falls with 0.25 s

    EXPECT_NEAR (screen.getScopeGain(), 1.0f, 0.005f);
    EXPECT_TRUE (std::isfinite (screen.getCorrGlide().current));
    const auto& image = screen.getScopeImage();
    EXPECT_EQ (corvane::test::coveredPixels (image, image.getBounds(), 1), 0);
    corvane::test::paintToImage (screen, 2.0f);
}

TEST_F (ScreenFixture, sampleRateChangesWhileOpen)
{
    frames (30, wide (0.3f));

    // The leaky sums forget in about 0.3 s: two and a half seconds leave nothing of the signal before.
    processor.prepareToPlay (96000.0, 1024);
    frames (150, antiPhase (0.3f));
    EXPECT_EQ (screen.getCorrText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1.00")));

    processor.prepareToPlay (44100.0, 64);
    for (int f = 0; f < 150; ++f)
    {
        play (mono (0.3f), 735, 64);
        frame();
    }
    EXPECT_EQ (screen.getCorrText(), "+1.00");
}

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
            screen.paint (g);
        }

        const auto& background = screen.getBackgroundImage();
        EXPECT_LE ((juce::int64) background.getWidth() * background.getHeight(), (juce::int64) width::WidthScreen::maximumBackgroundPixels) << size.toString();
        EXPECT_LE ((juce::int64) screen.getScopeImage().getWidth() * screen.getScopeImage().getHeight(), 4 * 252 * 4 * 128);

        for (const auto at : { juce::Point<float> (500, 100), juce::Point<float> (0, 0), size.toFloat() / 2.0f })
        {
            move (at);
            press (at);
            dragTo (at + juce::Point<float> (-400, -300));
            dragTo (at + juce::Point<float> (900, 700), true);
            release (at);
            doubleClick (at);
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

    for (int i = 0; i < 40 && screen.getCorrText().isEmpty(); ++i)
    {
        play (antiPhase (0.3f), frameSamples);
        corvane::test::runMessageLoop (20);
    }

    // The needle glides from +1 to -1 in well under a second.
    for (auto until = juce::Time::getMillisecondCounter() + 1500; juce::Time::getMillisecondCounter() < until;)
    {
        play (antiPhase (0.3f), frameSamples);
        corvane::test::runMessageLoop (15);
    }

    EXPECT_TRUE (screen.isShowing());
    EXPECT_EQ (screen.getCorrText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1.00")));
    EXPECT_TRUE (screen.getScopeImage().isValid());
    EXPECT_GE (screen.getRenderScale(), 2.0f); // painted by its window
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
