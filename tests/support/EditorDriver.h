#pragma once

#include "corvane/controls/Knob.h"
#include "corvane/controls/ToggleChip.h"
#include "corvane/mirel/OutputStrip.h"
#include "width/WidthProcessor.h"
#include "width/editor/WidthEditor.h"

#include <array>
#include <cmath>

namespace testing_support
{
    // A real imager with its editor open, playing generated audio: each display frame processes one
    // frame's worth of samples and then runs every animation of the editor once, as the display would.
    class EditorDriver
    {
    public:
        enum class Signal
        {
            silence,   // the host stopped: no blocks at all
            digitalSilence, // the host playing on through nothing: blocks of zeros
            wideMix,   // a stereo mix: correlated centre plus decorrelated sides
            mono,      // the same sine in both channels
            overload,  // a loud wide mix driven past full scale
            padOverBass // a mono bass under a wide pad chord and decorrelated air: music across the spectrum
        };

        static constexpr double sampleRate = 48000.0;
        static constexpr int samplesPerFrame = 800; // one 60 Hz frame

        explicit EditorDriver (float windowScale = 1.0f)
        {
            processor.prepareToPlay (sampleRate, samplesPerFrame);
            editor.reset (dynamic_cast<width::WidthEditor*> (processor.createEditorIfNeeded()));
            editor->setScale (windowScale);
            // Headless, the screen would skip its drawing as if hidden.
            editor->getScreen().drawsOffScreen = true;
        }

        ~EditorDriver()
        {
            processor.editorBeingDeleted (editor.get());
        }

        void play (Signal signal, int frames)
        {
            for (int i = 0; i < frames; ++i)
            {
                feed (signal);

                frame();
            }
        }

        // Advances every animation by one display frame.
        void frame()
        {
            time += 1.0 / 60.0;
            step (*editor);
        }

        void setParameter (const juce::String& id, float plainValue)
        {
            auto* parameter = processor.getParameterTree().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        juce::Image snapshot (float renderScale = 1.0f)
        {
            return editor->createComponentSnapshot (editor->getLocalBounds(), true, renderScale);
        }

        width::WidthProcessor processor;
        std::unique_ptr<width::WidthEditor> editor;
        double time = 1.0;

        // The host processes one display frame's worth of audio.
        void feed (Signal signal)
        {
            if (signal == Signal::silence)
                return;

            if (signal == Signal::padOverBass)
            {
                feedPadOverBass();
                return;
            }

            juce::AudioBuffer<float> block (2, samplesPerFrame);
            const auto gain = signal == Signal::overload ? 1.6f : signal == Signal::digitalSilence ? 0.0f : 0.35f;

            for (int i = 0; i < samplesPerFrame; ++i, ++sample)
            {
                const auto t = (double) sample / sampleRate;
                const auto centre = (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                             + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t));
                const auto side = (float) (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * 1870.0 * t + 0.7)
                                           * std::sin (2.0 * juce::MathConstants<double>::pi * 0.7 * t));
                const auto s = signal == Signal::mono ? 0.0f : side;
                block.setSample (0, i, gain * (centre + s));
                block.setSample (1, i, gain * (centre - s));
            }

            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
        }

    private:
        void feedPadOverBass()
        {
            constexpr auto twoPi = juce::MathConstants<double>::twoPi;
            // A chord on A3, each note with its harmonics at 1/n: a centred voice, and a detuned one a little
            // different in each channel, as a chorus spreads a pad.
            static constexpr double notes[] = { 220.0, 261.6, 329.6, 440.0 };
            juce::AudioBuffer<float> block (2, samplesPerFrame);

            for (int i = 0; i < samplesPerFrame; ++i, ++sample)
            {
                const auto t = (double) sample / sampleRate;
                const auto bass = 0.32 * std::sin (twoPi * 55.0 * t) + 0.12 * std::sin (twoPi * 110.0 * t + 0.4) + 0.05 * std::sin (twoPi * 165.0 * t);
                double left = bass, right = bass;

                for (const auto note : notes)
                    for (int n = 1; n <= 12; ++n)
                    {
                        const auto a = 0.03 / n, centre = std::sin (twoPi * note * n * t);
                        left += a * (centre + 0.45 * std::sin (twoPi * note * n * 1.0043 * t + 0.3 * n));
                        right += a * (centre + 0.45 * std::sin (twoPi * note * n * 0.9957 * t + 1.1 * n));
                    }

                // Air: each channel's own noise, its lows taken away by a first difference.
                const auto l = random.nextFloat() - 0.5f, r = random.nextFloat() - 0.5f;
                left += 0.05 * (l - lastNoise[0]);
                right += 0.05 * (r - lastNoise[1]);
                lastNoise = { l, r };

                block.setSample (0, i, (float) left);
                block.setSample (1, i, (float) right);
            }

            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
        }

        juce::Random random { 17 };
        std::array<float, 2> lastNoise {};

        void step (juce::Component& component)
        {
            if (auto* knob = dynamic_cast<corvane::Knob*> (&component))
                knob->frameStep (time);
            else if (auto* chip = dynamic_cast<corvane::ToggleChip*> (&component))
                chip->frameStep (time);
            else if (auto* strip = dynamic_cast<mirel::OutputStrip*> (&component))
                strip->frameStep (time);
            else if (auto* screen = dynamic_cast<width::WidthScreen*> (&component))
                screen->frameStep (time);

            for (auto* child : component.getChildren())
                step (*child);
        }

        juce::int64 sample = 0;
    };
}
