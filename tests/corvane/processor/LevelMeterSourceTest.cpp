/*
 * Checks the meter as an accumulator between a pushing and a draining side. A push raises each
 * channel's peak magnitude and adds to its sample count; a drain returns both for one channel and
 * resets them. The last test runs the two sides on separate threads and accounts for every sample.
 */
#include "corvane/processor/LevelMeterSource.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
    // Needs at least one channel, whose length sizes the buffer. The others must have the same
    // length, since a longer one would write past the end and a shorter one leave samples unset.
    juce::AudioBuffer<float> block (std::initializer_list<std::vector<float>> channels)
    {
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels.begin()->size());
        int ch = 0;

        for (const auto& samples : channels)
        {
            for (size_t i = 0; i < samples.size(); ++i)
                buffer.setSample (ch, (int) i, samples[i]);
            ++ch;
        }

        return buffer;
    }
}

TEST (LevelMeterSource, pushRaisesPeaksAndCountsSamplesUntilDrained)
{
    corvane::LevelMeterSource source;
    source.push (block ({ { 0.1f, -0.7f, 0.2f }, { 0.3f, 0.0f, -0.05f } }));
    source.push (block ({ { 0.2f, 0.1f, 0.0f }, { -0.9f, 0.0f, 0.0f } })); // a quieter left block never lowers it

    const auto left = source.drain (0), right = source.drain (1);
    // The left peak stays from the first block, the right one rises from 0.3 to 0.9 with the
    // second; the counts are 3 + 3.
    EXPECT_EQ (left.peak, 0.7f);
    EXPECT_EQ (right.peak, 0.9f);
    EXPECT_EQ (left.sampleCount, 6);
    EXPECT_EQ (right.sampleCount, 6);
    EXPECT_EQ (source.getNumChannels(), 2);

    // Draining leaves zero behind.
    EXPECT_EQ (source.drain (0).peak, 0.0f);
    EXPECT_EQ (source.drain (1).sampleCount, 0);
}

// Blocks long enough for the four-at-a-time scan: the largest magnitude wherever it sits, a NaN
// ignored as std::max ignores it.
TEST (LevelMeterSource, thePeakIsTheLargestMagnitudeAtAnyPosition)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Eleven samples are two groups of four and three left over, so the loop puts the peak in both
    // parts of the scan.
    const std::vector<float> quiet (11, 0.125f);

    for (size_t position = 0; position < quiet.size(); ++position)
    {
        auto samples = quiet;
        samples[position] = -0.75f;
        // The index wraps: a peak at 8 puts the NaN at 13 % 11 = 2. The NaN thus comes before the
        // peak in some rounds and after it in others.
        samples[(position + 5) % samples.size()] = nan;

        corvane::LevelMeterSource source;
        source.push (block ({ samples }));
        EXPECT_EQ (source.drain (0).peak, 0.75f) << position;
    }
}

TEST (LevelMeterSource, monoBlocksFeedOneChannelAndEmptyBlocksNothing)
{
    corvane::LevelMeterSource source;
    source.push (block ({ { 0.5f, -0.25f } }));
    EXPECT_EQ (source.getNumChannels(), 1);

    // Two channels but no samples: this must not change the channel count.
    source.push (juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (source.getNumChannels(), 1);

    const auto mono = source.drain (0);
    EXPECT_EQ (mono.peak, 0.5f);
    EXPECT_EQ (mono.sampleCount, 2);
    EXPECT_EQ (source.drain (1).sampleCount, 0);
}

TEST (LevelMeterSource, concurrentDrainsLoseNoSamplesAndNoPeak)
{
    corvane::LevelMeterSource source;
    constexpr int blocks = 20000, blockSize = 64;
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            // The left peak wanders through the block and tops out at 999 / 1000. The right
            // channel reaches 1.0 in a single block, so losing that one reading would show at the
            // end.
            buffer.setSample (0, b % blockSize, (float) (b % 1000) / 1000.0f);
            buffer.setSample (1, 0, b == blocks / 2 ? 1.0f : 0.25f);
            source.push (buffer);
        }

        done = true;
    });

    long counts[2] {};
    float peaks[2] {};

    // Every drain resets the source, so the totals have to be gathered here: counts by adding,
    // peaks by maximum.
    const auto drainBoth = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto reading = source.drain (ch);
            counts[ch] += reading.sampleCount;
            peaks[ch] = std::max (peaks[ch], reading.peak);
        }
    };

    while (! done)
        drainBoth();

    audio.join();
    // Collects what was pushed after the loop's last drain; without it the counts could fall short
    // of 20000 * 64 = 1280000.
    drainBoth();

    EXPECT_EQ (counts[0], (long) blocks * blockSize);
    EXPECT_EQ (counts[1], (long) blocks * blockSize);
    EXPECT_EQ (peaks[0], 0.999f);
    EXPECT_EQ (peaks[1], 1.0f);
}
