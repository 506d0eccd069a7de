/*
 * Renders test signals through a processor block by block and checks what the wrapper around the
 * effect does with bypass, delta, match, resets, gaps and metering. A callback gets each block's
 * start before that block is processed, so parameter changes, clock advances and resets land
 * exactly on block boundaries. Most tests use a probe whose effect is a plain gain, 0.5 unless a
 * test sets another, which makes expected samples simple multiples of the input. Tests that need
 * real filters, or an effect that is exactly neutral at its defaults, use the width processor
 * instead. Time-dependent behaviour follows a probe clock that the callback moves, not the real
 * one.
 */
#include "FrameProbe.h"
#include "support/SignalFixture.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // The ramp lengths below and the block times in the tests are worked out from this rate, so
    // they have to change together with it.
    constexpr double rate = 48000.0;
    constexpr int wetRamp = 1440;   // 30 ms at 48 kHz
    constexpr int deltaRamp = 960;  // 20 ms
    constexpr int declickRamp = 336; // 7 ms

    // Fixes the rate for the whole suite, because the ramp constants are sample counts that hold
    // only at 48 kHz.
    void prepare (juce::AudioProcessor& processor, int blockSize = 512)
    {
        processor.prepareToPlay (rate, blockSize);
    }
}

TEST (ProcessorFrame, bypassReachesDryIn30msAndThenStopsCallingTheEffect)
{
    probe::Product product;
    prepare (product, 64);
    const auto input = fixture::programme (2, 6400, rate);
    constexpr int bypassAt = 640;
    // Keyed by block start and filled before that block runs, so an entry counts the blocks
    // processed earlier, not the block itself.
    std::map<int, int> processedBefore;

    const auto output = fixture::render (product, input, 64, [&] (int start)
    {
        processedBefore[start] = product.processedBlocks;
        if (start == bypassAt)
            fixture::setParameter (product, "bypass", 1.0f);
    });

    // 640 + 1440 - 1 = 2079: the first faded sample already takes one step, so the fade reaches
    // pure dry one sample before a full ramp length has passed.
    const auto rampEnd = bypassAt + wetRamp - 1; // the ramp's last step reaches 0

    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto dry = input.getSample (ch, i);

            if (i < bypassAt)
            {
                // Halving a float is exact, so equality can be asked for here: before the switch
                // no trace of dry may be mixed in.
                ASSERT_EQ (output.getSample (ch, i), dry * 0.5f) << i;
            }
            else if (i >= rampEnd)
            {
                ASSERT_EQ (output.getSample (ch, i), dry) << i;
            }
        }

    // Halfway through the fade the output is halfway between processed and dry.
    const auto half = bypassAt + wetRamp / 2 - 1;
    // At sample 1359 the ramp has taken 720 of its 1440 steps, so the mix is 0.5 * 0.5 + 0.5 * 1 =
    // 0.75 of the input.
    EXPECT_NEAR (output.getSample (0, half), 0.75f * input.getSample (0, half), 1.0e-5f);

    // The block holding the ramp's end is the last one processed.
    const auto lastProcessedBlock = (rampEnd / 64) * 64;
    // Sample 2079 lies in the block starting at 2048. The count must rise by one across that block
    // and then stay put until the end of the render.
    EXPECT_EQ (processedBefore[lastProcessedBlock + 64], processedBefore[lastProcessedBlock] + 1);
    EXPECT_EQ (product.processedBlocks, processedBefore[lastProcessedBlock + 64]);
    EXPECT_GT (product.bypassedBlocks, 0);
}

