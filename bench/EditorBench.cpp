// The imager's editor on the message thread: a display frame with audio playing (drain, plot, repaint of
// what changed), a full repaint at 200 %, and opening the editor. Needs a display (run under Xvfb).

#include "corvane/mirel/Shadow.h"
#include "support/EditorDriver.h"

#include <benchmark/benchmark.h>

namespace
{
    using testing_support::EditorDriver;

    // The editor in a real window, so repaints go through the peer exactly as on screen.
    struct ShownEditor
    {
        explicit ShownEditor (float scale) : driver (scale)
        {
            driver.editor->addToDesktop (0);
            driver.editor->setVisible (true);
            paintPending();
        }

        ~ShownEditor() { driver.editor->removeFromDesktop(); }

        void paintPending()
        {
            if (auto* peer = driver.editor->getPeer())
                peer->performAnyPendingRepaintsNow();
        }

        EditorDriver driver;
    };

    void displayFrameWithAudio (benchmark::State& state)
    {
        ShownEditor shown ((float) state.range (0) / 100.0f);
        auto& driver = shown.driver;

        // Warm: caches built, the scope gain settled.
        for (int i = 0; i < 120; ++i)
        {
            driver.play (EditorDriver::Signal::wideMix, 1);
            shown.paintPending();
        }

        for (auto _ : state)
        {
            state.PauseTiming();
            driver.feed (EditorDriver::Signal::wideMix); // the audio thread's share
            state.ResumeTiming();

            driver.frame();
            shown.paintPending();
        }
    }

    void fullRepaintWarm (benchmark::State& state)
    {
        ShownEditor shown (2.0f);
        shown.driver.play (EditorDriver::Signal::wideMix, 60);
        shown.paintPending();

        for (auto _ : state)
        {
            shown.driver.editor->repaint();
            shown.paintPending();
        }
    }

    void fullRepaintCold (benchmark::State& state)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            mirel::ShadowCache::get().clear();
            auto shown = std::make_unique<ShownEditor> (2.0f);
            state.ResumeTiming();

            shown->driver.editor->repaint();
            shown->paintPending();

            state.PauseTiming();
            shown.reset();
            state.ResumeTiming();
        }
    }

    void openEditor (benchmark::State& state)
    {
        for (auto _ : state)
        {
            auto shown = std::make_unique<ShownEditor> (1.0f); // construct, show and first paint
            state.PauseTiming();
            shown.reset();
            state.ResumeTiming();
        }
    }
}

BENCHMARK (displayFrameWithAudio)->ArgName ("scale%")->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullRepaintWarm)->Unit (benchmark::kMillisecond);
BENCHMARK (fullRepaintCold)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (openEditor)->Unit (benchmark::kMillisecond)->Iterations (5);
