#include "ScreenTestSupport.h"
#include "support/AllocationTrap.h"

#include <atomic>
#include <thread>

using namespace screen_test;

// The audio thread keeps writing the scope ring while the message thread drains and draws it: the
// writer must neither allocate nor lock, however the two interleave.
TEST_F (ScreenFixture, theAudioThreadStaysAllocationFreeWhileTheScreenDrains)
{
    auto input = juce::AudioBuffer<float> (2, frameSamples);
    for (int i = 0; i < frameSamples; ++i)
    {
        const auto [l, r] = wide (0.4f) (i);
        input.setSample (0, i, l);
        input.setSample (1, i, r);
    }

    // Warm up the frame and the screen's images before anything is counted.
    frames (3, wide (0.4f));
    corvane::test::paintToImage (screen, 2.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    allocationTrap::Counts audio;

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> block (2, frameSamples);
        juce::MidiBuffer midi;

        {
            allocationTrap::Scope armed;

            while (! stop.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input, ch, 0, frameSamples);

                processor.processBlock (block, midi);
                blocks.fetch_add (1);
            }

            audio = allocationTrap::counts();
        }
    });

    int drawnFrames = 0;
    for (; drawnFrames < 120 || blocks.load() < 60; ++drawnFrames)
    {
        frame();

        if (drawnFrames % 10 == 0)
            corvane::test::paintToImage (screen, 2.0f);

        std::this_thread::yield();
    }

    stop = true;
    audioThread.join();

    EXPECT_EQ (audio.allocations, 0);
    EXPECT_EQ (audio.locks, 0);
    EXPECT_GE (blocks.load(), 60);
    EXPECT_FALSE (scope.getCorrText().isEmpty());
}
