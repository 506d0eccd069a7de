#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace width
{
    // A band's solo switch: a small round "S" on its column, lit in the accent colour while the band is heard
    // alone. Every click is one gesture on the parameter, as the footer's switches make it; solo is
    // monitoring, so the framework keeps it out of the undo history.
    class SoloButton : public juce::Component
    {
    public:
        SoloButton (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager);

        // The round face's diameter; the button is exactly that square.
        static constexpr int diameter = 14;

        bool isOn() const noexcept { return on; }
        void toggle();

        //== juce::Component ============================================================================
        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }
        // Public, so tests can build it without a window.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        juce::ParameterAttachment attachment;
        bool on = false, hovered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoloButton)
    };
}
