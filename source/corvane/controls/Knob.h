#pragma once

#include "corvane/look/Glide.h"
#include "WheelRules.h"
#include "corvane/look/FrameSource.h"
#include "corvane/processor/ParameterModulation.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // The framework's rotary control. It edits one host parameter through a ParameterAttachment: a drag is one
    // gesture and every single-shot edit (wheel notch, key, typed value, menu item) is a complete gesture.
    class Knob : public juce::Component
    {
    public:
        enum class Style
        {
            standard = 0,
            bipolar = 1
        };

        Knob (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager, const juce::String& name,
              Style style = Style::standard);
        ~Knob() override;

        // Runs after every value change the knob itself makes.
        std::function<void()> onValueChange;
        // May replace a proposed normalised value; gets the parameter's present normalised value too.
        std::function<float (float proposed, float current)> constrain;
        // Replaces the parameter's text in the value window when it returns something.
        std::function<juce::String()> valueText;
        // Reset value in plain units; the parameter's default when empty.
        std::function<float()> defaultValue;

        struct CustomColour
        {
            juce::Colour colour;
            bool enabled = false;
        };

        CustomColour customColour;
        bool showValue = true;
        // Draws the focus ring without keyboard focus (previews and the gallery).
        bool forceFocusRing = false;
        bool valueOnly = false;
        int knobSize = 1;

        float wheelStepNormalised = 0.04f;
        wheel::Rule wheelStep;

        // A host's modulation of the parameter: the dial shows the value the sound follows as a ring from the
        // set value, which the pointer, the value text and every edit keep. Continuous parameters only.
        void followModulation (const ParameterModulation* modulation) noexcept;
        // The normalised value the sound follows (the set one without modulation).
        float getModulatedValue() const noexcept { return modulated; }

        void setNormalisedValue (float newValue, bool partOfGesture);
        void resetToDefault();
        juce::String getValueText() const;
        bool setValueFromText (const juce::String& text);

        void showMenu();
        juce::PopupMenu buildMenu() const;
        void handleMenuResult (int result);

        void showTextEntry();
        void closeTextEntry();

        // One display frame at time t (seconds); the frame source calls this.
        void frameStep (double seconds);

        float getValue() const noexcept { return value; }
        Style getStyle() const noexcept { return style; }
        const Glide& getValueGlide() const noexcept { return valueGlide; }
        const Glide& getHoverGlide() const noexcept { return hoverGlide; }
        const Glide& getDragGlide() const noexcept { return dragGlide; }
        bool isDragging() const noexcept { return dragging; }
        float getWheelResidual() const noexcept { return wheelResidual; }
        juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }
        bool isWatchingOutsideClicks() const noexcept { return watcher.registered; }
        juce::MouseListener& getOutsideClickWatcher() noexcept { return watcher; }
        juce::Rectangle<float> getDialArea() const noexcept { return dialArea; }
        juce::Rectangle<int> getLabelArea() const noexcept { return labelArea; }
        juce::Rectangle<int> getValueArea() const noexcept { return valueArea; }

        // Whether clipboard text looks like a value worth pasting.
        static bool clipboardHoldsValue (const juce::String& clipboardText);

        //== juce::Component ========================================================================
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;
        void lookAndFeelChanged() override;
        // Public, so the handler can be built and checked without a window.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        class ValueInterface;

        // Forwards every mouse-down in the process while the text entry is open.
        struct OutsideClickWatcher final : juce::MouseListener
        {
            ~OutsideClickWatcher() override;
            void mouseDown (const juce::MouseEvent& e) override;
            void unregister();

            std::function<void (const juce::MouseEvent&)> onMouseDown;
            bool registered = false;
        };


        void parameterChanged (float plainValue);
        void layout();
        void postTextEntryClose (int entry);
        void paintMaterial (juce::Graphics&);
        void paintInstrument (juce::Graphics&);
        void paintStudio (juce::Graphics&);
        void paintNameAndValue (juce::Graphics&, juce::Rectangle<int> labelRow, juce::Rectangle<int> valueRow,
                                float labelSize, float valueSize);
        juce::Colour arcColour() const;
        bool showsFocus() const { return forceFocusRing || hasKeyboardFocus (false); }
        void paintModulation (juce::Graphics&) const;
        float rangeStart() const;

        juce::RangedAudioParameter& parameter;
        juce::ParameterAttachment attachment;
        const juce::String name;
        const Style style;

        float value = 0.0f;
        Glide valueGlide { 0.0f, 0.0f, 45.0f };
        Glide hoverGlide { 0.0f, 0.0f, 80.0f };
        Glide dragGlide { 0.0f, 0.0f, 60.0f };
        FrameClock frameClock;
        FrameSource frames;

        bool pendingDrag = false, dragging = false;
        juce::Point<int> dragAnchor;
        bool shiftAtAnchor = false;
        float anchorValue = 0.0f;

        juce::Rectangle<float> dialArea;
        juce::Rectangle<int> labelArea, valueArea;

        std::unique_ptr<juce::TextEditor> textEditor;
        int textEntry = 0; // counts entries, so a stale close message cannot close a newer editor
        OutsideClickWatcher watcher;

        float wheelResidual = 0.0f;

        const ParameterModulation* modulationSource = nullptr;
        const juce::AudioParameterFloat* continuous = nullptr;
        float modulated = 0.0f;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Knob)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
    };
}
