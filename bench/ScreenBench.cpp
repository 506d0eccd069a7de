// The width screen: one display frame while audio plays, and whole repaints at render scale 2.

#include "corvane/look/Palette.h"
#include "width/WidthProcessor.h"
#include "width/editor/SpectrumTrace.h"
#include "width/editor/WidthScreen.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr int framePoints = 800; // one 60 Hz frame of audio at 48 kHz

    // A wide stereo block: two unrelated tone pairs.
    juce::AudioBuffer<float> wideBlock()
    {
        juce::AudioBuffer<float> block (2, framePoints);

        for (int i = 0; i < framePoints; ++i)
        {
            const auto t = juce::MathConstants<double>::twoPi * i / 48000.0;
            block.setSample (0, i, (float) (0.18 * std::sin (240.0 * t) + 0.12 * std::sin (1320.0 * t)));
            block.setSample (1, i, (float) (0.18 * std::sin (300.0 * t + 1.0) + 0.12 * std::sin (2400.0 * t)));
        }

        return block;
    }

    struct Scene
    {
        Scene()
        {
            // Prepared, so the analysis feed carries its rate and every frame measures the bands' spread.
            processor.prepareToPlay (48000.0, framePoints);
            corvane::setPalette (corvane::Skin::material, {});
            screen.setSize (820, 476);
            screen.drawsOffScreen = true;
        }

        ~Scene() { corvane::setPalette (saved); }

        // The audio thread's share, kept out of the figure as far as it can be: the ring is filled
        // exactly as the bypassed hook does it, without the DSP.
        void pushFrameOfAudio() { processor.processEffectBypassed (block); }

        // The screen and its views, as a repaint of the window paints them.
        void paint (juce::Graphics& g) { screen.paintEntireComponent (g, true); }

        // An opaque window's backing store is RGB; ARGB shows the slower blending path.
        juce::Image target (float scale, juce::Image::PixelFormat format) const
        {
            return { format, juce::roundToInt (820.0f * scale), juce::roundToInt (476.0f * scale), true };
        }

        corvane::Palette saved = corvane::palette();
        width::WidthProcessor processor;
        width::WidthScreen screen { processor };
        juce::AudioBuffer<float> block = wideBlock();
        double time = 0.0;
    };

    // Drain 800 points, fade and plot the trail, update the meter, then paint what a frame marks dirty
    // (the scope image area, the meter and the readout) with every cache warm.
    void displayFrameWithAudio (benchmark::State& state)
    {
        const auto scale = (float) state.range (0);
        Scene scene;
        auto image = scene.target (scale, state.range (1) != 0 ? juce::Image::ARGB : juce::Image::RGB);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));

        // Warm: background, scope image at the paint's render scale, text caches.
        for (int i = 0; i < 20; ++i)
        {
            scene.pushFrameOfAudio();
            scene.screen.frameStep (scene.time += 1.0 / 60.0);
            scene.paint (g);
        }

        // The scope view sits at the screen's origin: its areas are the screen's.
        const auto& scope = scene.screen.getScope();
        juce::RectangleList<int> dirty;
        dirty.add (scope.getScopeImageArea());
        dirty.add (scope.getCorrBar().expanded (4.0f).getSmallestIntegerContainer());
        dirty.add (scope.getCorrReadout().expanded (2.0f).getSmallestIntegerContainer());

        for (auto _ : state)
        {
            scene.pushFrameOfAudio();
            scene.screen.frameStep (scene.time += 1.0 / 60.0);

            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (dirty);
            scene.paint (g);
        }

        state.counters["plotted"] = (double) scope.getPlottedPoints();
    }

    // The whole screen at render scale 2, background cached (warm) or drawn again every time (cold).
    void fullRepaint (benchmark::State& state, bool cold)
    {
        Scene scene;
        auto image = scene.target (2.0f, state.range (0) != 0 ? juce::Image::ARGB : juce::Image::RGB);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        // The first paint sets the render scale; the frames after it make the trail at that scale.
        scene.paint (g);

        for (int i = 0; i < 10; ++i)
        {
            scene.pushFrameOfAudio();
            scene.screen.frameStep (scene.time += 1.0 / 60.0);
        }

        scene.paint (g);

        for (auto _ : state)
        {
            if (cold)
                scene.screen.setLayout (308); // forgets the background

            scene.paint (g);
        }

        state.counters["backgrounds"] = (double) scene.screen.getBackgroundRenders();
    }
}

