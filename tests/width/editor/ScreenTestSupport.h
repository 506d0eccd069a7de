#pragma once

#include "corvane/controls/ControlTestSupport.h"
#include "corvane/editor/FooterBar.h"
#include "corvane/look/LookTestSupport.h"
#include "support/SandboxHome.h"
#include "width/WidthProcessor.h"
#include "width/editor/WidthScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace screen_test
{
    constexpr double rate = 48000.0;
    constexpr int frameSamples = 800; // one 60 Hz display frame of audio at 48 kHz

    // A stereo signal: sample index to (left, right).
    using Signal = std::function<std::pair<float, float> (int)>;

    inline Signal sine (float peak, double hz, float leftGain, float rightGain)
    {
        return [=] (int i)
        {
            const auto x = peak * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
            return std::pair<float, float> { leftGain * x, rightGain * x };
        };
    }

    inline Signal mono (float peak) { return sine (peak, 440.0, 1.0f, 1.0f); }
    inline Signal leftOnly (float peak) { return sine (peak, 440.0, 1.0f, 0.0f); }
    inline Signal antiPhase (float peak) { return sine (peak, 440.0, 1.0f, -1.0f); }

    // Two unrelated tones, one per side: a wide image.
    inline Signal wide (float peak)
    {
        return [=] (int i)
        {
            const auto t = juce::MathConstants<double>::twoPi * i / rate;
            return std::pair<float, float> { peak * (float) (0.6 * std::sin (220.0 * t) + 0.4 * std::sin (1330.0 * t)),
                                             peak * (float) (0.6 * std::sin (331.0 * t + 1.0) + 0.4 * std::sin (2210.0 * t)) };
        };
    }

    // A real imager on the material skin, its width screen at the editor's size (820 x 476, display height 308).
    struct ScreenFixture : ::testing::Test
    {
        ScreenFixture()
        {
            processor.prepareToPlay (rate, frameSamples);
            screen.setSize (820, 476);
            screen.drawsOffScreen = true;
        }

        // Runs samples of a signal through the processor's real audio path, as the host would.
        void play (const Signal& signal, int numSamples, int blockSize = frameSamples)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;

            for (int done = 0; done < numSamples;)
            {
                const auto n = std::min (blockSize, numSamples - done);
                block.setSize (2, n, false, false, true);

                for (int i = 0; i < n; ++i)
                {
                    const auto [l, r] = signal (sampleClock + i);
                    block.setSample (0, i, l);
                    block.setSample (1, i, r);
                }

                processor.processBlock (block, midi);
                sampleClock += n;
                done += n;
            }
        }

        void frame() { screen.frameStep (time += 1.0 / 60.0); }

        // Display frames, each with one frame of audio played before it.
        void frames (int count, const Signal& signal)
        {
            for (int f = 0; f < count; ++f)
            {
                play (signal, frameSamples);
                frame();
            }
        }

        void silentFrames (int count)
        {
            for (int f = 0; f < count; ++f)
                frame();
        }

        juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.getParameterTree().getParameter (id); }
        float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
        void setPlain (const juce::String& id, float v) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v)); }

        // A complete gesture, as a control's single-shot edit makes it: it lands in the state and in the undo history.
        void editPlain (const juce::String& id, float v)
        {
            parameter (id).beginChangeGesture();
            setPlain (id, v);
            parameter (id).endChangeGesture();
        }

        // A point given in the screen's coordinates, where the band view sees it.
        juce::Point<float> at (float x, float y) const { return bands.getLocalPoint (&screen, juce::Point<float> (x, y)); }
        // An x of the band view's, in the screen's coordinates.
        float onScreen (float x) const { return x + (float) bands.getX(); }

        // The hint the footer shows with the pointer over the band view.
        juce::String hint() { return corvane::FooterBar::hintFor (&bands); }

        testing_support::SandboxHome home;
        corvane::test::ScopedSkin skin { corvane::Skin::material };
        width::WidthProcessor processor;
        width::WidthScreen screen { processor };
        width::ScopeView& scope = screen.getScope();
        width::BandView& bands = screen.getBands();
        double time = 100.0;
        int sampleClock = 0;
    };

    // Counts the change gestures the host sees.
    struct GestureCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
        int begun = 0, ended = 0;
    };

    // The pointer on the band view, in the view's coordinates, with the host's gestures counted.
    struct Pointer : ScreenFixture
    {
        Pointer() { processor.addListener (&counter); }
        ~Pointer() override { processor.removeListener (&counter); }

        void move (juce::Point<float> to) { bands.mouseMove (corvane::test::mouseAt (bands, to, {}, to)); }

        void press (juce::Point<float> on, int clicks = 1)
        {
            down = on;
            bands.mouseDown (corvane::test::mouseAt (bands, on, corvane::test::leftButton, on, clicks));
        }

        void dragTo (juce::Point<float> to, bool shift = false)
        {
            bands.mouseDrag (corvane::test::mouseAt (bands, to, shift ? corvane::test::leftWithShift : corvane::test::leftButton, down));
        }

        void release (juce::Point<float> on) { bands.mouseUp (corvane::test::mouseAt (bands, on, {}, down)); }

        void doubleClick (juce::Point<float> on)
        {
            press (on, 2);
            release (on);
            bands.mouseDoubleClick (corvane::test::mouseAt (bands, on, {}, on, 2));
        }

        // Undo steps there are to take; the values are left as they were.
        int undoSteps()
        {
            auto& undo = processor.getUndoManager();
            int steps = 0;

            while (undo.canUndo() && steps < 50)
            {
                undo.undo();
                ++steps;
            }

            for (int i = 0; i < steps; ++i)
                undo.redo();

            return steps;
        }

        GestureCounter counter;
        juce::Point<float> down;
    };
}
