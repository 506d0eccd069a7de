// The band view: the band columns and crossover lines with their dragging, hover and hints, and each band's
// measured spread. Points in the tables are given in the screen's coordinates, as the pictures show them.
#include "ScreenTestSupport.h"

#include "corvane/look/Palette.h"
#include "width/editor/WidthEditor.h"

using namespace screen_test;
using corvane::test::leftButton;
using corvane::test::mouseAt;
using Target = width::BandView::Target;

namespace
{
    const juce::String scopeHint = "Vectorscope: up = mono, sideways = wide. Correlation below 0 = phase problems in mono";
    const juce::String crossoverHint = "Crossover: drag the line or its circle sideways, Shift = fine, double-click = default";
    const juce::String midHint = "Mid width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%";
}

//== Layout and geometry =============================================================================

TEST_F (ScreenFixture, bandLayoutFigures)
{
    EXPECT_FLOAT_EQ (bands.getBaseline(), 272.0f);
    EXPECT_FLOAT_EQ (bands.getFullHeight(), 250.0f);

    // The axis spans 20 Hz to 20 kHz; the default crossovers sit on their lines.
    EXPECT_FLOAT_EQ (onScreen (bands.xForFrequency (20.0f)), 322.0f);
    EXPECT_NEAR (onScreen (bands.xForFrequency (20000.0f)), 702.0f, 1.0e-3f);
    EXPECT_NEAR (onScreen (bands.crossoverX (0)), 432.8f, 0.05f);
    EXPECT_NEAR (onScreen (bands.crossoverX (1)), 613.5f, 0.05f);
}

TEST_F (ScreenFixture, theHighLineNeverSitsLeftOfTheLowOne)
{
    setPlain ("xover1", 1000.0f);
    setPlain ("xover2", 1000.0f);
    EXPECT_FLOAT_EQ (bands.crossoverX (1), bands.crossoverX (0));
    EXPECT_FLOAT_EQ (bands.getCrossoverHz (0), 1000.0f);
}