// Arguments: scale, then 0 for an RGB target or 1 for ARGB.
// The bands' spread analysis alone: one frame of input and output, split and measured.
void spreadAnalysisOfOneFrame (benchmark::State& state)
{
    width::BandAnalysis analysis;
    analysis.prepare (48000.0, 0.3);
    analysis.setCrossovers (150.0f, 4000.0f);
    const auto block = wideBlock();
    std::vector<width::AnalysisFrame> frames ((size_t) framePoints);

    for (int i = 0; i < framePoints; ++i)
        frames[(size_t) i] = { block.getSample (0, i), block.getSample (1, i), 0.5f * block.getSample (0, i), block.getSample (1, i) };

    for (auto _ : state)
    {
        analysis.process (frames.data(), framePoints);
        benchmark::DoNotOptimize (analysis.output (width::BandAnalysis::high).mid);
    }
}

// The stereo spectrum's own share of a display frame: a frame of music through its transforms (one every
// 3.4 frames at 48 kHz, so the figure is their average) and its traces painted where the frame marks them
// dirty, at render scale 1 or 2.
void spectrumOfOneFrame (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    const juce::Rectangle<float> area { 12.0f, 10.0f, 368.0f, 294.0f };
    width::SpectrumTrace trace ({ [area] (float hz) { return area.getX() + std::log (hz / 20.0f) / std::log (1000.0f) * area.getWidth(); },
                                  [] (float spread) { return 282.0f - spread / 200.0f * 260.0f; }, area });
    juce::Image image (juce::Image::RGB, juce::roundToInt (400.0f * scale), juce::roundToInt (320.0f * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // Three seconds of a wide pad over a mono bass, looped: harmonics across the spectrum, each side its own.
    constexpr int length = 3 * 48000;
    std::vector<width::AnalysisFrame> music ((size_t) length);
    juce::Random random (5);

    for (int i = 0; i < length; ++i)
    {
        const auto t = juce::MathConstants<double>::twoPi * i / 48000.0;
        double left = 0.3 * std::sin (55.0 * t), right = left;

        for (int n = 1; n <= 24; ++n)
        {
            left += 0.05 / n * std::sin (220.0 * n * t);
            right += 0.05 / n * std::sin (220.0 * n * 1.004 * t + n);
        }

        left += 0.01 * (random.nextFloat() - 0.5f);
        right += 0.01 * (random.nextFloat() - 0.5f);
        music[(size_t) i] = { (float) left, (float) right, (float) (0.8 * left), (float) (1.2 * right) };
    }

    int at = 0, painted = 0;

    for (auto _ : state)
    {
        const auto dirty = trace.frameStep (music.data() + at, framePoints, 48000.0, true, true, 1.0 / 60.0);
        at = (at + framePoints) % (length - framePoints);

        if (! dirty.isEmpty())
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (dirty);
            g.fillAll (juce::Colours::black);
            trace.paintTraces (g);
            ++painted;
        }
    }

    state.counters["transforms_per_frame"] = benchmark::Counter ((double) trace.getTransforms(), benchmark::Counter::kAvgIterations);
    state.counters["painted_per_frame"] = benchmark::Counter ((double) painted, benchmark::Counter::kAvgIterations);
}

BENCHMARK (spreadAnalysisOfOneFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrumOfOneFrame)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (displayFrameWithAudio)->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 2, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (fullRepaint, warm, false)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (fullRepaint, cold, true)->Arg (0)->Unit (benchmark::kMillisecond);
