/*
 * Holds the processor's output to exact equality in two ways: against a reference imager, and
 * against itself under other block sizes. In the first, a seeded random generator picks the block
 * sizes and then the parameter moves; the render callback moves the parameters, reads them back
 * and runs the reference over the same block with them. In the second, a fixed scenario with one
 * change of parameters is rendered from different lists of block sizes and compared with blocks of
 * 4096. Both report through firstDifference, where -1 means that no sample differs.
 */
#include "ReferenceImager.h"
#include "support/SignalFixture.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Copies the eight parameters that moveParameters changes. One that is moved there but left
    // out here would change the processor's sound and not the reference's. An id has to name a
    // parameter of the type asked for: the cast to a reference throws std::bad_cast on another
    // type.
    reference::Settings settingsOf (width::WidthProcessor& processor)
    {
        // The values the processor itself reads: its parameter objects, not the tree's mirrors.
        auto& tree = processor.getParameterTree();
        const auto value = [&] (const char* id) { return dynamic_cast<juce::AudioParameterFloat&> (*tree.getParameter (id)).get(); };

        reference::Settings s;
        s.lowWidth = value ("lowWidth");
        s.midWidth = value ("midWidth");
        s.highWidth = value ("highWidth");
        s.xover1 = value ("xover1");
        s.xover2 = value ("xover2");
        s.balance = value ("balance");
        s.output = value ("output");
        s.mono = dynamic_cast<juce::AudioParameterBool&> (*tree.getParameter ("mono")).get();
        return s;
    }

    // Random parameter moves of every kind: crossover sweeps, widths meeting and parting (the blend
    // ramps both ways), balance, Mono Check and gain ramps, and stretches at neutral.
    void moveParameters (width::WidthProcessor& processor, juce::Random& random, double blockSeconds)
    {
        const auto chance = [&] (float p) { return random.nextFloat() < p; };
        // Turns a rate per second into a chance per block, so short and long blocks see about
        // equally many moves per second: 3 events/s with 512 samples at 48 kHz (0.0107 s) gives
        // 0.032 per block.
        const auto every = [&] (double eventsPerSecond) { return random.nextDouble() < eventsPerSecond * blockSeconds; };
        const auto between = [&] (float lo, float hi) { return lo + random.nextFloat() * (hi - lo); };
        // Spreads the draws evenly in pitch and not in Hz: a draw of 0.5 between 40 and 1000 gives
        // 40 * sqrt (25) = 200. Both ends must be above zero.
        const auto logBetween = [&] (float lo, float hi) { return lo * std::pow (hi / lo, random.nextFloat()); };

        if (every (3.0))
            fixture::setParameter (processor, "xover1", logBetween (40.0f, 1000.0f));

        // The two ranges touch at 1000 Hz, so no pair of drawn crossovers swaps order.
        if (every (2.0))
            fixture::setParameter (processor, "xover2", logBetween (1000.0f, 12000.0f));

        if (every (3.0))
        {
            if (chance (0.5f))
            {
                // The random entry is drawn even when another one is picked, so it takes its place
                // in the seeded sequence either way.
                const float widths[] = { 100.0f, 99.7f, 150.0f, 0.0f, between (0.0f, 200.0f) };
                const auto w = widths[random.nextInt (5)];

                for (auto id : { "lowWidth", "midWidth", "highWidth" })
                    fixture::setParameter (processor, id, w);
            }
            else
            {
                for (auto id : { "lowWidth", "midWidth", "highWidth" })
                    fixture::setParameter (processor, id, between (0.0f, 200.0f));
            }
        }

        if (every (2.0))
            fixture::setParameter (processor, "balance", chance (0.3f) ? 0.0f : between (-100.0f, 100.0f));

        if (every (1.5))
            fixture::setParameter (processor, "mono", chance (0.5f) ? 1.0f : 0.0f);

        if (every (2.0))
            fixture::setParameter (processor, "output", chance (0.3f) ? 0.0f : between (-24.0f, 24.0f));

        // Comes last so that the return to neutral overrides whatever was moved above for the same
        // block. The crossovers stay where they are.
        if (every (1.0))
        {
            for (auto id : { "lowWidth", "midWidth", "highWidth" })
                fixture::setParameter (processor, id, 100.0f);

            fixture::setParameter (processor, "balance", 0.0f);
            fixture::setParameter (processor, "mono", 0.0f);
            fixture::setParameter (processor, "output", 0.0f);
        }
    }

    struct ExactnessCase
    {
        const char* name;
        double sampleRate;
        juce::int64 seed;
        int maxBlock;
    };

    using ImagerExactness = testing::TestWithParam<ExactnessCase>;
}

