#pragma once

#include "corvane/look/Accessibility.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // The help line under every editor: shows the hint of whatever the mouse is over, and the switch chips
    // laid out from the right edge.
    class FooterBar : public juce::Component
    {
    public:
        explicit FooterBar (juce::Component& watched);

        static const char* defaultText();
        static const char* shortDefaultText();

        // Appends a chip left of those already added.
        void addChip (juce::Component& chip, int width);

        const juce::String& getHint() const noexcept { return hint; }

        // The hint a mouse over the component shows: its own, or the nearest ancestor's.
        static juce::String hintFor (juce::Component* component);

        // The area the help text may use; empty when it is too narrow to show any text.
        juce::Rectangle<int> textArea() const;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return groupHandler (*this); }

    private:
        struct Chip
        {
            juce::Component::SafePointer<juce::Component> component;
            int width = 0;
        };

        [[maybe_unused]] juce::Component& watched;
        std::vector<Chip> chips;
        juce::String hint;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterBar)
    };
}
