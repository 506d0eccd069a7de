#include "FrameProbe.h"
#include "support/AllocationTrap.h"
#include "support/SignalFixture.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // Runs blocks through processBlock with the trap armed only around each call; between blocks the
    // step may change parameters or flags. Returns what the audio thread allocated or locked.
    allocationTrap::Counts runArmed (juce::AudioProcessor& processor, int numChannels, int numBlocks,
                                     const std::function<void (int block)>& between)
    {
        auto signal = fixture::programme (numChannels, blockSize * numBlocks, rate, 5);
        juce::MidiBuffer midi;
        allocationTrap::Counts total;

        for (int b = 0; b < numBlocks; ++b)
        {
            between (b);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), numChannels, b * blockSize, blockSize);

            {
                allocationTrap::Scope armed;
                processor.processBlock (block, midi);
            }

            const auto counts = allocationTrap::counts();
            total.allocations += counts.allocations;
            total.locks += counts.locks;
        }

        return total;
    }
}

TEST (RealTimeSafety, theTrapSeesAllocationsAndLocks)
{
    std::mutex mutex;
    {
        allocationTrap::Scope armed;
        auto heap = std::make_unique<int> (1);
        juce::HeapBlock<float> block (16);
        std::lock_guard<std::mutex> lock (mutex);
    }
    EXPECT_EQ (allocationTrap::counts().allocations, 2);
    EXPECT_EQ (allocationTrap::counts().locks, 1);
}

TEST (RealTimeSafety, processBlockNeitherAllocatesNorLocksOnAnyPath)
{
    width::WidthProcessor processor;
    probe::Clock::attach (processor);
    processor.prepareToPlay (rate, blockSize);

    // Every ten blocks (about 53 ms) the scene changes; each scene is an audio path.
    const std::function<void (int)> scenes[] = {
        [&] (int) {},                                                                                   // neutral
        [&] (int) { fixture::setParameter (processor, "lowWidth", 0.0f); },                             // width ramp, blend out
        [&] (int b) { fixture::setParameter (processor, "xover1", b % 2 ? 60.0f : 700.0f); },           // crossover sweeps
        [&] (int) { fixture::setParameter (processor, "balance", -60.0f); fixture::setParameter (processor, "mono", 1.0f); },
        [&] (int) { fixture::setParameter (processor, "output", 9.0f); processor.setMatchEnabled (true); },
        [&] (int) { processor.setDeltaEnabled (true); },
        [&] (int) { fixture::setParameter (processor, "bypass", 1.0f); },                               // fade, then bypassed
        [&] (int) { fixture::setParameter (processor, "bypass", 0.0f); processor.setDeltaEnabled (false); },
        [&] (int b) { if (b % 10 == 0) processor.reset(); },                                            // reset and declick
        [&] (int b) { if (b % 10 == 0) probe::Clock::advance (400); },                                  // processing gap
        [&] (int) { processor.setMatchEnabled (false); fixture::setParameter (processor, "lowWidth", 100.0f); }, // match glide, blend in
    };

    const auto counts = runArmed (processor, 2, 10 * (int) std::size (scenes), [&] (int b)
    {
        probe::Clock::advance (5);
        scenes[(size_t) b / 10](b);
    });

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);

    // The scope ring filled up long ago with no reader: the push path for a full ring ran too.
    width::ScopePoint point;
    EXPECT_EQ (processor.readScope (&point, 1), 1);
}

TEST (RealTimeSafety, monoLayoutNeitherAllocatesNorLocks)
{
    width::WidthProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (rate, blockSize);
    processor.setMatchEnabled (true);

    const auto counts = runArmed (processor, 1, 60, [&] (int b)
    {
        if (b == 20)
            fixture::setParameter (processor, "output", -9.0f);
        if (b == 40)
            processor.setDeltaEnabled (true);
    });

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
}

namespace
{
    // Locks and allocations of one host automation pass over every parameter, made on a thread of its own
    // the way a host's audio thread does it.
    allocationTrap::Counts automateFromAudioThread (juce::AudioProcessor& processor, float normalisedValue)
    {
        allocationTrap::Counts counts;

        std::thread audio ([&]
        {
            for (auto* parameter : processor.getParameters())
            {
                allocationTrap::Scope armed;
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (normalisedValue);
                parameter->endChangeGesture();
            }

            counts = allocationTrap::counts();
        });

        audio.join();
        return counts;
    }
}

TEST (RealTimeSafety, hostAutomationOnTheAudioThreadAddsNoLockOrAllocationOfOurs)
{
    // JUCE's parameter takes its own listener lock for every notification; whatever our listener adds on
    // top shows as the difference against the same processor without it.
    width::WidthProcessor withListener, withoutListener;
    withoutListener.removeListener (&withoutListener);

    for (const auto value : { 1.0f, 0.0f, 0.37f })
    {
        const auto ours = automateFromAudioThread (withListener, value);
        const auto juceOnly = automateFromAudioThread (withoutListener, value);

        EXPECT_EQ (ours.allocations, 0) << "value " << value;
        EXPECT_EQ (ours.locks, juceOnly.locks) << "value " << value;
    }

    // Every parameter, Bypass and Mono Check among them, took the last pass; a choice takes its nearest entry.
    for (auto* parameter : withListener.getParameters())
    {
        const auto steps = (float) parameter->getNumSteps() - 1.0f;
        const auto expected = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr ? std::round (0.37f * steps) / steps : 0.37f;
        EXPECT_NEAR (parameter->getValue(), expected, 0.01f) << parameter->getName (64);
    }
}
