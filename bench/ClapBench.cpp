// What the CLAP costs a host per block against the VST3: the built .clap through our own CLAP host and the
// built bundle through JUCE's VST3 hosting, the same settings and input, each process call timed alone, the
// two formats taking turns in every iteration. The figure is the CLAP's time; the counters give both per
// block and their ratio.
#include "clap/ClapHost.h"
#include "support/SignalFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int frames = 24576; // about half a second per format and iteration, whole blocks of 32 and 512

    using Clock = std::chrono::steady_clock;

    // A band split with Stereoize, so the whole engine runs; values exact in both formats' ranges.
    const std::pair<const char*, double> settings[] = {
        { "Low Width", 50.0 }, { "Mid Width", 150.0 }, { "High Width", 175.0 }, { "Stereoize", 25.0 } };

    void clapAgainstVst3 (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);

        clapHost::Library library;
        clapHost::Host clap (library);
        if (clap.plugin == nullptr)
        {
            state.SkipWithError ("cannot load the .clap");
            return;
        }

        clapHost::InputEvents events;
        for (const auto& [name, value] : settings)
            events.add (clapHost::valueEvent (clap.param (name).id, value));
        clap.flush (events);
        clap.activate (sampleRate, 1, (uint32_t) blockSize);

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, VORNEL_VST3_BUNDLE);
        juce::String error;
        auto vst3 = descriptions.isEmpty() ? nullptr : format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
        if (vst3 == nullptr)
        {
            state.SkipWithError ("cannot load the bundle");
            return;
        }

        for (const auto& [name, value] : settings)
            for (auto* p : vst3->getParameters())
                if (p->getName (100) == juce::String (name))
                {
                    const auto info = clap.param (name);
                    p->setValue ((float) ((value - info.min_value) / (info.max_value - info.min_value)));
                }
        vst3->prepareToPlay (sampleRate, blockSize);

        const auto input = fixture::programme (2, frames, sampleRate);
        Clock::duration clapTime {}, vst3Time {};
        Clock::time_point started;

        clapHost::Host::Render job;
        job.input = &input;
        job.blockSizes = { blockSize };
        job.aroundProcess = [&] (bool before)
        {
            if (before)
                started = Clock::now();
            else
                clapTime += Clock::now() - started;
        };

        juce::AudioBuffer<float> buffer (2, frames);
        juce::MidiBuffer midi;
        const auto runVst3 = [&]
        {
            buffer.makeCopyOf (input, true);
            for (int start = 0; start + blockSize <= frames; start += blockSize)
            {
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, blockSize);
                const auto t = Clock::now();
                vst3->processBlock (block, midi);
                vst3Time += Clock::now() - t;
            }
        };

        // Both warm before the figures start.
        clap.render (job);
        runVst3();
        clapTime = vst3Time = {};
        long iterations = 0;

        for (auto _ : state)
        {
            const auto clapBefore = clapTime;

            if (iterations++ % 2 == 0)
            {
                clap.render (job);
                runVst3();
            }
            else
            {
                runVst3();
                clap.render (job);
            }

            state.SetIterationTime (std::chrono::duration<double> (clapTime - clapBefore).count());
        }

        const auto blocks = (double) iterations * (double) (frames / blockSize);
        const auto clapUs = std::chrono::duration<double, std::micro> (clapTime).count() / blocks;
        const auto vst3Us = std::chrono::duration<double, std::micro> (vst3Time).count() / blocks;
        state.counters["clap_us_per_block"] = clapUs;
        state.counters["vst3_us_per_block"] = vst3Us;
        state.counters["clap_to_vst3"] = clapUs / vst3Us;
        vst3->releaseResources();
    }
}

BENCHMARK (clapAgainstVst3)->ArgName ("block")->Arg (32)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond)->MinTime (3.0);
