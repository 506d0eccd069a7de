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
            // Let the window map before the first paint, as it does on screen.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
            paintPending();
        }

        ~ShownEditor() { driver.editor->removeFromDesktop(); }

        void paintPending()
        {
            if (auto* peer = driver.editor->getPeer())
                peer->performAnyPendingRepaintsNow();
        }

        // The X server confirms each shared-memory paint through the message loop; until it has, JUCE holds
        // the next paint back. Untimed: a real frame spends this time idle.
        void letThePaintComplete (benchmark::State& state)
        {
            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (4);
            state.ResumeTiming();
        }

        EditorDriver driver;
    };

    // A display frame's message-thread work, by name for callgrind:
    //   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredFrame*' vornel_bench ...
    [[gnu::noinline]] void measuredFrame (ShownEditor& shown)
    {
        shown.driver.frame();
        shown.paintPending();
    }

    // Plays a signal one display frame at a time: the host's block untimed, the editor's frame timed.
    void measureFrames (benchmark::State& state, ShownEditor& shown, EditorDriver::Signal signal)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            shown.driver.feed (signal); // the audio thread's share
            state.ResumeTiming();

            measuredFrame (shown);
            shown.letThePaintComplete (state);
        }
    }

    // Scale in percent, then the stereo spectrum hidden (0) or shown (1), on music across the spectrum.
    void displayFrameWithAudio (benchmark::State& state)
    {
        ShownEditor shown ((float) state.range (0) / 100.0f);
        auto& driver = shown.driver;
        driver.editor->getScreen().getBands().setSpectrumShown (state.range (1) != 0);
        constexpr auto signal = EditorDriver::Signal::padOverBass;

        // Warm: caches built, the scope gain settled.
        for (int i = 0; i < 120; ++i)
        {
            driver.play (signal, 1);
            shown.paintPending();
        }

        measureFrames (state, shown, signal);
    }

    // Scale in percent, then the host processing digital silence (1) or stopped (0): a display frame once
    // the music has gone and every fade is over, which should cost next to nothing. The figure to read is
    // the instructions a frame takes under callgrind (the CPU time here is noisy on a loaded machine).
    void settledFrame (benchmark::State& state)
    {
        ShownEditor shown ((float) state.range (0) / 100.0f);
        auto& driver = shown.driver;
        const auto signal = state.range (1) != 0 ? EditorDriver::Signal::digitalSilence : EditorDriver::Signal::silence;

        for (int i = 0; i < 120; ++i)
        {
            driver.play (EditorDriver::Signal::padOverBass, 1);
            shown.paintPending();
        }

        // Six seconds: the traces and marks hold, fade, and the scope's trail is gone.
        for (int i = 0; i < 360; ++i)
        {
            driver.play (signal, 1);
            shown.paintPending();
        }

        // The window system's late events (a slow run under callgrind gets its expose late) painted first.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        shown.paintPending();

        measureFrames (state, shown, signal);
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
            shown.letThePaintComplete (state);
        }
    }

    // A new editor's first paint at 200 %, with the process-wide shadow cache emptied: every plate, knob and
    // the screen's background render from scratch. The editor is built untimed.
    void firstPaintCold (benchmark::State& state)
    {
        EditorDriver driver (2.0f);

        for (auto _ : state)
        {
            state.PauseTiming();
            driver.processor.editorBeingDeleted (driver.editor.get());
            driver.editor.reset();
            mirel::ShadowCache::get().clear();
            driver.editor.reset (dynamic_cast<width::WidthEditor*> (driver.processor.createEditorIfNeeded()));
            driver.editor->setScale (2.0f);
            state.ResumeTiming();

            benchmark::DoNotOptimize (driver.snapshot().getPixelData());
        }
    }

    // What the user waits for: the editor built and painted once at 100 % (caches as a second editor finds them).
    void openEditor (benchmark::State& state)
    {
        EditorDriver driver (1.0f);

        for (auto _ : state)
        {
            state.PauseTiming();
            driver.processor.editorBeingDeleted (driver.editor.get());
            driver.editor.reset();
            state.ResumeTiming();

            driver.editor.reset (dynamic_cast<width::WidthEditor*> (driver.processor.createEditorIfNeeded()));
            benchmark::DoNotOptimize (driver.snapshot().getPixelData());
        }
    }
}

BENCHMARK (displayFrameWithAudio)->ArgNames ({ "scale%", "spectrum" })->ArgsProduct ({ { 100, 200 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (settledFrame)->ArgNames ({ "scale%", "processed" })->ArgsProduct ({ { 100, 200, 300 }, { 1, 0 } })->Iterations (600)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullRepaintWarm)->Unit (benchmark::kMillisecond);
BENCHMARK (firstPaintCold)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (openEditor)->Unit (benchmark::kMillisecond)->Iterations (10);
