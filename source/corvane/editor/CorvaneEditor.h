#pragma once

#include "FooterBar.h"
#include "HeaderBar.h"
#include "QuietXErrors.h"
#include "TimedCallback.h"

#include "corvane/controls/ToggleChip.h"
#include "corvane/look/LookAndFeel.h"
#include "corvane/look/Palette.h"
#include "corvane/mirel/RenderScale.h"
#include "corvane/processor/CorvaneProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace corvane
{
    // The family's editor window: content laid out once at the product's base size and scaled as a whole,
    // header and footer bars, the Bypass/Delta/Match switches, size rules and the shared look-and-feel.
    class CorvaneEditor : public juce::AudioProcessorEditor,
                          public RenderScaleAnchor
    {
    public:
        // The scaled child that holds everything else.
        class Content : public juce::Component
        {
        public:
            Content();

            std::function<void (juce::Rectangle<int>)> onLayout;
            juce::Rectangle<int> plateArea;
            const juce::Image& getGrain() const noexcept { return grain; }

            void paint (juce::Graphics&) override;
            void resized() override;

        private:
            // Only scales and lays out: a screen reader sees its children, not it.
            std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
            {
                return createIgnoredAccessibilityHandler (*this);
            }

            juce::Image grain;

            JUCE_DECLARE_NON_COPYABLE (Content)
        };

        // The user's corner drag keeps the proportions; a size the host imposes is only clamped.
        class Constrainer : public juce::ComponentBoundsConstrainer
        {
        public:
            std::function<bool()> keepAspect;

            void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                              const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                              bool isStretchingBottom, bool isStretchingRight) override;
        };

        CorvaneEditor (CorvaneProcessor& processor, const juce::String& productName, Accent accent,
                       int baseWidth, int baseHeight);
        ~CorvaneEditor() override;

        //== juce::Component ==========================================================================
        std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void parentSizeChanged() override;

        // Places the product's components in the area between header and footer (content coordinates).
        virtual void layoutContent (juce::Rectangle<int> area) = 0;

        //== RenderScaleAnchor ========================================================================
        float stableRenderScale (float currentScale) override;

        void setScale (float scale);
        void setSkin (Skin skin);
        void refreshMatchChip();
        // "Match" when off; with the gain to the nearest half decibel when on ("Match +1.5", never "-0.0").
        static juce::String matchLabel (bool enabled, float gainDb);

        // The size steps the timers run; public so the resize rules can be driven without waiting.
        void settleStep();
        void hostNudgeStep();

        Content& getContent() noexcept { return content; }
        HeaderBar& getHeader() noexcept { return header; }
        FooterBar& getFooter() noexcept { return footer; }
        ToggleChip& getBypassChip() noexcept { return bypassChip; }
        ToggleChip& getDeltaChip() noexcept { return deltaChip; }
        ToggleChip& getMatchChip() noexcept { return matchChip; }
        Constrainer& getSizeRules() noexcept { return constrainer; }
        bool isRendererSwitched() const noexcept { return rendererSwitched; }
        float getFrozenRenderScale() const noexcept { return frozenRenderScale; }
        bool isSettlePending() const noexcept { return settleTimer.isTimerRunning(); }
        bool isHostNudgePending() const noexcept { return hostNudgeTimer.isTimerRunning(); }
        juce::Rectangle<int> getProductArea() const noexcept { return productArea; }

        static constexpr float minimumScale = 0.6f;
        static constexpr float maximumScale = 3.0f;

        // Editors of this module that are open now, and whether they share one look-and-feel.
        static int openEditorCount();
        static std::shared_ptr<LookAndFeel> sharedLookAndFeel();

    protected:
        // The last statement of a product editor's constructor: makes the window resizable and sizes it.
        void finishSetup();

        CorvaneProcessor& getCorvaneProcessor() noexcept { return processor; }

    private:
        struct Size
        {
            int width = 0, height = 0;
            bool operator== (const Size&) const = default;
        };

        void layoutShell (juce::Rectangle<int> bounds);
        void applySkin();
        void sizeToScale (float scale);

        // First, so it outlives the editor's windows and menus.
        QuietXErrors quietXErrors;
        CorvaneProcessor& processor;
        const int baseWidth, baseHeight;
        Accent accent;
        std::shared_ptr<LookAndFeel> lookAndFeel;
        Content content;
        HeaderBar header;
        FooterBar footer;
        Constrainer constrainer;
        ToggleChip bypassChip, deltaChip, matchChip;
        TimedCallback matchRefreshTimer;
        bool rendererSwitched = false;
        float frozenRenderScale = 0.0f;
        Size lastSettledSize, lastFitSize;
        bool fitPending = false;
        int previousEngine = -1;
        TimedCallback settleTimer, hostNudgeTimer;
        Size lastNudgeParentSize;
        juce::Rectangle<int> productArea;

        JUCE_DECLARE_WEAK_REFERENCEABLE (CorvaneEditor)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneEditor)
    };
}
