// The scope view: the vectorscope and its trail, the correlation meter and readout, and the empty state.
#include "ScreenTestSupport.h"

#include "width/editor/ScreenDrawing.h"

using namespace screen_test;

namespace
{
    // Angle of an image pixel seen from the scope's origin, in degrees clockwise from straight up.
    float angleFromUp (juce::Point<float> origin, int x, int y)
    {
        // Half a pixel is added so the angle is measured from the pixel's centre. The arguments go
        // in as x then y, with y flipped because image rows count downwards: straight above the
        // origin gives 0, level with it on the right 90, on the left -90.
        return juce::radiansToDegrees (std::atan2 ((float) x + 0.5f - origin.x, origin.y - ((float) y + 0.5f)));
    }
}

//== Layout ===========================================================================================

TEST_F (ScreenFixture, scopeLayoutFigures)
{
    using R = juce::Rectangle<float>;
    EXPECT_EQ (scope.getScopePanel(), R (22, 10, 280, 226));
    EXPECT_EQ (scope.getScopeCentre(), juce::Point<float> (162, 216));
    EXPECT_FLOAT_EQ (scope.getScopeRadius(), 124.0f);
    EXPECT_EQ (scope.getCorrReadout(), R (236, 232, 60, 22));
    EXPECT_EQ (scope.getCorrBar(), R (26, 258, 272, 20));
    // The image reaches 2 units past the radius of 124 on the left, right and top: 162 - 126 = 36,
    // 216 - 126 = 90, and 2 x 126 = 252 wide. Its height of 128 leaves 2 units below the centre.
    EXPECT_EQ (scope.getScopeImageArea(), juce::Rectangle<int> (36, 90, 252, 128));
}

//== Labels ===========================================================================================

TEST (ScopeViewLabels, correlationReadoutNeverShowsNegativeZero)
{
    struct Case { float value; const char* expected; };
    // Rounded to two decimals, -0.004 would keep its sign and read as minus zero. The expected
    // minus is the three-byte UTF-8 sign, not a hyphen, and its literal is split because a hex
    // escape would otherwise swallow the digit after it.
    for (const auto& c : { Case { 1.0f, "+1.00" }, Case { 0.85f, "+0.85" }, Case { 0.004f, "0.00" }, Case { -0.004f, "0.00" },
                           Case { -0.0f, "0.00" }, Case { -0.42f, "\xe2\x88\x92" "0.42" }, Case { -1.0f, "\xe2\x88\x92" "1.00" } })
        EXPECT_EQ (width::screen::correlationText (c.value), juce::String (juce::CharPointer_UTF8 (c.expected))) << c.value;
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
        // A new screen for each signal, so neither the trail nor the meter's sums of the case
        // before can colour the result.
        width::WidthScreen fresh (processor);
        fresh.setSize (820, 476);
        fresh.drawsOffScreen = true;
        const auto& freshScope = fresh.getScope();

        for (int f = 0; f < 60; ++f)
        {
            play (c.signal, frameSamples);
            // The clock belongs to the fixture and runs on from case to case, so 60 steps are one
            // second for each new screen.
            fresh.frameStep (time += 1.0 / 60.0);
        }

        EXPECT_EQ (freshScope.getCorrText(), juce::String (juce::CharPointer_UTF8 (c.reading))) << c.name;

        // Every drawn pixel away from the centre lies along the signal's direction.
        const auto& image = freshScope.getScopeImage();
        const auto s = freshScope.getScopeImageScale();
        // From the scope's coordinates into image pixels: (162 - 36, 216 - 90) puts the origin at
        // (126, 126), times the image's scale.
        const auto origin = (freshScope.getScopeCentre() - freshScope.getScopeImageArea().getPosition().toFloat()) * s;
        int drawn = 0, astray = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Faint pixels are passed over, and so are those near the centre, where a small
                // offset is a large angle: 3 units off the line at a distance of 30 is already 5.7
                // degrees, just inside the tolerance of 6.
                if (image.getPixelAt (x, y).getAlpha() < 8 || origin.getDistanceFrom ({ (float) x, (float) y }) < 30.0f * s)
                    continue;

                ++drawn;
                const auto a = angleFromUp (origin, x, y);
                const auto near = std::any_of (c.angles.begin(), c.angles.end(), [a] (float e) { return std::abs (a - e) < 6.0f; });
                astray += near ? 0 : 1;
            }

        // Without this an empty image would pass, having no pixel astray.
        EXPECT_GT (drawn, 20) << c.name;
        EXPECT_EQ (astray, 0) << c.name;
    }
}

