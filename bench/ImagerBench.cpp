#include "width/WidthProcessor.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr double sampleRate = 48000.0;

    enum class Scene
    {
        neutral,
        uniformWidth,
        bandSplit,
        crossoverSweep,
        match,
        linearBandSplit, // the band split through the linear-phase crossovers
        linearSweep,     // and with the crossovers moving: new filters crossfade in as they come
        stereoize,       // the band split with Stereoize at 100 %
        midSolo,         // the band split with the mid band soloed: the mid is split too
        linearMidSolo    // the same through the linear-phase crossovers
    };

    juce::RangedAudioParameter& parameter (width::WidthProcessor& processor, const char* id)
    {
        return *processor.getParameterTree().getParameter (id);
    }

    // The DSP reads the new value at the next block; no host round trip inside the timing.
    void set (juce::RangedAudioParameter& parameter, float value)
    {
        parameter.setValue (parameter.convertTo0to1 (value));
    }

    void set (width::WidthProcessor& processor, const char* id, float value)
    {
        set (parameter (processor, id), value);
    }

    // The whole audio path as a host drives it: processBlock on a stereo 48 kHz block, frame included.
    // analysis 1: a width screen is open, so every block is copied for its spread analysis.
    void imager (benchmark::State& state, Scene scene)
    {
        const auto blockSize = (int) state.range (0);
        const auto analysisShown = state.range (1) != 0;

        width::WidthProcessor processor;
        processor.analysisFeed.setWanted (analysisShown);

        if (scene == Scene::uniformWidth)
            for (auto id : { "lowWidth", "midWidth", "highWidth" })
                set (processor, id, 150.0f);

        const auto linear = scene == Scene::linearBandSplit || scene == Scene::linearSweep || scene == Scene::linearMidSolo;
        const auto sweeping = scene == Scene::crossoverSweep || scene == Scene::linearSweep;

        if (linear)
            set (processor, "phase", 1.0f);

        if (scene == Scene::stereoize)
            set (processor, "stereoize", 100.0f);

        if (scene == Scene::midSolo || scene == Scene::linearMidSolo)
            set (processor, "midSolo", 1.0f);

        if (scene != Scene::neutral && scene != Scene::uniformWidth)
        {
            set (processor, "lowWidth", 0.0f);
            set (processor, "midWidth", 110.0f);
            set (processor, "highWidth", 160.0f);
        }

        if (scene == Scene::match)
            processor.setMatchEnabled (true);

        processor.prepareToPlay (sampleRate, blockSize);

        // One second of decorrelated noise, fed block after block.
        juce::Random random (3);
        juce::AudioBuffer<float> source (2, (int) sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (ch, i, 0.5f * random.nextFloat() - 0.25f);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<width::ScopePoint> points (width::WidthProcessor::scopeCapacity);
        std::vector<width::AnalysisFrame> analysisFrames (width::AnalysisFeed::capacity);
        // A host's automation arrives normalised, so the conversion stays outside the timing.
        auto& crossover1 = parameter (processor, "xover1");
        auto& crossover2 = parameter (processor, "xover2");
        const float crossover1Steps[] = { crossover1.convertTo0to1 (80.0f), crossover1.convertTo0to1 (600.0f) };
        const float crossover2Steps[] = { crossover2.convertTo0to1 (2000.0f), crossover2.convertTo0to1 (9000.0f) };
        int position = 0;
        constexpr int samplesPerEditorFrame = (int) sampleRate / 60;
        int samplesSinceDrain = 0;
        bool sweepUp = false;

        for (auto _ : state)
        {
            if (sweeping)
            {
                // Each block retargets the 50 ms ramp, so the crossovers never settle.
                sweepUp = ! sweepUp;
                crossover1.setValue (crossover1Steps[sweepUp ? 1 : 0]);
                crossover2.setValue (crossover2Steps[sweepUp ? 1 : 0]);
            }

            if (position + blockSize > source.getNumSamples())
                position = 0;

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, source, ch, position, blockSize);

            position += blockSize;
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));

            // An open editor drains the scope and the analysis frames at each of its 60 frames a second,
            // 800 samples apart; counted here, it only makes the figures conservative.
            if ((samplesSinceDrain += blockSize) >= samplesPerEditorFrame)
            {
                samplesSinceDrain = 0;
                processor.readScope (points.data(), (int) points.size());
                processor.analysisFeed.read (analysisFrames.data(), (int) analysisFrames.size());
            }
        }

        const auto frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    }

    void blockSizes (benchmark::internal::Benchmark* b)
    {
        b->ArgNames ({ "block", "analysis" })->Unit (benchmark::kMicrosecond);

        for (const auto block : { 32, 128, 512, 2048 })
            for (const auto analysis : { 0, 1 })
                b->Args ({ block, analysis });
    }
}

BENCHMARK_CAPTURE (imager, neutral, Scene::neutral)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, uniformWidth, Scene::uniformWidth)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, bandSplit, Scene::bandSplit)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, crossoverSweep, Scene::crossoverSweep)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, match, Scene::match)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, linearBandSplit, Scene::linearBandSplit)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, linearSweep, Scene::linearSweep)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, stereoize, Scene::stereoize)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, midSolo, Scene::midSolo)->Apply (blockSizes);
BENCHMARK_CAPTURE (imager, linearMidSolo, Scene::linearMidSolo)->Apply (blockSizes);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
