#pragma once

#include "corvane/look/AccessibleReading.h"
#include "corvane/look/Glide.h"
#include "width/StereoSpectrum.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

namespace width
{
    // The band view's stereo spectrum: the measured spread per sixth of an octave behind the band columns,
    // the output as the main trace and the input as a fainter one, the output in the warning colour where
    // left and right are out of phase, and gaps where a band is too quiet to read. It keeps what it last
    // drew and asks for a repaint only where a transform moved a pixel; while the audio is quiet it holds and
    // fades, computing nothing.
    class SpectrumTrace
    {
    public:
        // Where the band view puts a frequency and a spread.
        struct Axes
        {
            std::function<float (float)> xForFrequency, yForSpread;
            juce::Rectangle<float> area; // the band area: the traces and the tag stay inside it
        };

        explicit SpectrumTrace (Axes axes);

        // One display frame of dt seconds with this frame's analysis frames. sounding: the frames carried
        // signal; live: the audio has not been quiet long enough for the view's readings to fade. Returns
        // the area that needs painting again (empty when nothing visible changed).
        juce::RectangleList<int> frameStep (const AnalysisFrame* frames, int numFrames, double sampleRate, bool sounding, bool live,
                                        double dt);

        // Hidden, it computes nothing and draws nothing. Returns the area to paint again.
        juce::RectangleList<int> setShown (bool shouldShow);
        bool isShown() const noexcept { return shown; }

        // The pointer's x over the band area, or none; the tag shows the band under it. Returns the area to
        // paint again.
        juce::RectangleList<int> setPointer (std::optional<float> x);

        // The traces, behind the band columns, and the hovered band's tag, above everything.
        void paintTraces (juce::Graphics&) const;
        void paintTag (juce::Graphics&) const;

        // The band view was laid out again.
        void setArea (juce::Rectangle<float> bandArea) noexcept { axes.area = bandArea; }

        //== Read-only state ============================================================================
        struct Drawn
        {
            SpreadReading input, output;
        };

        const Drawn& getDrawn (int band) const noexcept { return drawn[(size_t) band]; }
        float getPresence() const noexcept { return drawnPresence; }
        int getTransforms() const noexcept { return transforms; }
        int getHoveredBand() const noexcept { return hoveredBand; }
        juce::String getTag() const { return tagText(); }
        const StereoSpectrum& getSpectrum() const noexcept { return spectrum; }

        // The band nearest a frequency.
        static int bandAt (float hz) noexcept;

        // "160 Hz", "1.6 kHz", "12 kHz".
        static juce::String frequencyText (float hz);

        // What a screen reader hears: where the output is widest and which parts are out of phase.
        corvane::ReadingValue summary() const;

        // The warning colour of the palette, for out-of-phase stretches.
        static juce::Colour warningInk();

    private:
        juce::Rectangle<float> point (int band, const SpreadReading& reading) const;
        juce::Rectangle<int> bandArea (const std::array<Drawn, StereoSpectrum::numBands>& state, int band) const;
        juce::Rectangle<int> traceArea (const std::array<Drawn, StereoSpectrum::numBands>& state) const;
        juce::Rectangle<float> tagArea() const;
        juce::String tagText() const;
        static juce::Rectangle<int> tagRepaintArea (juce::Rectangle<float> tag);

        Axes axes;
        StereoSpectrum spectrum;
        std::array<Drawn, StereoSpectrum::numBands> drawn {};
        corvane::Glide presence { 0.0f, 0.0f, 260.0f };
        float drawnPresence = 0.0f;
        bool shown = true;
        int transforms = 0;
        int hoveredBand = -1;
        juce::String drawnTag;
    };
}
