#pragma once

#include "BandView.h"
#include "ScopeView.h"

#include "corvane/editor/TimedCallback.h"
#include "corvane/look/Accessibility.h"
#include "corvane/look/FrameSource.h"
#include "corvane/look/Glide.h"
#include "corvane/mirel/Finish.h"
#include "corvane/mirel/RenderScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace width
{
    class WidthProcessor;

    // The imager's display: the scope view on the left, the band view on the right. The two stand on one
    // background that the screen caches whole (its rings run under both, and one opaque image is one blit),
    // and one frame source steps both, so a display blank moves the trail and the markers together and only
    // the screen has to know whether it is shown.
    class WidthScreen : public juce::Component
    {
    public:
        explicit WidthScreen (WidthProcessor& processor);
        ~WidthScreen() override;

        // The current finish; Purple when empty.
        std::function<mirel::Finish()> getFinish;

        // Treats the screen as shown while it is off screen (tests, the gallery), so frames draw the scope.
        bool drawsOffScreen = false;

        // Lays the display out for a height of h; everything it draws lies above h.
        void setLayout (int h);

        // One display frame at time t (seconds), for both views.
        void frameStep (double seconds);

        // Largest background image in pixels: the base size at render scale 4 fits with room to spare,
        // larger components get a coarser background instead of a huge allocation.
        static constexpr int maximumBackgroundPixels = 1 << 23;

        // Where the band view starts: its margin left of the band area, which begins at 322.
        static constexpr int bandViewLeft = 310;

        ScopeView& getScope() noexcept { return scope; }
        const ScopeView& getScope() const noexcept { return scope; }
        BandView& getBands() noexcept { return bands; }
        const BandView& getBands() const noexcept { return bands; }

        //== Read-only state ============================================================================
        float getSeparatorX() const noexcept { return separatorX; }
        const juce::Image& getBackgroundImage() const noexcept { return background; }
        float getBackgroundScale() const noexcept { return backgroundScale; }
        int getBackgroundRenders() const noexcept { return backgroundRenders; }

        //== juce::Component ============================================================================
        void paint (juce::Graphics&) override;
        void resized() override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return corvane::groupHandler (*this); }

    private:
        bool isShown() const { return drawsOffScreen || isShowing(); }
        void renderBackground (float scale, mirel::Finish finish);
        void paintBackgroundPanel (juce::Graphics&);

        ScopeView scope;
        BandView bands;
        float separatorX = 0.0f;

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

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthScreen)
    };
}
