#pragma once

#include "SoloButton.h"
#include "SpectrumTrace.h"

#include "corvane/look/AccessibleReading.h"
#include "corvane/look/Glide.h"
#include "width/BandAnalysis.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace width
{
    class WidthProcessor;

    // The screen's right half: the three bands over a logarithmic frequency axis. Bands drag up and down for
    // their widths, crossover lines drag sideways, beside each band's setting stands its measured spread, and
    // above each column sits its solo button. Its frequency grid is drawn once into the screen's background
    // (paintBackground).
    class BandView : public juce::Component
    {
    public:
        struct Target
        {
            static constexpr int none = 0, crossover = 1, band = 2, spread = 3;

            int kind = none;
            int index = -1;

            bool operator== (const Target& other) const noexcept { return kind == other.kind && index == other.index; }
            bool operator!= (const Target& other) const noexcept { return ! operator== (other); }
        };

        explicit BandView (WidthProcessor& processor);
        ~BandView() override;

        // Room on every side of the band area for the handles and the crossover circles.
        static constexpr float margin = 12.0f;

        // Lays the bands out for a display height of h; everything they draw lies above h.
        void setLayout (int h);

        // One display frame of dt seconds: takes the analysis feed's frames; while shown, measures and animates.
        void frameStep (double dt, bool shown);

        // Whether the audio thread copies its blocks for the spread analysis.
        void setAnalysisWanted (bool wanted);

        // The bands' share of the screen's cached background: the frequency grid and the 100 % line.
        void paintBackground (juce::Graphics&) const;

        float xForFrequency (float hz) const;
        float crossoverX (int i) const;
        Target findTarget (juce::Point<float> position) const;

        //== Read-only state ============================================================================
        Target getHover() const noexcept { return hover; }
        Target getDrag() const noexcept { return drag; }
        float getDragValue() const noexcept { return dragValue; }
        float getWidthPercent (int band) const noexcept { return widths[(size_t) band]; }
        float getCrossoverHz (int i) const noexcept { return crossovers[(size_t) i]; }
        // What the sound follows under a host's modulation (the set values without one).
        float getModulatedWidthPercent (int band) const noexcept { return modulated[(size_t) band]; }
        float getModulatedCrossoverHz (int i) const noexcept { return modulated[3 + (size_t) i]; }

        juce::Rectangle<float> getBandArea() const noexcept { return bandArea; }
        float getBaseline() const noexcept { return baseline; }
        float getFullHeight() const noexcept { return fullHeight; }
        const corvane::Glide& getNeutralGlide() const noexcept { return neutralGlide; }

        // A band's measured spread, live: the reading of the output and of the input, and how much of the
        // marker shows (0 while there is nothing to read, 1 fully).
        const SpreadReading& getOutputSpread (int band) const noexcept { return spreads[(size_t) band].output; }
        const SpreadReading& getInputSpread (int band) const noexcept { return spreads[(size_t) band].input; }
        float getSpreadPresence (int band) const noexcept { return spreads[(size_t) band].presence.current; }
        int getAnalysedFrames() const noexcept { return analysedFrames; }

        // Where band i's width handle stands, and the box its width label fills.
        juce::Point<float> handlePosition (int band) const;
        juce::Rectangle<float> bandLabelArea (int band) const;

        // Band i's solo switch, above the left part of its column.
        SoloButton& getSoloButton (int band) noexcept { return *solos[(size_t) band]; }

        // Where band i's output marker stands, and the area a pointer over it hovers.
        float spreadY (float spread) const noexcept;
        juce::Rectangle<float> spreadMarkerArea (int band) const;

        // The box band i's tag fills beside its output marker, standing at an output spread.
        juce::Rectangle<float> spreadTagArea (int band, float output, const juce::String& tag) const;

        // The tag a hovered marker shows, each spread with its left/right correlation:
        // "IN 40 % +0.62  →  OUT 75 % +0.31".
        static juce::String spreadTag (const SpreadReading& input, const SpreadReading& output);

        // A band's label: "MONO" at 0 %, else the rounded width as in "150 %".
        static juce::String bandLabel (float percent);

        // What a screen reader reads of the bands: each band's measured spread. The band and crossover
        // handles are not offered to it: the plate's knobs carry the same five parameters, and a second
        // slider for each would be read twice.
        corvane::AccessibleReading& getSpreadReading (int band) noexcept { return *spreadReadings[(size_t) band]; }

        // The spoken form of a band's spread: "in 40 %, correlation +0.62, out 75 %, correlation +0.31".
        static corvane::ReadingValue spreadValue (const SpreadReading& input, const SpreadReading& output);

        // The stereo spectrum behind the bands, shown unless the user settings hide it, and its summary for
        // a screen reader.
        static constexpr const char* spectrumSettingKey = "showStereoSpectrum";
        void setSpectrumShown (bool shouldShow);
        bool isSpectrumShown() const noexcept { return spectrum.isShown(); }
        const SpectrumTrace& getSpectrum() const noexcept { return spectrum; }
        corvane::AccessibleReading& getSpectrumReading() noexcept { return *spectrumReading; }

        // Whether the "100 %" mark shows: not while the high band's top is within 22 pixels of the 100 % line.
        bool showsHundredMark() const;

        //== juce::Component ============================================================================
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        // No element of its own: its readings stand in the screen's group, after the scope's.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return createIgnoredAccessibilityHandler (*this); }

    private:
        struct BandGeometry
        {
            float left, right, top;
            juce::Point<float> handle;
        };

        BandGeometry bandGeometry (int band) const;
        static Target bandUnderMarker (Target target) noexcept;
        void setHover (Target target);
        void updateHint();
        void updateCursor();
        bool isActive (Target target) const noexcept { return target == hover || target == drag; }
        juce::ParameterAttachment& attachmentFor (Target target);
        void repaintBands();
        void layoutChildren();

        void paintBands (juce::Graphics&);
        void paintSpreads (juce::Graphics&);
        void paintLabelBacking (juce::Graphics&, juce::Rectangle<float> text) const;
        void paintSpreadTags (juce::Graphics&);
        void updateSpreads (double dt);
        void updateSpectrumPointer (std::optional<juce::Point<float>> position);
        void repaintAll (const juce::RectangleList<int>& areas);
        juce::Range<float> spreadMarkerSpan (int band) const;
        juce::Rectangle<int> spreadRepaintArea (int band, float output, float input, const juce::String& tag) const;

        WidthProcessor& processor;
        std::array<juce::RangedAudioParameter*, 5> parameters {};
        std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;

        std::array<float, 3> widths { 100.0f, 100.0f, 100.0f };
        std::array<float, 2> crossovers { 150.0f, 4000.0f };
        std::array<float, 5> modulated { 100.0f, 100.0f, 100.0f, 150.0f, 4000.0f }; // widths, then crossovers
        void followModulation();
        void paintModulation (juce::Graphics&) const;

        juce::Rectangle<float> bandArea;
        float baseline = 0.0f;
        float fullHeight = 1.0f;

        Target hover, drag;
        float lastDragPos = 0.0f;
        float dragValue = 0.0f;

        corvane::Glide neutralGlide { 0.0f, 0.0f, 260.0f };

        // -- measured spread per band ----------------------------------------------------------------
        struct SpreadMarker
        {
            SpreadReading output, input;
            corvane::Glide outputGlide { 0.0f, 0.0f, 120.0f }, inputGlide { 0.0f, 0.0f, 120.0f };
            corvane::Glide presence { 0.0f, 0.0f, 260.0f };
            float drawnOutput = 0.0f, drawnInput = 0.0f, drawnPresence = 0.0f; // as last painted
            juce::String drawnTag;
        };

        BandAnalysis analysis;
        std::vector<AnalysisFrame> analysisFrames;
        int analysedFrames = 0;
        int quietFrames = 1000;
        std::array<SpreadMarker, 3> spreads;

        SpectrumTrace spectrum;

        std::array<std::unique_ptr<corvane::AccessibleReading>, 3> spreadReadings;
        std::unique_ptr<corvane::AccessibleReading> spectrumReading;
        std::array<std::unique_ptr<SoloButton>, 3> solos;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandView)
    };
}