TEST_F (ScreenFixture, autoGainSettles)
{
    // A peak of 0.1 settles where 0.1 x 1.414 x 6 = 0.85 of the radius. A peak of 0.01 would need
    // a gain of 60 to reach as far but stops at 16, and full scale stays at 1 although it
    // overshoots the radius.
    struct Case { float peak, gain; };
    for (const auto& c : { Case { 0.1f, 6.0f }, Case { 0.01f, 16.0f }, Case { 1.0f, 1.0f } })
    {
        width::WidthScreen fresh (processor);
        fresh.setSize (820, 476);
        fresh.drawsOffScreen = true;
        const auto& freshScope = fresh.getScope();

        for (int f = 0; f < 900; ++f) // 15 s
        {
            play (mono (c.peak), frameSamples);
            fresh.frameStep (time += 1.0 / 60.0);
        }

        EXPECT_NEAR (freshScope.getScopeGain(), c.gain, 0.02f) << c.peak;

        // The peak reaches e = peak * sqrt 2 * gain of the radius; beyond the radius nothing is drawn.
        const auto reach = juce::jmin (c.peak * juce::MathConstants<float>::sqrt2 * c.gain, 1.0f);
        const auto& image = freshScope.getScopeImage();
        const auto s = freshScope.getScopeImageScale();
        const auto origin = (freshScope.getScopeCentre() - freshScope.getScopeImageArea().getPosition().toFloat()) * s;
        // The height stands for "nothing found" and also keeps the row loop going, as the break
        // below leaves only the inner loop. A blank image would put the top below the origin and
        // fail the comparison.
        int top = image.getHeight();

        for (int y = 0; y < image.getHeight() && top == image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= 8)
                {
                    top = y;
                    break;
                }

        // Back from pixels to units, then to a share of the radius. For the peak of 0.1 the
        // topmost pixel lies about 105 units above the origin, and the tolerance is just under 4
        // units.
        EXPECT_NEAR ((origin.y - (float) top) / s / freshScope.getScopeRadius(), reach, 0.03f) << c.peak;
    }
}

TEST_F (ScreenFixture, thePlotDrawsAtMost2400PointsAFrame)
{
    // The plotted counts fit taking every nth point, with n the points divided by 2400, rounded
    // up. 2401 points give n = 2 and 1201 plotted; 16383 give n = 7 and 2341 plotted.
    struct Case { int samples, points, plotted; };
    for (const auto& c : { Case { 800, 800, 800 }, Case { 2400, 2400, 2400 }, Case { 2401, 2401, 1201 }, Case { 4799, 4799, 2400 },
                           Case { 40000, 16383, 2341 } }) // an overflowing ring holds 16383
    {
        // The whole run is played before a single frame is stepped, so its points arrive together
        // in that frame.
        play (wide (0.3f), c.samples);
        frame();
        EXPECT_EQ (scope.getPointCount(), c.points) << c.samples;
        EXPECT_EQ (scope.getPlottedPoints(), c.plotted) << c.samples;
        EXPECT_LE (scope.getPlottedPoints(), 2400);
    }
}

TEST_F (ScreenFixture, emptyStateAfter90SilentFrames)
{
    // Channels 60 degrees apart: a steady correlation of +0.50.
    const Signal sixtyDegrees = [] (int i)
    {
        const auto t = juce::MathConstants<double>::twoPi * 440.0 * i / rate;
        // Two sines of equal level correlate by the cosine of the phase between them, and cos 60
        // degrees is 0.5.
        return std::pair<float, float> { 0.3f * (float) std::sin (t), 0.3f * (float) std::sin (t + juce::MathConstants<double>::pi / 3.0) };
    };

    frames (150, sixtyDegrees);
    EXPECT_EQ (scope.getCorrText(), "+0.50");
    EXPECT_FLOAT_EQ (scope.getEmptyGlide().target, 0.0f);
    const auto reading = scope.getCorrText();

    // One frame short of the limit, so the next silent frame pins down the exact count at which
    // the target flips.
    silentFrames (89);
    EXPECT_EQ (scope.getSilentFrames(), 89);
    EXPECT_FLOAT_EQ (scope.getEmptyGlide().target, 0.0f);

    // The trail has faded to nothing well before the text comes.
    const auto& image = scope.getScopeImage();
    EXPECT_EQ (corvane::test::coveredPixels (image, image.getBounds(), 1), 0);

    silentFrames (1);
    EXPECT_FLOAT_EQ (scope.getEmptyGlide().target, 1.0f);
    silentFrames (60); // about 260 ms a step of 1/e
    // One second at 260 ms a step leaves exp (-3.8), about 0.02, so the glide stands near 0.98.
    EXPECT_GT (scope.getEmptyGlide().current, 0.95f);
    EXPECT_EQ (scope.getCorrText(), reading); // the meter holds its last reading

    // Points end it at once.
    frames (1, wide (0.3f));
    EXPECT_EQ (scope.getSilentFrames(), 0);
    EXPECT_FLOAT_EQ (scope.getEmptyGlide().target, 0.0f);

    // Processed digital silence delivers points: no text, nothing drawn.
    frames (60, [] (int) { return std::pair<float, float> {}; });
    EXPECT_LT (scope.getEmptyGlide().current, 0.05f);
    EXPECT_EQ (corvane::test::coveredPixels (image, image.getBounds(), 1), 0);
}

