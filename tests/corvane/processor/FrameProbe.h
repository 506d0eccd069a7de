#pragma once

#include "corvane/processor/CorvaneProcessor.h"

#include <atomic>

// Stand-ins around the processor frame: a product whose effect is a plain gain and that counts its
// hook calls, a hand-driven millisecond clock and a host timeline.
namespace probe
{
    class Product final : public corvane::CorvaneProcessor
    {
    public:
        Product() : corvane::CorvaneProcessor ({}, "Probe", {}, {}) {}

        const juce::String getName() const override { return "Probe"; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }

        void prepareEffect (double, int) override {}

        void processEffect (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>*) override
        {
            ++processedBlocks;
            snappedLastBlock = shouldSnapSmoothers();
            main.applyGain (gain);
        }

        void resetEffect() override { ++resets; }
        void processEffectBypassed (juce::AudioBuffer<float>&) override { ++bypassedBlocks; }

        float gain = 0.5f;
        int processedBlocks = 0, bypassedBlocks = 0, resets = 0;
        bool snappedLastBlock = false;
    };

    // The frame's block clock, moved by hand.
    struct Clock
    {
        static inline std::atomic<juce::uint32> now { 1000 };
        static juce::uint32 read() noexcept { return now.load(); }

        static void attach (corvane::CorvaneProcessor& processor) { processor.setMillisecondClock (&Clock::read); }
        static void advance (juce::uint32 milliseconds) { now += milliseconds; }
    };

    struct Timeline final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setTimeInSamples (position);
            return info;
        }

        bool playing = true;
        juce::int64 position = 0;
    };
}
