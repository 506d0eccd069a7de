#pragma once

#include "WidthPlate.h"
#include "WidthScreen.h"

#include "corvane/controls/Knob.h"
#include "corvane/controls/ToggleChip.h"
#include "corvane/editor/CorvaneEditor.h"
#include "corvane/mirel/OutputStrip.h"
#include "width/WidthParameters.h"

namespace width
{
    class WidthProcessor;

    // The imager's editor: the width screen, the knob plate over its lower edge and the output strip.
    class WidthEditor final : public corvane::CorvaneEditor
    {
    public:
        explicit WidthEditor (WidthProcessor& processor);
        ~WidthEditor() override;

        static constexpr int baseWidth = 820;
        static constexpr int baseHeight = 560;

        void layoutContent (juce::Rectangle<int> area) override;

        // The settings menu's stereo spectrum switch: shows or hides it here and keeps the choice in the user settings.
        void setSpectrumShown (bool shown);

        WidthScreen& getScreen() noexcept { return screen; }
        WidthPlate& getPlate() noexcept { return plate; }
        mirel::OutputStrip& getStrip() noexcept { return strip; }
        corvane::Knob& getOutputKnob() noexcept { return outputKnob; }
        corvane::ToggleChip& getMonoChip() noexcept { return monoChip; }
        corvane::ToggleChip& getLinearPhaseChip() noexcept { return linearPhaseChip; }
        corvane::ToggleChip& getListenChip (ListenMode mode) noexcept { return mode == ListenMode::mid ? listenMidChip : listenSideChip; }

    private:
        WidthScreen screen;
        WidthPlate plate;
        corvane::Knob outputKnob;
        mirel::OutputStrip strip;
        corvane::ToggleChip monoChip, linearPhaseChip;

        // Listen: Mid and Side over the scope, lit for the mode they play; neither lit is Stereo.
        corvane::ToggleChip listenMidChip, listenSideChip;
        juce::ParameterAttachment listenAttachment;

        JUCE_DECLARE_WEAK_REFERENCEABLE (WidthEditor)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidthEditor)
    };
}
