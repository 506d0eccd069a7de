/*
 * Times the loudness matcher's process call over four block sizes, with one noise block made
 * before the loop and the processed buffer rebuilt from it on each pass, so the figure includes
 * that gain copy.
 */
#include "corvane/processor/LoudnessMatcher.h"

#include <benchmark/benchmark.h>

namespace
{
    // Match alone on stereo 48 kHz noise, measuring and gliding, without the rest of the frame.
    void matcher (benchmark::State& state)
    {
        constexpr double sampleRate = 48000.0;
        const auto blockSize = (int) state.range (0);

        corvane::LoudnessMatcher matcher;
        matcher.prepare (sampleRate);

        juce::Random random (5);
        juce::AudioBuffer<float> dry (2, blockSize), processed (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                dry.setSample (ch, i, 0.5f * random.nextFloat() - 0.25f);

        const juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            // Processed twice as loud, so the gain keeps moving.
            for (int ch = 0; ch < 2; ++ch)
                processed.copyFrom (ch, 0, dry.getReadPointer (ch), blockSize, 2.0f);

            matcher.process (dry, processed, 2, blockSize, true);
            benchmark::DoNotOptimize (processed.getReadPointer (0));
        }

        const auto frames = (double) state.iterations() * blockSize;
        // kIsRate divides by the elapsed seconds and kInvert flips the result: 1000 passes of 512
        // frames in 5.12 ms give 0.000512 / 0.00512 = 0.1, inverted to 10 ns per frame.
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (matcher)->ArgName ("block")->Arg (32)->Arg (128)->Arg (512)->Arg (2048)->Unit (benchmark::kMicrosecond);
