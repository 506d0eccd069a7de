// What the editor costs a host: the built bundle loaded through JUCE's VST3 hosting, its editor in a
// window on the display, audio played in real time from a thread of its own, as a DAW runs it. The figure
// is the CPU the process spends outside its audio thread (the host's and the plug-in's message threads,
// the window's blits), in milliseconds per second. Needs a display (run under Xvfb with a window manager).
// The host sizes the editor as it would for a HiDPI screen: 100, 200 or 300 % of 820 x 560. Another bundle
// (an older build, for a before-and-after in one run) is named by VORNEL_BENCH_BUNDLE; the stereo spectrum
// is hidden for a run whose HOME's user settings say showStereoSpectrum="0". message_ms_per_s is the host's
// message thread alone.
#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <ctime>

namespace
{
    enum class Audio
    {
        none,     // transport stopped: no process calls
        silence,  // processed digital silence
        noise     // a wide signal
    };

    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
             + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
    }

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    juce::String bundlePath()
    {
        const auto chosen = juce::SystemStats::getEnvironmentVariable ("VORNEL_BENCH_BUNDLE", {});
        return chosen.isNotEmpty() ? chosen : juce::String (VORNEL_VST3_BUNDLE);
    }

    // editorOpen 0/1, audio as above, the editor's size in percent. Settles for four seconds (every fade
    // over), then measures five.
    void hostedEditor (benchmark::State& state)
    {
        const auto editorOpen = state.range (0) != 0;
        const auto audio = (Audio) state.range (1);
        const auto scale = (int) state.range (2);
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 480;

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, bundlePath());

        if (descriptions.isEmpty())
        {
            state.SkipWithError ("cannot load the bundle");
            return;
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);

        std::unique_ptr<juce::AudioProcessorEditor> editor;

        if (editorOpen)
        {
            editor.reset (instance->createEditorIfNeeded());
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            // As a host does for a screen at that scale: the window resized, the plug-in following.
            editor->setSize (820 * scale / 100, 560 * scale / 100);
        }

        std::atomic<bool> stop { false };
        std::atomic<double> audioCpu { 0.0 };

        std::thread audioThread ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (9);
            auto next = juce::Time::getMillisecondCounterHiRes();

            while (! stop)
            {
                if (audio != Audio::none)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, audio == Audio::noise ? 0.5f * random.nextFloat() - 0.25f : 0.0f);

                    instance->processBlock (buffer, midi);
                }

                audioCpu = threadCpuSeconds();
                next += 1000.0 * blockSize / sampleRate;
                juce::Thread::sleep (juce::jmax (0, (int) (next - juce::Time::getMillisecondCounterHiRes())));
            }
        });

        juce::MessageManager::getInstance()->runDispatchLoopUntil (4000);

        for (auto _ : state)
        {
            const auto cpuBefore = processCpuSeconds(), audioBefore = audioCpu.load(), messageBefore = threadCpuSeconds();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
            const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
            const auto outsideAudio = (processCpuSeconds() - cpuBefore) - (audioCpu.load() - audioBefore);
            state.counters["ms_per_s"] = 1000.0 * outsideAudio / seconds;
            // The host's message thread alone (this one): no other thread's share, so far steadier on a busy machine.
            state.counters["message_ms_per_s"] = 1000.0 * (threadCpuSeconds() - messageBefore) / seconds;
        }

        stop = true;
        audioThread.join();

        // Closed as a host closes it: the window goes with the editor (taken off the desktop first, JUCE's
        // XEmbed host would tidy up a window that is gone).
        editor.reset();
        instance->releaseResources();
    }
}

BENCHMARK (hostedEditor)
    ->ArgNames ({ "editor", "audio", "scale%" })
    ->Args ({ 0, (int) Audio::noise, 100 })
    ->Args ({ 0, (int) Audio::none, 100 })
    ->Args ({ 1, (int) Audio::noise, 100 })
    ->Args ({ 1, (int) Audio::noise, 200 })
    ->Args ({ 1, (int) Audio::noise, 300 })
    ->Args ({ 1, (int) Audio::silence, 100 })
    ->Args ({ 1, (int) Audio::silence, 200 })
    ->Args ({ 1, (int) Audio::silence, 300 })
    ->Args ({ 1, (int) Audio::none, 100 })
    ->Args ({ 1, (int) Audio::none, 200 })
    ->Args ({ 1, (int) Audio::none, 300 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
#endif