TEST_F (ScreenFixture, aNewScreenFadesTheEmptyTextInUnlessPointsArriveAtOnce)
{
    // A screen that has had no points yet does not wait out the 90 frames: its first silent frame
    // sets the target.
    silentFrames (1);
    EXPECT_FLOAT_EQ (scope.getEmptyGlide().target, 1.0f);
    EXPECT_GT (scope.getEmptyGlide().current, 0.0f);

    width::WidthScreen other (processor);
    other.drawsOffScreen = true;
    // The points must be waiting before the other screen's first step, or that step would start
    // the fade.
    play (wide (0.3f), frameSamples);
    other.frameStep (1.0);
    EXPECT_FLOAT_EQ (other.getScope().getEmptyGlide().current, 0.0f);
}

//== Painting =========================================================================================

TEST_F (ScreenFixture, aFinishChangeKeepsTheTrailAndAScaleChangeClearsIt)
{
    // The screen's callback holds this variable by reference, so assigning to it is enough to
    // change the finish at the next paint.
    auto finish = mirel::Finish::purple;
    screen.getFinish = [&finish] { return finish; };
    corvane::test::paintToImage (screen, 2.0f);
    frames (10, wide (0.3f));
    const auto trail = scope.getScopeImage();

    finish = mirel::Finish::black;
    corvane::test::paintToImage (screen, 2.0f);
    silentFrames (1);
    // Copying a JUCE image shares its pixels, and == asks whether both refer to the same pixel
    // data. It therefore holds although the silent frame may have faded the trail, and fails once
    // the image is replaced, as after the change of scale below.
    EXPECT_TRUE (scope.getScopeImage() == trail);

    corvane::test::paintToImage (screen, 3.0f);
    silentFrames (1);
    EXPECT_FALSE (scope.getScopeImage() == trail);
    EXPECT_EQ (scope.getScopeImage().getWidth(), 3 * 252);
}

//== Hardening ========================================================================================

TEST_F (ScreenFixture, nonFinitePointsNeitherDrawNorPoisonTheMeter)
{
    // The meter starts from the far end, so the +1.00 expected at the end can only come from sums
    // that still follow the signal.
    frames (150, antiPhase (0.3f));
    ASSERT_EQ (scope.getCorrText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1.00")));

    // The bypassed hook pushes its buffer as it is: straight into the ring, past the frame's sanitizing.
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Opposite infinities are here because their sum is not a number, and the mixed pairs because
    // one good channel must not let the other through.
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

    // Points that are not finite still count as delivered, though they are not drawn.
    EXPECT_EQ (scope.getPointCount(), frameSamples);
    EXPECT_TRUE (std::isfinite (scope.getScopeGain()));
    EXPECT_TRUE (std::isfinite (scope.getCorrGlide().current));
    corvane::test::paintToImage (screen, 2.0f);

    // Poisoned sums would hold the old reading for good; clean ones follow the next signal.
    frames (150, mono (0.3f));
    EXPECT_EQ (scope.getCorrText(), "+1.00");
}

TEST_F (ScreenFixture, hugePointsAreNotDrawnAndDropTheGainToOne)
{
    silentFrames (1);
    frames (20, mono (0.05f)); // a quiet signal: the gain rises
    // Makes sure there is a raised gain to drop; otherwise the check for 1 below could pass
    // without any change.
    ASSERT_GT (scope.getScopeGain(), 1.5f);

    // The frame limits runaway input to a million; the screen still sees enormous points.
    const auto inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> junk[] = { { inf, -inf }, { 3.0e38f, 3.0e38f }, { -3.0e38f, 1.0f }, { 2.0e6f, -2.0e6f } };
    frames (120, [&] (int i) { return junk[(size_t) i % std::size (junk)]; }); // falls with 0.25 s

    // 120 frames are two seconds, eight steps of 0.25 s, which leave exp (-8) or 0.0003 of the
    // excess. Even from a gain of 12 that is under 0.004.
    EXPECT_NEAR (scope.getScopeGain(), 1.0f, 0.005f);
    EXPECT_TRUE (std::isfinite (scope.getCorrGlide().current));
    const auto& image = scope.getScopeImage();
    EXPECT_EQ (corvane::test::coveredPixels (image, image.getBounds(), 1), 0);
    corvane::test::paintToImage (screen, 2.0f);
}

TEST_F (ScreenFixture, sampleRateChangesWhileOpen)
{
    frames (30, wide (0.3f));

    // The leaky sums forget in about 0.3 s: two and a half seconds leave nothing of the signal before.
    processor.prepareToPlay (96000.0, 1024);
    frames (150, antiPhase (0.3f));
    EXPECT_EQ (scope.getCorrText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1.00")));

    processor.prepareToPlay (44100.0, 64);
    for (int f = 0; f < 150; ++f)
    {
        // One frame at 44.1 kHz is 44100 / 60 = 735 samples; 64 matches the block size just
        // prepared.
        play (mono (0.3f), 735, 64);
        frame();
    }
    EXPECT_EQ (scope.getCorrText(), "+1.00");
}
