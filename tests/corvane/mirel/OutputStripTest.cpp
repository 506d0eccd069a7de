/*
 * Drives the output strip without a window or a real clock. Peaks go as sample blocks into a
 * LevelMeterSource, and frameStep then advances the strip to a time the test counts up itself, so
 * fall rates and hold times come out the same on each run. Most checks read the strip's levels,
 * readout text and repaint counter; the last tests also paint it or look for red pixels. A block
 * has to be pushed before the frame that is meant to show it.
 */
#include "corvane/look/LookTestSupport.h"
#include "corvane/mirel/OutputStrip.h"
#include "corvane/processor/LevelMeterSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The strip at its imager size fed straight from a meter source, one display frame at a time.
    struct Meter
    {
        explicit Meter (int channels = 2)
        {
            strip.setSize (76, 440);
            numChannels = channels;
        }

        // One sample in the middle of a silent block carries the peak, so the expected level is
        // simply 20 * log10 (peak).
        void feed (float peak, int samples = 480)
        {
            juce::AudioBuffer<float> block (numChannels, samples);
            block.clear();
            for (int ch = 0; ch < numChannels; ++ch)
                block.setSample (ch, samples / 2, peak);
            source.push (block);
        }

        // Steps at 60 frames a second, so 60 frames are one second. The time carries on between
        // calls, and frames without audio push no block at all.
        void frames (int count, bool withAudio, float peak = 0.5f)
        {
            for (int i = 0; i < count; ++i)
            {
                if (withAudio)
                    feed (peak);
                strip.frameStep (time += 1.0 / 60.0);
            }
        }

        corvane::LevelMeterSource source;
        // Takes a reference to source, so source has to be declared first: it is then built before
        // the strip and destroyed after it.
        mirel::OutputStrip strip { source, {}, "Peak" };
        int numChannels = 2;
        double time = 0.0;
    };
}

TEST (OutputStrip, meterScaleCompressesTheRangeBelowMinus24)
{
    Meter m;
    const auto area = m.strip.getMeterArea();
    // A margin of 4.8 at each end keeps 0 dB and -60 dB off the edges.
    const auto span = area.getHeight() - 9.6f;

    EXPECT_FLOAT_EQ (m.strip.meterY (0.0f), area.getY() + 4.8f);
    EXPECT_FLOAT_EQ (m.strip.meterY (-60.0f), area.getBottom() - 4.8f);
    EXPECT_FLOAT_EQ (m.strip.meterY (-24.0f), area.getY() + 4.8f + 0.62f * span);
    // The top 24 dB take 62 percent of the span and the 36 dB below them the other 38. At -30 dB,
    // 6 of those 36 are used: 0.62 + 6 / 36 * 0.38 = 0.683 of the span.
    EXPECT_NEAR (m.strip.meterY (-30.0f), area.getY() + 4.8f + (0.62f + 6.0f / 36.0f * 0.38f) * span, 1.0e-3f);
    EXPECT_FLOAT_EQ (m.strip.meterY (-200.0f), m.strip.meterY (-60.0f));
    EXPECT_FLOAT_EQ (m.strip.meterY (12.0f), m.strip.meterY (0.0f));
}

TEST (OutputStrip, fullScaleLightsTheLampsAndTheRedReadoutUntilClicked)
{
    Meter m;
    m.frames (1, true, 1.0f);

    EXPECT_EQ (m.strip.readoutText(), "0.0");
    EXPECT_TRUE (m.strip.getChannel (0).clip);
    EXPECT_TRUE (m.strip.getChannel (1).clip);

    // More than three seconds of quieter audio must clear neither the lamp nor the highest peak in
    // the readout; only the reset does.
    m.frames (200, true, 0.1f);
    EXPECT_TRUE (m.strip.getChannel (0).clip);
    EXPECT_EQ (m.strip.readoutText(), "0.0");

    m.strip.resetPeaks();
    EXPECT_FALSE (m.strip.getChannel (0).clip);
    EXPECT_EQ (m.strip.readoutText(), "-");

    m.frames (1, true, 0.1f);
    // The readout uses the Unicode minus sign. The literal is split because a hex escape takes in
    // all hex digits that follow, so "20.0" must not directly follow \x92.
    EXPECT_EQ (m.strip.readoutText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "20.0")));
}