TEST_F (ScreenFixture, hitTestOrder)
{
    struct Case { juce::Point<float> at; Target expected; const char* what; };
    const Case cases[] = {
        { at (432.8f, 100), { Target::crossover, 0 }, "on the low line" },
        { at (438.0f, 100), { Target::crossover, 0 }, "within 6 px wins over the mid band" },
        { at (427.5f, 100), { Target::crossover, 0 }, "within 6 px wins over the low band" },
        { at (439.5f, 100), { Target::band, 1 }, "beyond 6 px is the mid band" },
        { at (613.5f, 24), { Target::crossover, 1 }, "the high line's circle" },
        { at (622.0f, 30), { Target::crossover, 1 }, "near the circle" },
        { at (400, 200), { Target::band, 0 }, "low band column" },
        { at (700, 100), { Target::band, 2 }, "high band column" },
        { at (593.5f, 147), { Target::band, 1 }, "mid band handle" },
        { at (500, 276), { Target::band, 1 }, "4 px below the baseline" },
        { at (500, 280), {}, "below the band area" },
        { at (500, 5), {}, "above the band area" },
        { at (160, 150), {}, "the scope" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bands.findTarget (c.at), c.expected) << c.what;
}

//== Dragging =======================================================================================

TEST_F (Pointer, bandDragIsOneGestureAndOneUndoStepWithShiftFineAndClamping)
{
    press (at (520, 200));
    EXPECT_EQ (bands.getDrag(), (Target { Target::band, 1 }));

    dragTo (at (520, 175)); // 25 px up at 0.8 % a pixel
    EXPECT_NEAR (plain ("midWidth"), 120.0f, 1.0e-3f);

    dragTo (at (520, 165), true); // Shift: 0.12 % a pixel
    EXPECT_NEAR (plain ("midWidth"), 121.2f, 1.0e-3f);

    dragTo (at (520, 1000)); // far down: stops at 0 %
    EXPECT_FLOAT_EQ (plain ("midWidth"), 0.0f);
    EXPECT_EQ (width::BandView::bandLabel (bands.getWidthPercent (1)), "MONO");

    dragTo (at (520, 990)); // the clamped value is where moving back starts
    EXPECT_NEAR (plain ("midWidth"), 8.0f, 1.0e-3f);

    release (at (520, 990));
    EXPECT_EQ (bands.getDrag(), Target {});
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (undoSteps(), 1);

    processor.getUndoManager().undo();
    EXPECT_FLOAT_EQ (plain ("midWidth"), 100.0f);
}

TEST_F (Pointer, crossoverDragStopsAtItsRangeAndTheLineWaitsForThePointerOnTheWayBack)
{
    const auto start = bands.crossoverX (0);
    press ({ start, 100 });
    ASSERT_EQ (bands.getDrag(), (Target { Target::crossover, 0 }));

    dragTo ({ start - 300, 100 });
    EXPECT_FLOAT_EQ (plain ("xover1"), 40.0f);

    // Still left of the 40 Hz position: nothing moves.
    dragTo ({ bands.xForFrequency (40.0f) - 10.0f, 100 });
    EXPECT_FLOAT_EQ (plain ("xover1"), 40.0f);

    dragTo ({ bands.xForFrequency (60.0f), 100 });
    EXPECT_NEAR (plain ("xover1"), 60.0f, 0.01f);

    // Shift: the pointer's 20 px move the line 3 px.
    const auto before = bands.crossoverX (0);
    dragTo ({ bands.xForFrequency (60.0f) + 20.0f, 100 }, true);
    EXPECT_NEAR (bands.crossoverX (0), before + 3.0f, 0.01f);

    release (at (0, 100));
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (Pointer, coincidentLinesGrabTheLowCrossoverWhichCanOnlyMoveLeft)
{
    setPlain ("xover1", 1000.0f);
    setPlain ("xover2", 1000.0f);
    const auto x = bands.xForFrequency (1000.0f);

    press ({ x, 150 });
    EXPECT_EQ (bands.getDrag(), (Target { Target::crossover, 0 }));
    dragTo ({ x + 40, 150 });
    EXPECT_FLOAT_EQ (plain ("xover1"), 1000.0f);
    dragTo ({ x - 40, 150 });
    EXPECT_LT (plain ("xover1"), 1000.0f);
    release ({ x - 40, 150 });

    // Apart again, the high line is reachable.
    EXPECT_EQ (bands.findTarget ({ x, 150 }), (Target { Target::crossover, 1 }));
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

        const auto on = c.bandX > 0.0f ? at (c.bandX, 260.0f) : juce::Point<float> (bands.xForFrequency (c.edited), 60.0f);
        doubleClick (on);
        EXPECT_NEAR (plain (c.id), c.expected, 1.0e-3f) << c.id;
        EXPECT_EQ (undoSteps(), 1) << c.id;
    }

    // A double-click on the scope changes nothing.
    processor.getUndoManager().clearUndoHistory();
    doubleClick (at (160, 150));
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (Pointer, destroyingTheScreenMidDragEndsTheGesture)
{
    auto owned = std::make_unique<width::WidthScreen> (processor);
    owned->setSize (820, 476);
    auto& ownedBands = owned->getBands();
    const auto from = ownedBands.getLocalPoint (owned.get(), juce::Point<float> (660, 200));
    const auto to = ownedBands.getLocalPoint (owned.get(), juce::Point<float> (660, 150));
    ownedBands.mouseDown (mouseAt (ownedBands, from, leftButton, from));
    ownedBands.mouseDrag (mouseAt (ownedBands, to, leftButton, from));
    EXPECT_NEAR (plain ("highWidth"), 140.0f, 1.0e-3f);

    owned.reset();
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_NEAR (plain ("highWidth"), 140.0f, 1.0e-3f);
}

TEST_F (Pointer, aPressOnNothingStartsNoGesture)
{
    press (at (160, 150));
    dragTo (at (500, 100));
    release (at (500, 100));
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
        { at (380, 200), "Low width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%" },
        { at (520, 200), midHint },
        { at (660, 200), "High width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%" },
        { at (613.5f, 24), crossoverHint },
        { at (160, 150), scopeHint },
    };

    for (const auto& c : cases)
    {
        move (c.at);
        EXPECT_EQ (hint(), c.expected) << c.at.toString();
    }

    // During a drag the dragged band keeps the hint, even over the scope and after the pointer leaves.
    move (at (520, 200));
    press (at (520, 200));
    dragTo (at (160, 150));
    bands.mouseExit (mouseAt (bands, at (-5, 150), leftButton, down));
    EXPECT_EQ (hint(), midHint);
    EXPECT_EQ (bands.getHover(), (Target { Target::band, 1 }));

    release (at (160, 150));
    EXPECT_EQ (hint(), scopeHint);

    move (at (613.5f, 100));
    EXPECT_TRUE (bands.getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
    move (at (520, 200));
    EXPECT_TRUE (bands.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
    move (at (613.5f, 100));
    bands.mouseExit (mouseAt (bands, at (900, 100), {}, at (900, 100)));
    EXPECT_EQ (bands.getHover(), Target {});
    EXPECT_EQ (hint(), scopeHint);
}

//== Labels ===========================================================================================

TEST (BandViewLabels, bandLabels)
{
    struct Case { float percent; const char* expected; };
    for (const auto& c : { Case { 0.0f, "MONO" }, Case { 0.4f, "MONO" }, Case { 0.6f, "1 %" }, Case { 99.6f, "100 %" },
                           Case { 150.0f, "150 %" }, Case { 200.0f, "200 %" } })
        EXPECT_EQ (width::BandView::bandLabel (c.percent), c.expected) << c.percent;
}

TEST_F (ScreenFixture, theHundredMarkHidesWhileTheHighBandIsWithin22Pixels)
{
    // 1.25 px a percent at the base layout: 22 px are 17.6 %.
    struct Case { float high; bool shown; };
    for (const auto& c : { Case { 100.0f, false }, Case { 110.0f, false }, Case { 117.0f, false }, Case { 118.0f, true },
                           Case { 150.0f, true }, Case { 83.0f, false }, Case { 82.0f, true }, Case { 0.0f, true } })
    {
        setPlain ("highWidth", c.high);
        EXPECT_EQ (bands.showsHundredMark(), c.shown) << c.high;
    }
}

TEST_F (ScreenFixture, theBandHintShowsOnlyWhileAllWidthsReadAsHundred)
{
    silentFrames (60);
    EXPECT_GT (bands.getNeutralGlide().current, 0.95f);

    setPlain ("lowWidth", 100.4f); // still reads 100
    silentFrames (1);
    EXPECT_FLOAT_EQ (bands.getNeutralGlide().target, 1.0f);

    setPlain ("lowWidth", 101.0f);
    silentFrames (60);
    EXPECT_FLOAT_EQ (bands.getNeutralGlide().target, 0.0f);
    EXPECT_LT (bands.getNeutralGlide().current, 0.05f);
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
        EXPECT_NEAR (bands.getInputSpread (e.band).spread, e.in, 2.0f) << e.band;
        EXPECT_NEAR (bands.getOutputSpread (e.band).spread, e.out, 2.0f) << e.band;
        EXPECT_GT (bands.getSpreadPresence (e.band), 0.95f) << e.band;
    }

    // The high band's marker is painted at 40 % of the band scale, its input ghost at 20 %.
    // The markers' ink is the one tinted thing on the band side: blue well above red.
    const auto markerInk = [] (juce::Colour c) { return (int) c.getBlue() - (int) c.getRed() > 20; };
    const auto marker = bands.spreadMarkerArea (2);
    const auto rowsWithInk = [&] (const juce::Image& image)
    {
        std::vector<float> rows;
        const auto x = juce::roundToInt (2.0f * onScreen (marker.getCentreX()));

        for (int y = 0; y < image.getHeight(); ++y)
            if (markerInk (image.getPixelAt (x, y)))
                rows.push_back ((float) y / 2.0f);

        return rows;
    };

    const auto rows = rowsWithInk (corvane::test::paintToImage (screen, 2.0f));
    ASSERT_FALSE (rows.empty());
    EXPECT_NEAR (rows.front(), bands.spreadY (40.0f) - 1.25f, 1.0f);
    EXPECT_NEAR (rows.back(), bands.spreadY (20.0f), 1.0f);

    // Hovering the marker names both readings; pressing it works the band.
    const auto on = marker.getCentre();
    bands.mouseMove (mouseAt (bands, on, {}, on));
    EXPECT_EQ (bands.getHover(), (Target { Target::spread, 2 }));
    EXPECT_TRUE (hint().startsWith ("High spread, measured")) << hint();
    // A fifth as loud in the side: a left/right correlation of (1 - 0.2²) / (1 + 0.2²), twice as wide (1 - 0.4²) / (1 + 0.4²).
    EXPECT_NEAR (bands.getInputSpread (2).correlation, 0.923f, 0.02f);
    EXPECT_NEAR (bands.getOutputSpread (2).correlation, 0.724f, 0.02f);
    const auto tag = width::BandView::spreadTag (bands.getInputSpread (2), bands.getOutputSpread (2));
    EXPECT_TRUE (tag.matchesWildcard (juce::CharPointer_UTF8 ("IN 20 % +0.9?  \xe2\x86\x92  OUT 40 % +0.7?"), false)) << tag;
    bands.mouseDown (mouseAt (bands, on, leftButton, on));
    EXPECT_EQ (bands.getDrag(), (Target { Target::band, 2 }));
    bands.mouseUp (mouseAt (bands, on, {}, on));

    // Processed digital silence: the markers fade out (half a second, then the fade) and nothing of them is drawn.
    frames (180, [] (int) { return std::pair<float, float> {}; });
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ (bands.getSpreadPresence (band), 0.0f) << band;

    EXPECT_TRUE (rowsWithInk (corvane::test::paintToImage (screen, 2.0f)).empty());

    // The bands' analysis rested through the silence; with the audio back it reads the same figures within
    // half a second.
    frames (30, fifthAsWideInEveryBand());
    for (const auto& e : { Expected { 0, 20.0f, 0.0f }, Expected { 1, 20.0f, 20.0f }, Expected { 2, 20.0f, 40.0f } })
    {
        EXPECT_NEAR (bands.getInputSpread (e.band).spread, e.in, 2.0f) << e.band;
        EXPECT_NEAR (bands.getOutputSpread (e.band).spread, e.out, 2.0f) << e.band;
        EXPECT_GT (bands.getSpreadPresence (e.band), 0.5f) << e.band;
    }
}

TEST (BandViewLabels, theTagAndItsSpokenFormGiveEachSpreadWithItsCorrelation)
{
    using width::SpreadReading;
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    struct Case { SpreadReading input, output; juce::String tag, spoken; std::optional<double> number; };
    const Case cases[] = {
        { { true, 40.2f, 0.62f }, { true, 74.6f, 0.314f }, utf8 ("IN 40 % +0.62  \xe2\x86\x92  OUT 75 % +0.31"),
          "in 40 %, correlation +0.62, out 75 %, correlation +0.31", 75.0 },
        // Negative correlations: the screen's minus in the tag, a plain one for the voice; never a negative zero.
        { { true, 150.0f, -0.42f }, { true, 200.0f, -0.004f }, utf8 ("IN 150 % \xe2\x88\x92" "0.42  \xe2\x86\x92  OUT 200 % 0.00"),
          "in 150 %, correlation -0.42, out 200 %, correlation 0.00", 200.0 },
        // Only what can be read is named.
        { {}, { true, 0.0f, 1.0f }, "OUT 0 % +1.00", "out 0 %, correlation +1.00", 0.0 },
        { { true, 40.0f, 0.6f }, {}, utf8 ("IN 40 % +0.60  \xe2\x86\x92  OUT --"), "too quiet to read", std::nullopt },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (width::BandView::spreadTag (c.input, c.output), c.tag);
        const auto value = width::BandView::spreadValue (c.input, c.output);
        EXPECT_EQ (value.text, c.spoken);
        EXPECT_EQ (value.number, c.number) << c.spoken;
    }
}

TEST_F (ScreenFixture, theWidestTagStaysInsideTheBandAreaBesideEveryMarker)
{
    const width::SpreadReading widest { true, 200.0f, -1.0f };
    const auto tag = width::BandView::spreadTag (widest, widest);
    const auto area = bands.getBandArea();

    // The default crossovers, and the two moved together mid-axis, where the mid band's tag must turn left.
    for (const auto& [lowCrossover, highCrossover] : { std::pair (150.0f, 4000.0f), std::pair (1000.0f, 1100.0f) })
    {
        setPlain ("xover1", lowCrossover);
        setPlain ("xover2", highCrossover);

        for (int band = 0; band < 3; ++band)
            for (const auto output : { 0.0f, 100.0f, 200.0f })
            {
                const auto box = bands.spreadTagArea (band, output, tag);
                EXPECT_TRUE (area.contains (box)) << band << " at " << output << ": " << box.toString();
                EXPECT_FALSE (box.intersects (bands.spreadMarkerArea (band).withY (bands.spreadY (output) - 6.0f))) << band;
            }
    }
}

//== Solo buttons =====================================================================================

namespace
{
    // The material skin's accent, which a lit solo button is filled with.
    bool accentInk (juce::Colour c)
    {
        const auto accent = corvane::accentColour();
        return std::abs (c.getRed() - accent.getRed()) < 24 && std::abs (c.getGreen() - accent.getGreen()) < 24
            && std::abs (c.getBlue() - accent.getBlue()) < 24;
    }
}

TEST_F (Pointer, aClickOnASoloButtonTogglesItsBandAloneAndLightsItSeveralAtOnce)
{
    const char* const ids[] = { "lowSolo", "midSolo", "highSolo" };

    // Accent pixels on each button in the painted screen, at render scale 2.
    const auto litPixels = [&]
    {
        const auto image = corvane::test::paintToImage (screen, 2.0f);
        std::array<int, 3> lit {};

        for (int band = 0; band < 3; ++band)
        {
            auto& solo = bands.getSoloButton (band);
            const auto area = screen.getLocalArea (&solo, solo.getLocalBounds()) * 2;
            lit[(size_t) band] = corvane::test::countPixels (image, area, accentInk);
        }

        return lit;
    };

    const auto click = [&] (int band)
    {
        auto& solo = bands.getSoloButton (band);
        const auto centre = solo.getLocalBounds().getCentre().toFloat();
        solo.mouseDown (mouseAt (solo, centre, leftButton, centre));
        solo.mouseUp (mouseAt (solo, centre, {}, centre));
    };

    EXPECT_EQ (litPixels(), (std::array<int, 3> {}));

    for (int band = 0; band < 3; ++band)
    {
        SCOPED_TRACE (ids[band]);
        click (band);
        EXPECT_EQ (plain (ids[band]), 1.0f);
        EXPECT_TRUE (bands.getSoloButton (band).isOn());
        EXPECT_EQ (counter.begun, band + 1);
        EXPECT_EQ (counter.ended, band + 1);

        // This one lights; those clicked before stay lit, those after stay dark.
        const auto lit = litPixels();
        for (int other = 0; other < 3; ++other)
            if (other <= band)
                EXPECT_GT (lit[(size_t) other], 40) << other; // most of a 28 x 28 face
            else
                EXPECT_EQ (lit[(size_t) other], 0) << other;
    }

    // Off again, one at a time; monitoring leaves the undo history alone.
    click (1);
    EXPECT_EQ (plain ("midSolo"), 0.0f);
    EXPECT_EQ (plain ("lowSolo"), 1.0f);
    EXPECT_EQ (plain ("highSolo"), 1.0f);
    EXPECT_EQ (litPixels()[1], 0);
    EXPECT_EQ (undoSteps(), 0);

    // A press dragged off the button is no click.
    auto& low = bands.getSoloButton (0);
    low.mouseDown (mouseAt (low, { 7, 7 }, leftButton, { 7, 7 }));
    low.mouseUp (mouseAt (low, { 40, 7 }, {}, { 7, 7 }));
    EXPECT_EQ (plain ("lowSolo"), 1.0f);
}

TEST (BandViewSolo, buttonsStayAboveTheirColumnsClearOfTheHandlesLabelsAndCirclesAtEverySize)
{
    testing_support::SandboxHome home;
    width::WidthProcessor processor;
    std::unique_ptr<width::WidthEditor> editor (dynamic_cast<width::WidthEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    auto& bands = editor->getScreen().getBands();

    const auto setWidths = [&] (float percent)
    {
        for (const auto* id : { "lowWidth", "midWidth", "highWidth" })
        {
            auto& p = *processor.getParameterTree().getParameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (percent));
        }
    };

    struct Size { float scale; juce::Point<int> letterbox; };
    for (const auto size : { Size { 1.0f, {} }, Size { 0.6f, {} }, Size { 1.5f, {} }, Size { 2.0f, {} }, Size { 1.0f, { 1000, 600 } } })
    {
        editor->setScale (size.scale);
        if (! size.letterbox.isOrigin())
            editor->setSize (size.letterbox.x, size.letterbox.y);

        for (const auto percent : { 0.0f, 100.0f, 180.0f, 200.0f })
        {
            setWidths (percent);
            const auto area = bands.getBandArea();

            for (int band = 0; band < 3; ++band)
            {
                SCOPED_TRACE (juce::String (size.scale) + "x, " + juce::String (percent) + " %, band " + juce::String (band));
                auto& solo = bands.getSoloButton (band);
                const auto r = solo.getBounds().toFloat();
                const auto left = band == 0 ? area.getX() : bands.crossoverX (band - 1);
                const auto right = band == 2 ? area.getRight() : bands.crossoverX (band);

                // Inside its column and the view, above the band area's top edge, which no mark crosses.
                EXPECT_GE (r.getX(), left);
                EXPECT_LE (r.getRight(), right);
                EXPECT_GE (r.getY(), 0.0f);
                EXPECT_LT (r.getCentreY(), area.getY() + 1.0f);
                EXPECT_TRUE (solo.isVisible());

                // Clear of the band's label and of the reach of its handle and of both crossover circles.
                EXPECT_FALSE (r.intersects (bands.bandLabelArea (band))) << bands.bandLabelArea (band).toString();
                const auto reach = [&r] (juce::Point<float> centre) { return centre.getDistanceFrom (r.getConstrainedPoint (centre)); };
                EXPECT_GE (reach (bands.handlePosition (band)), 11.0f);
                for (int i = 0; i < 2; ++i)
                    EXPECT_GE (reach ({ bands.crossoverX (i), area.getY() + 14.0f }), 11.0f) << i;

                // On the window it grows and shrinks with the editor, never cut by it.
                const auto inWindow = editor->getLocalArea (&solo, solo.getLocalBounds().toFloat());
                const auto contentScale = editor->getContent().getTransform().mat00;
                EXPECT_NEAR (inWindow.getWidth(), (float) width::SoloButton::diameter * contentScale, 0.01f);
                EXPECT_TRUE (editor->getLocalBounds().toFloat().contains (inWindow));
            }
        }
    }

    processor.editorBeingDeleted (editor.get());
}

TEST_F (ScreenFixture, aHostsModulationShowsWhereTheSoundIsApartFromTheSetBandsAndLines)
{
    silentFrames (120); // the hint settled
    const auto still = corvane::test::paintToImage (bands);
    auto& modulation = processor.getModulation();

    // +40 % on the mid band and +100 Hz on the low line: the set values stay, the view follows the sound.
    modulation.setOffset (parameter ("midWidth").getParameterIndex(), 40.0f);
    modulation.setOffset (parameter ("xover1").getParameterIndex(), 100.0f);
    silentFrames (1);
    EXPECT_FLOAT_EQ (bands.getWidthPercent (1), 100.0f);
    EXPECT_FLOAT_EQ (bands.getModulatedWidthPercent (1), 140.0f);
    EXPECT_FLOAT_EQ (bands.getCrossoverHz (0), 150.0f);
    EXPECT_FLOAT_EQ (bands.getModulatedCrossoverHz (0), 250.0f);
    EXPECT_FLOAT_EQ (plain ("midWidth"), 100.0f);

    const auto marked = corvane::test::paintToImage (bands);
    const auto differs = [&] (const juce::Image& a, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += a.getPixelAt (x, y) != still.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    // A line across the mid band at 140 %, and one down the screen at 250 Hz.
    const auto y140 = juce::roundToInt (bands.getBaseline() - 140.0f / 200.0f * bands.getFullHeight());
    const auto mid = juce::Rectangle<int> (juce::roundToInt (onScreen (0.0f)), y140 - 2, bands.getWidth(), 5);
    EXPECT_GT (differs (marked, mid.withX (0)), 40);
    const auto area = bands.getBandArea();
    const auto x250 = juce::roundToInt (area.getX() + std::log (250.0f / 20.0f) / std::log (1000.0f) * area.getWidth());
    EXPECT_GT (differs (marked, { x250 - 2, (int) area.getY() + 10, 5, 60 }), 20);

    // Gone with the modulation.
    modulation.clear();
    silentFrames (1);
    EXPECT_EQ (differs (corvane::test::paintToImage (bands), bands.getLocalBounds()), 0);
}
