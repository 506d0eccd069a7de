#pragma once

#include "corvane/controls/Knob.h"
#include "corvane/look/Accessibility.h"
#include "corvane/mirel/Finish.h"
#include "corvane/mirel/PlateRenderer.h"

namespace width
{
    class WidthProcessor;

    // The knob plate under the width screen: three band widths and Stereoize, two crossovers, and balance.
    class WidthPlate : public juce::Component
    {
    public:
        explicit WidthPlate (WidthProcessor& processor);

        std::function<mirel::Finish()> getFinish;

        // The face of the plate; the margin around it only holds its shadow.
        juce::Rectangle<int> innerBounds() const;
        static constexpr int numKnobs = 7;
        std::array<corvane::Knob*, numKnobs> getKnobs() noexcept;

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return corvane::groupHandler (*this); }

    private:
        float columnWidth() const;

        corvane::Knob lowWidth, midWidth, highWidth, stereoize, lowXover, highXover, balance;
        mirel::PlateRenderer plate;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthPlate)
    };
}
