/*
 * Checks the processor's audio by rendering test signals and comparing output with input. Sines
 * measure how the bands shape mid and side, by level after a settling time. A programme signal
 * checks the cases with an exact answer, sample by sample: neutral settings, one width for all
 * bands, full balance and a mono layout. Parameters go in before prepareToPlay except where a
 * change during rendering is itself the subject, because several comparisons begin at sample 0 and
 * would fail during a ramp.
 */
#include "support/SignalFixture.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using Settings = std::vector<std::pair<const char*, float>>;

    // An imager whose parameters are set before prepare, so the first block starts settled.
    struct Imager
    {
        explicit Imager (const Settings& settings, double sampleRate = 48000.0, int blockSize = 512)
        {
            for (const auto& [id, value] : settings)
                fixture::setParameter (processor, id, value);

            processor.prepareToPlay (sampleRate, blockSize);
        }

        width::WidthProcessor processor;
    };

    // Level change in dB of the mid or side part of a sine after one settling second.
    double responseDb (const Settings& settings, double sampleRate, double frequency, bool side)
    {
        Imager imager (settings, sampleRate);
        // At 48 kHz this renders 96000 samples and measures the last 48000. One second holds a
        // whole number of half cycles of every frequency in the table, so no partial cycle skews
        // the RMS.
        const auto length = (int) (2.0 * sampleRate), settle = (int) sampleRate;
        const auto input = fixture::midSideSine (length, sampleRate, frequency, side ? 0.0f : 0.5f, side ? 0.5f : 0.0f);
        const auto output = fixture::render (imager.processor, input, 512);
        // One extractor serves input and output, so both levels refer to the same part.
        const auto part = side ? &fixture::side : &fixture::mid;
        const auto in = part (input, settle, length - settle), out = part (output, settle, length - settle);
        // Being a ratio, this cancels the 0.5 amplitude of the sine: an output at half the input's
        // level reads -6.02 dB.
        return fixture::decibels (fixture::rms (out.data(), (int) out.size()) / fixture::rms (in.data(), (int) in.size()));
    }

    struct ResponseCase
    {
        const char* name;
        Settings settings;
        double sampleRate;
        double frequency;
        bool side;
        double expectedDb;
        double toleranceDb;
    };

    using BandResponse = testing::TestWithParam<ResponseCase>;

    const Settings lowCutAt90 { { "lowWidth", 0.0f }, { "xover1", 90.0f } };
    // With low and high at 0 %, any side signal left in the output comes from the mid band alone.
    const Settings midBandAt1k { { "lowWidth", 0.0f }, { "midWidth", 200.0f }, { "highWidth", 0.0f }, { "xover1", 1000.0f }, { "xover2", 1000.0f } };
    // 12 kHz lies above half of 22050 Hz, so the case using this depends on the processor lowering
    // the crossover itself.
    const Settings highCutAt12k { { "highWidth", 0.0f }, { "xover2", 12000.0f } };
}

TEST_P (BandResponse, levelMatchesTheCrossoverShape)
{
    const auto& c = GetParam();
    EXPECT_NEAR (responseDb (c.settings, c.sampleRate, c.frequency, c.side), c.expectedDb, c.toleranceDb);
}

// The side levels around 90 Hz follow r^4 / (1 + r^4), with r = frequency / crossover. At 90 Hz
// that is 1/2 or -6.02 dB, at 60 Hz 16/97 or -15.65 dB, and at 45 Hz 1/17 or -24.6 dB.
INSTANTIATE_TEST_SUITE_P (
    Crossovers, BandResponse,
    testing::Values (
        // Widths 0/100/100: side content below the low crossover goes, with the fourth-order slope.
        ResponseCase { "sideAtTheCrossover", lowCutAt90, 48000.0, 90.0, true, -6.0, 0.1 },
        ResponseCase { "sideTwoThirdsBelow", lowCutAt90, 48000.0, 60.0, true, -15.7, 0.1 },
        ResponseCase { "sideAnOctaveBelow", lowCutAt90, 48000.0, 45.0, true, -24.6, 0.1 },
        ResponseCase { "sideWellAbove", lowCutAt90, 48000.0, 2000.0, true, 0.0, 0.01 },
        // The mid path only changes phase.
        ResponseCase { "midBelow", lowCutAt90, 48000.0, 45.0, false, 0.0, 0.01 },
        ResponseCase { "midAtTheCrossover", lowCutAt90, 48000.0, 90.0, false, 0.0, 0.01 },
        ResponseCase { "midAtTheHighCrossover", lowCutAt90, 48000.0, 4000.0, false, 0.0, 0.01 },
        ResponseCase { "midNearTheTop", lowCutAt90, 48000.0, 15000.0, false, 0.0, 0.01 },
        // Both crossovers at 1 kHz: the mid band there is a quarter, doubled by its 200 %.
        ResponseCase { "bothCrossoversAt1k", midBandAt1k, 48000.0, 1000.0, true, -6.02, 0.05 },
        // 12 kHz cannot run at 22.05 kHz: the crossover sits at 0.49 fs = 10804.5 Hz instead.
        ResponseCase { "highCrossoverLimitedAt22k", highCutAt12k, 22050.0, 10804.5, true, -6.02, 0.05 }),
    fixture::CaseName());

