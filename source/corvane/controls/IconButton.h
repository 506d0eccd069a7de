#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // A momentary button with a stroked icon. Its help text is its hint and, up to the first ":", its title.
    class IconButton : public juce::Component
    {
    public:
        IconButton (juce::Path icon, const juce::String& helpText);

        std::function<void()> onClick;

        // An inactive button draws its icon dimmed and ignores clicks, Return and accessibility presses.
        void setActive (bool shouldBeActive);
        bool isActive() const noexcept { return active; }

        bool isHovered() const noexcept { return hovered; }
        bool isPressed() const noexcept { return pressed; }

        // Draws the focus ring without keyboard focus (previews and the gallery).
        bool forceFocusRing = false;

        //== juce::Component ========================================================================
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        // Public, so the handler can be built and checked without a window.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:

        bool canClick() const;

        juce::Path icon;
        bool hovered = false;
        bool pressed = false;
        bool active = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
    };
}
