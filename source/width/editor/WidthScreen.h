#pragma once

#include "corvane/look/Glide.h"
#include "corvane/mirel/Finish.h"
#include "corvane/mirel/RenderScale.h"
#include "width/BandAnalysis.h"
#include "width/ScopePoint.h"
#include "corvane/editor/TimedCallback.h"
#include "corvane/look/Accessibility.h"
#include "corvane/look/AccessibleReading.h"
#include "corvane/look/FrameSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace width
{
    class WidthProcessor;

    // The imager's display: a vectorscope with a correlation meter on the left, the three bands over a
    // logarithmic frequency axis on the right. Bands drag up and down for their widths, crossover lines
    // drag sideways.
    class WidthScreen : public juce::Component
    {
    public:
        struct ScreenTarget
        {
            static constexpr int none = 0, crossover = 1, band = 2, spread = 3;

            int kind = none;
            int index = -1;

            bool operator== (const ScreenTarget& other) const noexcept { return kind == other.kind && index == other.index; }
            bool operator!= (const ScreenTarget& other) const noexcept { return ! operator== (other); }
        };

        explicit WidthScreen (WidthProcessor& processor);
        ~WidthScreen() override;

        // The current finish; Purple when empty.
        std::function<mirel::Finish()> getFinish;

        // Treats the screen as shown while it is off screen (tests, the gallery), so frames draw the scope.
        bool drawsOffScreen = false;

        // Lays the display out for a height of h; everything it draws lies above h.
        void setLayout (int h);

        // One display frame at time t (seconds): drains the scope ring, animates and draws the trail.
        void frameStep (double seconds);

        float xForFrequency (float hz) const;
        float crossoverX (int i) const;
        ScreenTarget findTarget (juce::Point<float> position) const;

        // Largest background image in pixels: the base size at render scale 4 fits with room to spare,
        // larger components get a coarser background instead of a huge allocation.
        static constexpr int maximumBackgroundPixels = 1 << 23;

        //== Read-only state ============================================================================
        ScreenTarget getHover() const noexcept { return hover; }
        ScreenTarget getDrag() const noexcept { return drag; }
        float getDragValue() const noexcept { return dragValue; }
        float getWidthPercent (int band) const noexcept { return widths[(size_t) band]; }
        float getCrossoverHz (int i) const noexcept { return crossovers[(size_t) i]; }

        juce::Rectangle<float> getScopePanel() const noexcept { return scopePanel; }
        juce::Rectangle<float> getBandArea() const noexcept { return bandArea; }
        juce::Rectangle<float> getCorrBar() const noexcept { return corrBar; }
        juce::Rectangle<float> getCorrReadout() const noexcept { return corrReadout; }
        juce::Rectangle<int> getScopeImageArea() const noexcept { return scopeImageArea; }
        juce::Point<float> getScopeCentre() const noexcept { return scopeCentre; }
        float getScopeRadius() const noexcept { return scopeRadius; }
        float getBaseline() const noexcept { return baseline; }
        float getFullHeight() const noexcept { return fullHeight; }
        float getSeparatorX() const noexcept { return separatorX; }

        const juce::Image& getScopeImage() const noexcept { return scopeImage; }
        float getScopeImageScale() const noexcept { return scopeImageScale; }
        float getRenderScale() const noexcept { return renderScale; }
        int getPointCount() const noexcept { return pointCount; }
        int getPlottedPoints() const noexcept { return plottedPoints; }
        float getScopeGain() const noexcept { return scopeGain; }
        int getSilentFrames() const noexcept { return silentFrames; }
        const corvane::Glide& getEmptyGlide() const noexcept { return emptyGlide; }
        const corvane::Glide& getNeutralGlide() const noexcept { return neutralGlide; }
        const corvane::Glide& getCorrGlide() const noexcept { return corrGlide; }
        float getCorrShown() const noexcept { return corrShown; }
        const juce::String& getCorrText() const noexcept { return corrText; }

        const juce::Image& getBackgroundImage() const noexcept { return background; }
        float getBackgroundScale() const noexcept { return backgroundScale; }
        int getBackgroundRenders() const noexcept { return backgroundRenders; }

        // A band's measured spread, live: the reading of the output and of the input, and how much of the
        // marker shows (0 while there is nothing to read, 1 fully).
        const SpreadReading& getOutputSpread (int band) const noexcept { return spreads[(size_t) band].output; }
        const SpreadReading& getInputSpread (int band) const noexcept { return spreads[(size_t) band].input; }
        float getSpreadPresence (int band) const noexcept { return spreads[(size_t) band].presence.current; }
        int getAnalysedFrames() const noexcept { return analysedFrames; }

        // Where band i's output marker stands, and the area a pointer over it hovers.
        float spreadY (float spread) const noexcept;
        juce::Rectangle<float> spreadMarkerArea (int band) const;

        // The tag a hovered marker shows: "IN 40 %  →  OUT 75 %".
        static juce::String spreadTag (const SpreadReading& input, const SpreadReading& output);

        // A band's label: "MONO" at 0 %, else the rounded width as in "150 %".
        static juce::String bandLabel (float percent);

        // What a screen reader reads of the screen: whether the scope has signal, the correlation, and each
        // band's measured spread. The band and crossover handles are not offered to it: the plate's knobs
        // carry the same five parameters, and a second slider for each would be read twice.
        corvane::AccessibleReading& getScopeReading() noexcept { return scopeReading; }
        corvane::AccessibleReading& getCorrelationReading() noexcept { return correlationReading; }
        corvane::AccessibleReading& getSpreadReading (int band) noexcept { return *spreadReadings[(size_t) band]; }

        // The spoken form of a band's spread: "in 40 %, out 75 %".
        static corvane::ReadingValue spreadValue (const SpreadReading& input, const SpreadReading& output);

        // Whether the "100 %" mark shows: not while the high band's top is within 22 pixels of the 100 % line.
        bool showsHundredMark() const;

        // The readout text for a correlation: "+0.85", "0.00", "−0.42".
        static juce::String correlationText (float correlation);

        //== juce::Component ============================================================================
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return corvane::groupHandler (*this); }

    private:
        struct BandGeometry
        {
            float left, right, top;
            juce::Point<float> handle;
        };

        BandGeometry bandGeometry (int band) const;
        static ScreenTarget bandUnderMarker (ScreenTarget target) noexcept;
        void setHover (ScreenTarget target);
        void updateHint();
        void updateCursor();
        bool isActive (ScreenTarget target) const noexcept { return target == hover || target == drag; }
        juce::ParameterAttachment& attachmentFor (ScreenTarget target);

        void renderBackground (float scale, mirel::Finish finish);
        void paintBackgroundPanel (juce::Graphics&);
        void paintScopeBackground (juce::Graphics&, mirel::Finish finish);
        void paintFrequencyGrid (juce::Graphics&);
        void paintScope (juce::Graphics&);
        void paintBands (juce::Graphics&);
        void paintEmptyStates (juce::Graphics&);

        // Returns how many points it drew.
        int plotPoints (double dt);
        // Returns whether anything of the trail is left.
        bool fadeTrail (double dt);
        void updateCorrelation (double dt);
        void updateSpreads (double dt);
        void paintSpreads (juce::Graphics&);
        juce::Range<float> spreadMarkerSpan (int band) const;
        void layoutReadings();
        juce::Rectangle<int> spreadRepaintArea (int band, float output, float input, bool withTag) const;

        WidthProcessor& processor;
        std::array<juce::RangedAudioParameter*, 5> parameters {};
        std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;

        std::array<float, 3> widths { 100.0f, 100.0f, 100.0f };
        std::array<float, 2> crossovers { 150.0f, 4000.0f };

        juce::Rectangle<float> scopePanel, bandArea, corrBar, corrReadout;
        juce::Point<float> scopeCentre;
        float scopeRadius = 100.0f;
        float baseline = 0.0f;
        float fullHeight = 1.0f;
        float separatorX = 0.0f;

        ScreenTarget hover, drag;
        float lastDragPos = 0.0f;
        float dragValue = 0.0f;

        // -- vectorscope and correlation ------------------------------------------------------------
        juce::Image scopeImage;
        juce::Rectangle<int> scopeImageArea;
        float scopeImageScale = 1.0f;
        mirel::DisplayCopy scopeOnDisplay;
        bool trailLeft = false;
        float renderScale = 1.0f;
        std::vector<ScopePoint> points;
        int pointCount = 0, plottedPoints = 0;
        float scopeGain = 1.0f;
        int silentFrames = 1000;
        corvane::Glide emptyGlide { 0.0f, 0.0f, 260.0f };
        corvane::Glide neutralGlide { 0.0f, 0.0f, 260.0f };
        corvane::Glide corrGlide { 1.0f, 1.0f, 150.0f };
        double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;
        float corrShown = 2.0f;
        juce::String corrText;
        double textTimer = 1.0;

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

        // -- cached static drawing --------------------------------------------------------------------
        juce::Image background;
        mirel::DisplayCopy backgroundOnDisplay;
        juce::String backgroundKey;
        float backgroundScale = 1.0f;
        int backgroundRenders = 0;

        corvane::FrameClock frameClock;
        corvane::FrameSource frames;

        // A hidden screen gets no frames, so a slow check stops the audio thread's copies for it too.
        corvane::TimedCallback feedCheck;

        corvane::AccessibleReading scopeReading, correlationReading;
        std::array<std::unique_ptr<corvane::AccessibleReading>, 3> spreadReadings;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthScreen)
    };
}