TEST (ProcessorFrame, unbypassResumesTheEffectAtOnceWithSnappedSmoothersAndFadesItIn)
{
    probe::Product product;
    // Set before prepare, so the processor starts out fully bypassed with no fade, and the first
    // four blocks never reach the effect.
    fixture::setParameter (product, "bypass", 1.0f);
    prepare (product, 256);
    const auto input = fixture::programme (2, 4096, rate);
    std::vector<bool> snapped;

    const auto output = fixture::render (product, input, 256, [&] (int start)
    {
        // The callback runs before its block, so at this point the flag still describes the
        // previous one. Skipping start 0 makes snapped[k] belong to block k, and the push after
        // the render adds the last block.
        if (start > 0)
            snapped.push_back (product.snappedLastBlock);
        if (start == 1024)
            fixture::setParameter (product, "bypass", 0.0f);
    });
    snapped.push_back (product.snappedLastBlock);

    // 4096 samples make 16 blocks of 256; the four before sample 1024 are bypassed, which leaves
    // 12.
    EXPECT_EQ (product.processedBlocks, 12);
    EXPECT_TRUE (snapped[4]);   // first block after the bypassed stretch
    EXPECT_FALSE (snapped[5]);
    // The first step of the fade is only 1/1440 wet, so the output differs from dry by about
    // 0.00035 of the sample, well inside the tolerance.
    EXPECT_NEAR (output.getSample (0, 1024), input.getSample (0, 1024), 1.0e-3f);
    EXPECT_EQ (output.getSample (0, 1024 + wetRamp), input.getSample (0, 1024 + wetRamp) * 0.5f);
}

