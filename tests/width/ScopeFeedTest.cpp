/*
 * Checks the stream of left/right points that the processor keeps for its scope. The tests render
 * a generated programme, drain the points afterwards and compare them sample for sample with a
 * buffer: the output, or the input when bypassed. Nothing reads while blocks are rendering, so
 * points beyond the feed's room are lost.
 */
#include "support/SignalFixture.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

namespace
{
    std::vector<width::ScopePoint> drain (width::WidthProcessor& processor)
    {
        std::vector<width::ScopePoint> points (width::WidthProcessor::scopeCapacity);
        // readScope returns how many points it wrote, so the vector shrinks to that count and is
        // empty when nothing waits.
        points.resize ((size_t) processor.readScope (points.data(), (int) points.size()));
        return points;
    }

    // The points must be the buffer's samples in order, from its first sample on.
    void expectPointsFollow (const std::vector<width::ScopePoint>& points, const juce::AudioBuffer<float>& buffer)
    {
        const auto right = buffer.getNumChannels() > 1 ? 1 : 0;

        // An empty vector would pass this loop unchecked, so the tests assert the size first.
        for (size_t i = 0; i < points.size(); ++i)
        {
            ASSERT_EQ (points[i].left, buffer.getSample (0, (int) i)) << i;
            ASSERT_EQ (points[i].right, buffer.getSample (right, (int) i)) << i;
        }
    }
}

TEST (ScopeFeed, fillsUpWithoutAReaderAndHandsBackTheFirstPointsInOrder)
{
    width::WidthProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto input = fixture::programme (2, 20000, 48000.0);
    const auto output = fixture::render (processor, input, 500);

    const auto points = drain (processor);
    // 20000 samples in blocks of 500 overrun the feed: 32 whole blocks give 16000 points, the 33rd
    // adds its first 383 and the rest is dropped.
    ASSERT_EQ (points.size(), 16383u);
    expectPointsFollow (points, output);

    EXPECT_TRUE (drain (processor).empty());

    // Once read, room returns and the stream continues from the next block, across the ring's end.
    const auto more = fixture::render (processor, input, 500);
    const auto again = drain (processor);
    ASSERT_EQ (again.size(), 16383u);
    expectPointsFollow (again, more);
}

TEST (ScopeFeed, carriesTheInputWhileBypassed)
{
    width::WidthProcessor processor;
    // Width and gain would both alter the samples if bypass did not hold, so the exact match below
    // would fail.
    fixture::setParameter (processor, "lowWidth", 200.0f);
    fixture::setParameter (processor, "output", -12.0f);
    fixture::setParameter (processor, "bypass", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    processor.setDeltaEnabled (true);

    const auto input = fixture::programme (2, 2048, 48000.0);
    fixture::render (processor, input, 512);
    const auto points = drain (processor);
    ASSERT_EQ (points.size(), 2048u);

    // Delta silences the output, but the scope still sees the bypassed signal: the input.
    expectPointsFollow (points, input);
}

TEST (ScopeFeed, monoLayoutGivesEqualLeftAndRight)
{
    width::WidthProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (48000.0, 512);
    const auto input = fixture::programme (1, 1000, 48000.0);
    const auto output = fixture::render (processor, input, 256);

    const auto points = drain (processor);
    // 1000 samples are three blocks of 256 and 232 more, which must arrive without padding.
    ASSERT_EQ (points.size(), 1000u);
    expectPointsFollow (points, output); // right repeats the single channel
}