TEST (OutputStrip, barsFallAt15dBPerSecondAndHoldLinesStayForOneAndAHalfSeconds)
{
    Meter m;
    m.frames (1, true, 0.5f);
    const auto peak = m.strip.getChannel (0).level;
    EXPECT_NEAR (peak, 20.0f * std::log10 (0.5f), 1.0e-4f);

    m.frames (60, false);
    EXPECT_NEAR (m.strip.getChannel (0).level, peak - 15.0f, 0.01f);
    EXPECT_FLOAT_EQ (m.strip.getChannel (0).hold, peak);

    // 91 silent frames make 1.517 s, in which the bar falls 22.75 dB. It falls 0.25 dB a frame, so
    // a hold line that dropped a frame earlier is still within 0.3 dB of it.
    m.frames (31, false); // past 1.5 s: the hold line drops to the bar and holds again
    EXPECT_NEAR (m.strip.getChannel (0).hold, m.strip.getChannel (0).level, 0.3f);
    EXPECT_LT (m.strip.getChannel (0).hold, peak - 20.0f);
}

TEST (OutputStrip, monoFeedsBothBars)
{
    Meter m (1);
    m.frames (1, true, 0.25f);
    EXPECT_FLOAT_EQ (m.strip.getChannel (0).level, m.strip.getChannel (1).level);
    // 0.25 is about -12.04 dB, so the second bar shows the real level and not just the same floor
    // as the first.
    EXPECT_GT (m.strip.getChannel (1).level, -13.0f);
}

TEST (OutputStrip, hostilePeaksStayDrawable)
{
    for (const auto peak : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e30f, -5.0f })
    {
        // A new meter for each peak, so a bad value cannot carry over into the next case.
        Meter m;
        m.frames (3, true, peak);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (std::isfinite (m.strip.getChannel (ch).level)) << peak;
            EXPECT_TRUE (std::isfinite (m.strip.getChannel (ch).hold)) << peak;
        }

        EXPECT_TRUE (std::isfinite (m.strip.getMaxPeak()));
        const auto image = corvane::test::paintToImage (m.strip, 2.0f);
        EXPECT_TRUE (image.isValid());
    }
}

TEST (OutputStrip, anIdleMeterAsksForNoRepaint)
{
    Meter m;
    m.frames (30, true, 0.5f);
    const auto whilePlaying = m.strip.getFrameRepaints();
    EXPECT_GT (whilePlaying, 0);

    // Ten seconds at 15 dB per second is far more than the 60 dB of the scale, so the bars have
    // reached the bottom by then.
    m.frames (600, false); // bars fall, holds drop, then nothing changes
    const auto settled = m.strip.getFrameRepaints();
    m.frames (300, false);
    EXPECT_EQ (m.strip.getFrameRepaints(), settled);

    // A steady tone: the bar stands still after its first frame.
    m.frames (5, true, 0.5f);
    // Counted after five frames, so the repaint for the bar's jump up is already included.
    const auto steady = m.strip.getFrameRepaints();
    m.frames (60, true, 0.5f);
    EXPECT_EQ (m.strip.getFrameRepaints(), steady);
}

TEST (OutputStrip, drawsTheRedReadoutAndLitLamps)
{
    corvane::test::ScopedSkin material (corvane::Skin::material);
    Meter m;
    // The limits on green and blue keep white and pale pixels from counting as red.
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 110 && c.getBlue() < 110; };

    const auto quiet = corvane::test::paintToImage (m.strip);
    m.frames (1, true, 1.0f);
    const auto clipped = corvane::test::paintToImage (m.strip);

    const auto lamps = juce::Rectangle<int> (30, 62, 36, 14);
    EXPECT_EQ (corvane::test::countPixels (quiet, lamps, isRed), 0);
    EXPECT_GT (corvane::test::countPixels (clipped, lamps, isRed), 20);
    EXPECT_GT (corvane::test::countPixels (clipped, m.strip.getReadoutArea().toNearestInt(), isRed), 10);
}
