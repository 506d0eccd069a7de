#pragma once

#include "corvane/look/AccessibleReading.h"
#include "corvane/look/Glide.h"
#include "corvane/mirel/Finish.h"
#include "corvane/mirel/RenderScale.h"
#include "width/ScopePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace width
{
    class WidthProcessor;

    // The screen's left half: the vectorscope with its fading trail, the correlation meter with its readout,
    // and "Play stereo audio" while no audio arrives. Its grid, letters and glass are drawn once into the
    // screen's background (paintBackground); it paints only what moves.
    class ScopeView : public juce::Component
    {
    public:
        explicit ScopeView (WidthProcessor& processor);
        ~ScopeView() override;

        // What the footer shows over the scope.
        static const char* const helpHint;

        // Lays the scope out for a display height of h, in its own coordinates, and forgets the trail.
        void setLayout (int h);

        // One display frame of dt seconds: drains the scope ring; while shown, animates and draws the trail.
        void frameStep (double dt, bool shown);

        // The scope's share of the screen's cached background: its grid and letters, the meter's glass and scale.
        void paintBackground (juce::Graphics&, mirel::Finish finish) const;

        //== Read-only state ============================================================================
        juce::Rectangle<float> getScopePanel() const noexcept { return scopePanel; }
        juce::Rectangle<float> getCorrBar() const noexcept { return corrBar; }
        juce::Rectangle<float> getCorrReadout() const noexcept { return corrReadout; }
        juce::Rectangle<int> getScopeImageArea() const noexcept { return scopeImageArea; }
        juce::Point<float> getScopeCentre() const noexcept { return scopeCentre; }
        float getScopeRadius() const noexcept { return scopeRadius; }

        const juce::Image& getScopeImage() const noexcept { return scopeImage; }
        float getScopeImageScale() const noexcept { return scopeImageScale; }
        float getRenderScale() const noexcept { return renderScale; }
        int getPointCount() const noexcept { return pointCount; }
        int getPlottedPoints() const noexcept { return plottedPoints; }
        float getScopeGain() const noexcept { return scopeGain; }
        int getSilentFrames() const noexcept { return silentFrames; }
        const corvane::Glide& getEmptyGlide() const noexcept { return emptyGlide; }
        const corvane::Glide& getCorrGlide() const noexcept { return corrGlide; }
        float getCorrShown() const noexcept { return corrShown; }
        const juce::String& getCorrText() const noexcept { return corrText; }

        // What a screen reader reads of the scope: whether it has signal, and the correlation.
        corvane::AccessibleReading& getScopeReading() noexcept { return scopeReading; }
        corvane::AccessibleReading& getCorrelationReading() noexcept { return correlationReading; }

        //== juce::Component ============================================================================
        void paint (juce::Graphics&) override;
        // No element of its own: its readings stand in the screen's group, as the eye reads the screen.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return createIgnoredAccessibilityHandler (*this); }

    private:
        // Returns how many points it drew.
        int plotPoints (double dt);
        // Returns whether anything of the trail is left.
        bool fadeTrail (double dt);
        void updateCorrelation (double dt);

        WidthProcessor& processor;

        juce::Rectangle<float> scopePanel, corrBar, corrReadout;
        juce::Point<float> scopeCentre;
        float scopeRadius = 100.0f;

        juce::Image scopeImage;
        juce::Rectangle<int> scopeImageArea;
        float scopeImageScale = 1.0f;
        mirel::DisplayCopy scopeOnDisplay;
        bool trailLeft = false;
        float renderScale = 1.0f;
        std::vector<ScopePoint> points;
        int pointCount = 0, plottedPoints = 0;
        bool pointsSilent = true; // this frame's points are all digital silence (or there are none)
        float scopeGain = 1.0f;
        int silentFrames = 1000;
        corvane::Glide emptyGlide { 0.0f, 0.0f, 260.0f };
        corvane::Glide corrGlide { 1.0f, 1.0f, 150.0f };
        double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;
        float corrShown = 2.0f;
        juce::String corrText;
        double textTimer = 1.0;

        corvane::AccessibleReading scopeReading, correlationReading;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeView)
    };
}