TEST (WidthProcessor, midAndSideStayPhaseAlignedWhileTheBandsSplit)
{
    // A left-only tone far above the low crossover: with mid and side through the same all-passes,
    // nothing leaks into the right channel.
    Imager imager (lowCutAt90);
    // Equal mid and side add up to a full-scale sine on the left and cancel to silence on the
    // right.
    auto input = fixture::midSideSine (48000, 48000.0, 1000.0, 0.5f, 0.5f);
    const auto output = fixture::render (imager.processor, input, 512);

    const auto left = fixture::rms (output.getReadPointer (0, 24000), 24000);
    const auto right = fixture::rms (output.getReadPointer (1, 24000), 24000);
    EXPECT_NEAR (fixture::decibels (left / fixture::rms (input.getReadPointer (0, 24000), 24000)), 0.0, 0.01);
    // -60 dB is a thousandth of the left level. A phase difference of only 0.002 radians between
    // mid and side would already leave that much on the right.
    EXPECT_LT (fixture::decibels (right / left), -60.0);
}

TEST (WidthProcessor, neutralSettingsAreBitTransparentAfterTheRamps)
{
    // Each control starts away from neutral, so the output can match the input only once all of
    // them have ramped back.
    Imager imager ({ { "lowWidth", 0.0f }, { "midWidth", 50.0f }, { "highWidth", 200.0f },
                     { "balance", 30.0f }, { "mono", 1.0f }, { "output", -6.0f } });
    const auto input = fixture::programme (2, 48000, 48000.0);

    const auto output = fixture::render (imager.processor, input, 256, [&] (int start)
    {
        // 4864 is 19 x 256, the start of a block; a number off that grid would never match and the
        // change would not happen. Widths of 99.8 and 100.3 must still end up neutral.
        if (start == 4864)
            for (auto [id, value] : Settings { { "lowWidth", 100.0f }, { "midWidth", 99.8f }, { "highWidth", 100.3f },
                                               { "balance", 0.0f }, { "mono", 0.0f }, { "output", 0.0f } })
                fixture::setParameter (imager.processor, id, value);
    });

    // Guards the next check: the output has to differ while the ramps run, or a match later would
    // prove nothing.
    EXPECT_FALSE (fixture::bitIdentical (output, input, 4864));
    // 9600 samples are 200 ms, well beyond the 80 ms that the two ramps take together.
    EXPECT_TRUE (fixture::bitIdentical (output, input, 4864 + 9600)); // widths 50 ms, then the blend 30 ms
}

TEST (WidthProcessor, uniformWidthIsAPlainSideScalingWhateverTheCrossovers)
{
    const auto input = fixture::programme (2, 24000, 48000.0);
    Imager narrowSplit ({ { "lowWidth", 150.0f }, { "midWidth", 150.0f }, { "highWidth", 150.0f }, { "xover1", 40.0f }, { "xover2", 12000.0f } });
    Imager wideSplit ({ { "lowWidth", 150.0f }, { "midWidth", 150.0f }, { "highWidth", 150.0f }, { "xover1", 900.0f }, { "xover2", 1000.0f } });

    const auto output = fixture::render (narrowSplit.processor, input, 480);
    // Splits this far apart would give different samples if the signal still went through the
    // crossover filters.
    EXPECT_TRUE (fixture::bitIdentical (output, fixture::render (wideSplit.processor, input, 480)));

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto l = input.getSample (0, i), r = input.getSample (1, i);
        const auto m = (l + r) * 0.5f, s = (l - r) * 0.5f;
        // The comparison is exact, so the order of the arithmetic matters: 1.25 l - 0.25 r is
        // equal on paper but may round differently. For l = 0.8 and r = 0.4, m is 0.6 and s is
        // 0.2, giving 0.9 and 0.3.
        ASSERT_EQ (output.getSample (0, i), m + s * 1.5f) << i;
        ASSERT_EQ (output.getSample (1, i), m - s * 1.5f) << i;
    }
}

namespace
{
    struct BalanceCase
    {
        const char* name;
        float balance;
        int silentChannel;
    };

    using Balance = testing::TestWithParam<BalanceCase>;
}

TEST_P (Balance, fullBalanceSilencesTheOtherSideAndKeepsThisOne)
{
    const auto& c = GetParam();
    Imager imager ({ { "balance", c.balance } });
    const auto input = fixture::programme (2, 4800, 48000.0);
    const auto output = fixture::render (imager.processor, input, 512);
    // Channels are 0 and 1, so this picks the one that is not silenced.
    const auto kept = 1 - c.silentChannel;

    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        // Silence must be exact from the first sample, while the kept channel may differ by
        // rounding but must not be boosted.
        ASSERT_EQ (output.getSample (c.silentChannel, i), 0.0f) << i;
        ASSERT_NEAR (output.getSample (kept, i), input.getSample (kept, i), 1.0e-6f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Extremes, Balance,
                          testing::Values (BalanceCase { "fullLeft", -100.0f, 1 }, BalanceCase { "fullRight", 100.0f, 0 }),
                          fixture::CaseName());

TEST (WidthProcessor, monoLayoutAppliesOnlyTheOutputGain)
{
    width::WidthProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));

    // All but the output gain would change a stereo signal, so any of them acting on mono breaks
    // the match.
    for (auto [id, value] : Settings { { "lowWidth", 0.0f }, { "highWidth", 200.0f }, { "balance", 100.0f }, { "mono", 1.0f }, { "output", 6.0f } })
        fixture::setParameter (processor, id, value);

    processor.prepareToPlay (48000.0, 512);
    const auto input = fixture::programme (1, 4800, 48000.0);
    const auto output = fixture::render (processor, input, 512);
    // Reads the value back instead of using 6.0f, since the stored parameter may differ in its
    // last bits and the check is exact. 6 dB gives 10^0.3, about 1.995.
    const auto gain = std::pow (10.0f, processor.getParameterTree().getRawParameterValue ("output")->load() * 0.05f);

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i) * gain) << i;
}
