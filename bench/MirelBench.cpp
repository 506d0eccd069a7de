// Material drawing at render scale 2: a plate rendered cold, the same plate blitted from its cache, and knobs.

#include "corvane/controls/Knob.h"
#include "corvane/controls/ParameterHost.h"
#include "corvane/look/Palette.h"
#include "corvane/mirel/Material.h"
#include "corvane/mirel/PlateRenderer.h"
#include "corvane/mirel/Shadow.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr float scale = 2.0f;

    // The imager's plate: a 680 x 150 face inside its 32-pixel shadow margin.
    struct Plate : juce::Component
    {
        Plate() { setSize (680 + 64, 150 + 64); }

        void paint (juce::Graphics& g) override
        {
            // Reducing by the margin gives back the 680 x 150 face, so this draws with the same
            // size, finish and last argument that plateRenderCold uses.
            renderer.draw (g, *this, getLocalBounds().reduced (mirel::PlateRenderer::shadowMargin), mirel::Finish::purple, 9);
        }

        mirel::PlateRenderer renderer;
    };

    juce::Image targetFor (const juce::Component& c)
    {
        // Physical pixels, cleared to transparent: the 744 x 214 plate gets a 1488 x 428 image.
        // The caller must still add the scale transform to its Graphics, or the drawing fills only
        // the top-left quarter.
        return { juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale), juce::roundToInt ((float) c.getHeight() * scale), true };
    }

    void plateRenderCold (benchmark::State& state)
    {
        for (auto _ : state)
        {
            // The static render is called directly, past the renderer that a Plate keeps between
            // paints, so each pass pays for the whole image.
            auto image = mirel::PlateRenderer::render (680, 150, scale, mirel::Finish::purple, 9);
            benchmark::DoNotOptimize (image.getPixelData());
        }
    }

    void plateDrawCached (benchmark::State& state)
    {
        Plate plate;
        auto target = targetFor (plate);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        plate.paint (g); // renders once

        for (auto _ : state)
            plate.paint (g);
    }

    void drawKnob (benchmark::State& state)
    {
        juce::Image target (juce::Image::ARGB, 2 * 111, 2 * 118, true);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        mirel::drawKnob (g, { 55.5f, 54.5f }, 22.07f, 0.3f, { true, 0.0f }); // the cast shadow is cached from here on
        float value = 0.0f;

        for (auto _ : state)
        {
            mirel::drawKnob (g, { 55.5f, 54.5f }, 22.07f, value, { true, 0.0f });
            // Steps by 0.01 so that successive passes draw different positions, and starts again
            // at 0 once it has gone past 1.
            value = value > 1.0f ? 0.0f : value + 0.01f;
        }
    }

    // The whole plate knob as it repaints: dial, engraved name, glass window and value text.
    void paintKnobComponent (benchmark::State& state)
    {
        // A copy, not a reference, since the next line replaces the shared palette; it is put back
        // at the end for the benchmarks that follow.
        const auto saved = corvane::palette();
        corvane::setPalette (corvane::Skin::material, {});
        // Declared before the knob, so it is destroyed after it: the knob is built on the host's
        // parameter and undo manager.
        corvane::test::ParameterHost host;
        corvane::Knob knob (host.parameter ("midWidth"), &host.undoManager, "Mid Width");
        knob.setBounds (0, 0, 111, 118);

        auto target = targetFor (knob);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));

        for (auto _ : state)
            knob.paintEntireComponent (g, false);

        corvane::setPalette (saved);
    }
}

BENCHMARK (plateRenderCold)->Unit (benchmark::kMillisecond);
BENCHMARK (plateDrawCached)->Unit (benchmark::kMicrosecond);
BENCHMARK (drawKnob)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintKnobComponent)->Unit (benchmark::kMicrosecond);