TEST_P (ImagerExactness, matchesTheLiteralAlgorithmBitForBit)
{
    const auto& c = GetParam();
    width::WidthProcessor processor;
    // Shared by the block sizes and the moves, so one more draw anywhere shifts all that follow
    // and gives another scenario for the same seed.
    juce::Random random (c.seed);
    fixture::setParameter (processor, "lowWidth", 40.0f);
    fixture::setParameter (processor, "highWidth", 160.0f);
    processor.prepareToPlay (c.sampleRate, c.maxBlock);

    reference::Imager oracle;
    oracle.prepare (c.sampleRate, settingsOf (processor));

    const auto input = fixture::programme (2, (int) (3.0 * c.sampleRate), c.sampleRate, c.seed);
    auto expected = input;
    bool first = true;
    std::vector<int> sizes;

    // The step reads the size just pushed. Sizes run from 1 to maxBlock and the last is cut to
    // fit, so together they make up the input's length exactly.
    for (int start = 0; start < input.getNumSamples(); start += sizes.back())
        sizes.push_back (std::min (1 + random.nextInt (c.maxBlock), input.getNumSamples() - start));

    int block = 0;
    const auto output = fixture::render (processor, input, sizes, [&] (int start)
    {
        // The first block plays the settings both sides were prepared with. The counter is one
        // ahead after this test, hence the index block - 1 for the current block.
        if (block++ > 0)
            moveParameters (processor, random, sizes[(size_t) block - 1] / c.sampleRate);

        // Works in place on a copy of the input, with settings read after the moves. std::exchange
        // hands over true for the first block and false from then on.
        oracle.process (expected.getWritePointer (0, start), expected.getWritePointer (1, start),
                        sizes[(size_t) block - 1], settingsOf (processor), std::exchange (first, false));
    });

    EXPECT_EQ (fixture::firstDifference (output, expected), -1);
    // At neutral throughout, both outputs could be plain copies of the input and match without
    // testing anything.
    EXPECT_FALSE (fixture::bitIdentical (output, input)) << "the scenario never left neutral";
}

INSTANTIATE_TEST_SUITE_P (Scenarios, ImagerExactness,
                          testing::Values (ExactnessCase { "rate48kBlocksTo512", 48000.0, 1, 512 },
                                           ExactnessCase { "rate44kShortBlocks", 44100.0, 2, 64 },
                                           ExactnessCase { "rate96kLongBlocks", 96000.0, 3, 2048 },
                                           ExactnessCase { "rate22kOddBlocks", 22050.0, 4, 300 }),
                          fixture::CaseName());

//==================================================================================================
namespace
{
    struct SplitCase
    {
        const char* name;
        std::vector<int> blockSizes;
    };

    using BlockSplit = testing::TestWithParam<SplitCase>;

    // The range's end is excluded, so sizes run from 0, an empty block, to 4096, the prepared
    // maximum. At about 2048 on average, 400 of them come to far more than the 43200 samples to
    // fill.
    std::vector<int> randomSizes()
    {
        juce::Random random (77);
        std::vector<int> sizes;

        for (int i = 0; i < 400; ++i)
            sizes.push_back (random.nextInt ({ 0, 4097 }));

        return sizes;
    }

    // Band split, Match and Delta-free output with a settled start; after the first 0.1 s (one block for
    // every split) the widths, balance, Mono Check and gain ramp, all of which step per sample.
    fixture::Buffer renderSplit (const std::vector<int>& blockSizes)
    {
        constexpr double rate = 48000.0;
        width::WidthProcessor processor;
        fixture::setParameter (processor, "lowWidth", 0.0f);
        fixture::setParameter (processor, "midWidth", 80.0f);
        fixture::setParameter (processor, "highWidth", 170.0f);
        fixture::setParameter (processor, "xover1", 120.0f);
        fixture::setParameter (processor, "xover2", 3000.0f);
        fixture::setParameter (processor, "balance", 20.0f);
        fixture::setParameter (processor, "output", -3.0f);
        processor.setMatchEnabled (true);
        processor.prepareToPlay (rate, 4096);

        auto signal = fixture::programme (2, (int) rate, rate, 9);
        const int head = 4800;
        // Refers to signal's own samples, so processBlock writes the head in place. At 4800
        // samples this block is also longer than the 4096 prepared for.
        fixture::Buffer first (signal.getArrayOfWritePointers(), 2, 0, head);
        juce::MidiBuffer midi;
        processor.processBlock (first, midi);

        fixture::setParameter (processor, "lowWidth", 60.0f);
        fixture::setParameter (processor, "highWidth", 130.0f);
        fixture::setParameter (processor, "balance", -40.0f);
        fixture::setParameter (processor, "mono", 1.0f);
        fixture::setParameter (processor, "output", 4.0f);

        fixture::Buffer rest (signal.getArrayOfWritePointers(), 2, head, signal.getNumSamples() - head);
        const auto processed = fixture::render (processor, rest, blockSizes);

        // render returns its result in a buffer of its own, so the rest is copied back behind the
        // head to give one continuous signal.
        for (int ch = 0; ch < 2; ++ch)
            signal.copyFrom (ch, head, processed, ch, 0, processed.getNumSamples());

        return signal;
    }
}

TEST_P (BlockSplit, outputDoesNotDependOnHowTheHostSplitsBlocks)
{
    // Static, so the render that the splits are measured against is made once and shared by the
    // cases.
    static const auto wholeBlocks = renderSplit ({ 4096 });
    const auto output = renderSplit (GetParam().blockSizes);
    EXPECT_EQ (fixture::firstDifference (output, wholeBlocks), -1);
}

// The sizes apply to the 43200 samples after the head; { 43200 } takes them in one block, more
// than ten times the prepared 4096.
INSTANTIATE_TEST_SUITE_P (Splits, BlockSplit,
                          testing::Values (SplitCase { "single", { 1 } },
                                           SplitCase { "seven", { 7 } },
                                           SplitCase { "sixtyFour", { 64 } },
                                           SplitCase { "fiveThirteen", { 513 } },
                                           SplitCase { "randomWithEmptyBlocks", randomSizes() },
                                           SplitCase { "largerThanPrepared", { 43200 } }),
                          fixture::CaseName());
