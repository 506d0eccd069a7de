#pragma once

#include "corvane/look/Glide.h"
#include "corvane/look/FrameSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // An on/off pill with a capitalised label and an optional icon. With a parameter it mirrors that
    // parameter (every toggle is one host gesture); without one it holds its own state.
    class ToggleChip : public juce::Component
    {
    public:
        ToggleChip (const juce::String& text, juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager);
        ~ToggleChip() override;

        // Runs with the new state after every click, Return key or accessibility press.
        std::function<void (bool)> onToggle;
        // Replaces the toggle when the chip is released with Alt held.
        std::function<void()> onAltClick;

        juce::String text;
        bool isOn = false;
        bool alertColour = false;
        bool showIcon = false;
        juce::Path icon;

        Glide hoverGlide { 0.0f, 0.0f, 80.0f };
        Glide stateGlide { 0.0f, 0.0f, 70.0f };

        void toggle();

        // Lights or darkens the chip (gliding there) without running onToggle: for a chip without a
        // parameter whose state comes from elsewhere.
        void setOn (bool on);
        int getIdealWidth() const;

        // One display frame at time t (seconds); the frame source calls this.
        void frameStep (double seconds);

        // Draws the focus ring without keyboard focus (previews and the gallery).
        bool forceFocusRing = false;

        //== juce::Component ========================================================================
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        // Public, so the handler can be built and checked without a window.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:

        void parameterChanged (float plainValue);
        void paintPill (juce::Graphics&);
        void paintKey (juce::Graphics&);

        std::unique_ptr<juce::ParameterAttachment> attachment;
        FrameClock frameClock;
        FrameSource frames;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleChip)
    };
}