TEST (ProcessorFrame, deltaAtNeutralSettingsIsSilence)
{
    width::WidthProcessor processor;
    prepare (processor);
    const auto input = fixture::programme (2, 9600, rate);

    const auto output = fixture::render (processor, input, 512, [&] (int start)
    {
        if (start == 1024)
            processor.setDeltaEnabled (true);
    });

    // Until delta is switched on, the neutral effect has to pass its input through bit for bit;
    // the exact silence further down depends on that.
    EXPECT_TRUE (fixture::bitIdentical (input, output, 0, 1024));

    for (int i = 1024 + deltaRamp; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (output.getSample (ch, i), 0.0f) << i;
}

TEST (ProcessorFrame, deltaWhileBypassedFadesToSilence)
{
    probe::Product product;
    fixture::setParameter (product, "bypass", 1.0f);
    prepare (product);
    // Switched on after prepare, so delta has to fade in rather than start at its target. That is
    // why the first sample is still audible and silence begins only at sample 960.
    product.setDeltaEnabled (true);
    const auto output = fixture::render (product, fixture::programme (2, 4800, rate), 512);

    EXPECT_NE (output.getSample (0, 0), 0.0f);
    EXPECT_EQ (output.getMagnitude (deltaRamp, 4800 - deltaRamp), 0.0f);
}

namespace
{
    // The results index maps keyed by block start, so times passed here must fall on the 10 ms
    // grid of 480-sample blocks. Off the grid, operator[] would insert a 0 and the check would
    // read that instead of a recorded gain.
    int seconds (double s) { return (int) (s * rate); }

    // Match's gain after t seconds of gliding from `from` towards `to` with its 1.5 s time constant.
    double glideDb (double from, double to, double t)
    {
        // The glide is exponential in linear gain and is converted to decibels only at the end.
        // From 1 towards 0.501, after 1.5 s: 0.501 + 0.499 * 0.368 = 0.685, about -3.3 dB.
        return fixture::decibels (to + (from - to) * std::exp (-t / 1.5));
    }
}

TEST (ProcessorFrame, matchLevelsALouderEffectDownWithItsTimeConstantAndHoldsInSilence)
{
    probe::Product product;
    // 6 dB above unity, so match has to settle on the reciprocal, about 0.501.
    product.gain = std::pow (10.0f, 6.0f / 20.0f);
    product.setMatchEnabled (true);
    prepare (product, 480);

    auto input = fixture::programme (2, seconds (14.0), rate);
    for (int ch = 0; ch < 2; ++ch)
        input.clear (ch, seconds (10.0), seconds (4.0));

    std::map<int, float> gainDb;
    const auto output = fixture::render (product, input, 480, [&] (int start) { gainDb[start] = product.getMatchGainDb(); });

    // The first gain update comes with the fifth 100 ms block, then the gain glides towards -6 dB.
    const auto target = 1.0 / product.gain;
    EXPECT_EQ (gainDb[seconds (0.49)], 0.0f);
    EXPECT_LT (gainDb[seconds (0.51)], 0.0f);
    // The glide starts at 0.5 s, so the elapsed time is always the block time less 0.5: 2.0 s
    // gives 1.5, and 10.0 s gives 9.5.
    EXPECT_NEAR (gainDb[seconds (2.0)], glideDb (1.0, target, 1.5), 0.01);
    EXPECT_NEAR (gainDb[seconds (10.0)], glideDb (1.0, target, 9.5), 0.01);
    EXPECT_NEAR (fixture::decibels (target), -6.0, 0.001);

    // Four seconds of silence: the goal holds, the gain only finishes its glide.
    EXPECT_NEAR (gainDb.rbegin()->second, glideDb (1.0, target, 13.5 - 480 / rate), 0.01);

    // What the user hears: the matched output as loud as the input.
    const auto level = [&] (const fixture::Buffer& b) { return fixture::rms (b.getReadPointer (0, seconds (9.0)), seconds (1.0)); };
    EXPECT_NEAR (fixture::decibels (level (output) / level (input)), 0.0, 0.1);
}

TEST (ProcessorFrame, matchOffGlidesBackToUnity)
{
    probe::Product product;
    product.gain = 0.25f;
    product.setMatchEnabled (true);
    prepare (product, 480);

    std::map<int, float> gainDb;
    fixture::render (product, fixture::programme (2, seconds (26.0), rate), 480, [&] (int start)
    {
        // Recorded before the switch below, so the entry at 6 s is the gain from which the return
        // glide starts.
        gainDb[start] = product.getMatchGainDb();
        if (start == seconds (6.0))
            product.setMatchEnabled (false);
    });

    const auto atSwitch = std::pow (10.0, gainDb[seconds (6.0)] / 20.0);
    // The goal for a gain of 0.25 is 4, and 5.5 s of gliding gives 4 - 3 * 0.026, about 3.92. The
    // check makes sure there is a real distance to glide back.
    EXPECT_GT (atSwitch, 3.0);
    EXPECT_NEAR (gainDb[seconds (7.5)], glideDb (atSwitch, 1.0, 1.5), 0.01);
    // After 20 s a pure exponential would still sit about 5e-6 above 1, so exact equality demands
    // that the gain finally lands on unity.
    EXPECT_EQ (gainDb.rbegin()->second, 0.0f);
}

namespace
{
    struct HostileCase
    {
        const char* name;
        float hostile;
        // The ordinary sample the processor must treat the hostile one as: 0 for NaN and the
        // infinities, the nearer limit of ±1e6 for finite values beyond it.
        float meantAs;
    };

    using HostileInput = testing::TestWithParam<HostileCase>;
}

TEST_P (HostileInput, isProcessedAsItsSanitizedValueAndNeverReachesTheOutput)
{
    const auto& c = GetParam();
    // Each run builds its own processor, so no filter or match state carries over and the two
    // outputs can be compared bit for bit. The settings are far from neutral so that the band
    // split, output gain and match all see the bad samples.
    const auto run = [] (const fixture::Buffer& input)
    {
        width::WidthProcessor processor;
        fixture::setParameter (processor, "lowWidth", 0.0f);
        fixture::setParameter (processor, "highWidth", 180.0f);
        fixture::setParameter (processor, "output", -20.0f);
        processor.setMatchEnabled (true);
        prepare (processor);
        return fixture::render (processor, input, 512);
    };

    auto hostile = fixture::programme (2, 48000, rate);
    auto clean = hostile;

    // The step is odd, so the index alternates between even and odd and the hostile samples fall
    // on both channels in turn: 1000 on the left, 4001 on the right.
    for (int i = 1000; i < hostile.getNumSamples(); i += 3001)
    {
        hostile.setSample (i % 2, i, c.hostile);
        clean.setSample (i % 2, i, c.meantAs);
    }

    const auto output = run (hostile);
    // Equality up to the last sample also shows that a single NaN leaves nothing behind in
    // recursive filters or level measurements.
    EXPECT_TRUE (fixture::bitIdentical (output, run (clean)));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << i;
}

INSTANTIATE_TEST_SUITE_P (Samples, HostileInput,
                          testing::Values (HostileCase { "nan", std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                           HostileCase { "plusInfinity", std::numeric_limits<float>::infinity(), 0.0f },
                                           HostileCase { "minusInfinity", -std::numeric_limits<float>::infinity(), 0.0f },
                                           HostileCase { "plusHuge", 1.0e30f, 1.0e6f },
                                           HostileCase { "minusHuge", -1.0e30f, -1.0e6f }),
                          fixture::CaseName());

namespace
{
    // Band split on a low tone, so clearing the filters on a reset makes a real step.
    fixture::Buffer renderAcrossAReset (juce::uint32 pauseBeforeReset)
    {
        width::WidthProcessor processor;
        fixture::setParameter (processor, "lowWidth", 0.0f);
        fixture::setParameter (processor, "highWidth", 200.0f);
        probe::Clock::attach (processor);
        prepare (processor, 480);

        const auto input = fixture::midSideSine (9600, rate, 70.0, 0.3f, 0.4f);
        return fixture::render (processor, input, 480, [&] (int start)
        {
            // 10 ms is the length of a 480-sample block, so the clock keeps pace with the audio
            // except for the chosen pause. The clock moves before the reset, so the reset sees the
            // full pause.
            probe::Clock::advance (start == 4800 ? pauseBeforeReset : 10);
            if (start == 4800)
                processor.reset();
        });
    }
}

TEST (ProcessorFrame, aResetDuringPlaybackLeavesNoStep)
{
    const auto declicked = renderAcrossAReset (10);
    const auto stepped = renderAcrossAReset (150); // too long after the last block for a declick

    for (int ch = 0; ch < 2; ++ch)
    {
        // The last sample before the reset, where both runs are still the same. The declicked run
        // must continue from this value, while the other jumps away from it.
        const auto before = declicked.getSample (ch, 4799);
        EXPECT_NEAR (declicked.getSample (ch, 4800), before, 1.0e-6f);
        EXPECT_GT (std::abs (stepped.getSample (ch, 4800) - before), 0.05f);
    }

    // The fade is over after 7 ms; from there both runs carry the same signal.
    EXPECT_FALSE (fixture::bitIdentical (declicked, stepped, 4800 + declickRamp - 1));
    // Together with the check above this pins the fade's end: sample 5135 still differs between
    // the runs, and 5136 is the first from which they agree.
    EXPECT_TRUE (fixture::bitIdentical (declicked, stepped, 4800 + declickRamp));
}

TEST (ProcessorFrame, anEmptyBlockChangesNothing)
{
    struct Block
    {
        int size;
        juce::uint32 millisecondsBefore;
        bool resetBefore = false;
    };

    const auto run = [] (const std::vector<Block>& blocks)
    {
        width::WidthProcessor processor;
        fixture::setParameter (processor, "midWidth", 140.0f);
        processor.setMatchEnabled (true);
        probe::Clock::attach (processor);
        prepare (processor);

        std::vector<int> sizes;
        for (const auto& b : blocks)
            sizes.push_back (b.size);

        // Blocks are counted here rather than found by start sample, since an empty block has the
        // same start as the one after it.
        size_t index = 0;
        auto output = fixture::render (processor, fixture::programme (2, 4096, rate), sizes, [&] (int)
        {
            const auto& block = blocks[index++];
            probe::Clock::advance (block.millisecondsBefore);
            if (block.resetBefore)
                processor.reset();
        });

        const auto meter = processor.getOutputMeter().drain (0);
        return std::make_tuple (std::move (output), meter.peak, meter.sampleCount);
    };

    // A 300 ms pause before the fourth block counts as a gap, and a reset waits for the next real block,
    // however many empty blocks come in between.
    const auto [plain, plainPeak, plainCount] = run ({ { 1024, 10 }, { 1024, 10, true }, { 1024, 300 }, { 1024, 10 } });
    // The pauses add up to those of the plain run: 5 + 5 = 10, 200 + 100 = 300, 1 + 9 = 10. If an
    // empty block restarted the gap timing, only 100 ms would be seen where the plain run sees
    // 300.
    const auto [withEmpty, emptyPeak, emptyCount] = run ({ { 1024, 10 }, { 0, 5, true }, { 1024, 5 }, { 0, 200 },
                                                           { 1024, 100 }, { 0, 1 }, { 1024, 9 } });
    EXPECT_TRUE (fixture::bitIdentical (plain, withEmpty));
    EXPECT_EQ (plainPeak, emptyPeak);
    EXPECT_EQ (plainCount, emptyCount);
}

namespace
{
    struct GapCase
    {
        const char* name;
        bool playing;
        // At 48 kHz the 500 ms gap is 24000 samples, so a jump of that size means playback ran on
        // without the processor, while 480000 is a move to another place.
        juce::int64 timelineJump; // samples the host timeline moved during the 500 ms gap
        bool fadesInFromDry;
    };

    using ProcessingGap = testing::TestWithParam<GapCase>;
}

TEST_P (ProcessingGap, resumesFromDryOnlyWhenPlaybackRanOn)
{
    const auto& c = GetParam();
    probe::Product product;
    probe::Timeline timeline;
    timeline.playing = c.playing;
    product.setPlayHead (&timeline);
    probe::Clock::attach (product);
    prepare (product);

    const auto input = fixture::programme (2, 4096, rate);
    const auto output = fixture::render (product, input, 512, [&] (int start)
    {
        probe::Clock::advance (start == 2048 ? 500 : 10);
        // The jump stays added for the later blocks too, so the timeline is broken once, at 2048,
        // and runs on evenly from there.
        timeline.position = start + (start >= 2048 ? c.timelineJump : 0);
        if (! c.playing)
            timeline.position = 0;
    });

    EXPECT_EQ (product.resets, 2); // prepare, then the gap

    // The first sample after the gap tells the cases apart: nearly dry when the effect fades in,
    // exactly half when it resumes at full strength.
    const auto first = output.getSample (0, 2048), dry = input.getSample (0, 2048);

    if (c.fadesInFromDry)
        EXPECT_NEAR (first, dry, std::abs (dry) * 0.001f);
    else
        EXPECT_EQ (first, dry * 0.5f);

    // One ramp length later the effect is fully in, whichever way it resumed.
    EXPECT_EQ (output.getSample (0, 2048 + wetRamp), input.getSample (0, 2048 + wetRamp) * 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Hosts, ProcessingGap,
                          testing::Values (GapCase { "playbackRanOn", true, 24000, true },
                                           GapCase { "timelineJumped", true, 480000, false },
                                           GapCase { "hostStopped", false, 24000, false }),
                          fixture::CaseName());

TEST (ProcessorFrame, matchedBypassForcesMatchAndRestoresTheChoice)
{
    probe::Product product;
    prepare (product);
    auto& bypass = *product.getBypassParameter();

    // The return value is the new state: true on entering matched bypass, false on leaving it.
    // Match was off before, so leaving has to switch it off again.
    EXPECT_TRUE (product.toggleMatchedBypass());
    EXPECT_TRUE (product.isMatchEnabled());
    EXPECT_GE (bypass.getValue(), 0.5f);

    EXPECT_FALSE (product.toggleMatchedBypass());
    EXPECT_FALSE (product.isMatchEnabled());
    EXPECT_LT (bypass.getValue(), 0.5f);

    // A direct Match choice ends the matched bypass, and the next toggle starts a fresh one.
    product.setMatchEnabled (true);
    EXPECT_TRUE (product.toggleMatchedBypass());
    product.setMatchEnabled (false);
    EXPECT_FALSE (product.isMatchedBypassActive());
    // True means a new matched bypass began; had the direct choice not ended the last one, this
    // toggle would have left it and returned false.
    EXPECT_TRUE (product.toggleMatchedBypass());
}

TEST (ProcessorFrame, theMeterSeesTheFinalOutput)
{
    probe::Product product;
    prepare (product);
    fixture::Buffer input (2, 1000);
    input.clear();
    input.setSample (0, 10, 1.0f);
    input.setSample (1, 20, -0.8f);
    // 1000 samples run as blocks of 512 and 488, so the sample counts cover both blocks and the
    // peaks from the first must outlast the second.
    fixture::render (product, input, 512);

    const auto left = product.getOutputMeter().drain (0), right = product.getOutputMeter().drain (1);
    EXPECT_EQ (left.peak, 0.5f);
    // Peaks are absolute values taken after the effect: -0.8 * 0.5 reads as 0.4.
    EXPECT_EQ (right.peak, 0.4f);
    EXPECT_EQ (left.sampleCount, 1000);
    EXPECT_EQ (right.sampleCount, 1000);
}
