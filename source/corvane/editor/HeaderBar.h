#pragma once

#include "corvane/look/Palette.h"
#include "corvane/processor/CorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // The strip across the top of every editor: brand block, presets, undo/redo, A/B and settings.
    class HeaderBar : public juce::Component
    {
    public:
        HeaderBar (CorvaneProcessor& processor, const juce::String& productName);
        ~HeaderBar() override;

        // Set by the shell: the interface size and skin chosen in the settings menu.
        std::function<void (float)> onScale;
        std::function<void (Skin)> onSkin;
        // Set by the product: adds its own entries to the settings menu.
        std::function<void (juce::PopupMenu&)> onSettingsMenu;

        juce::Rectangle<int> getBrandArea() const noexcept { return brandArea; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void paintBrand (juce::Graphics&);

        CorvaneProcessor& processor;
        const juce::String productName;
        juce::Rectangle<int> brandArea;
        juce::Image logo;
        bool logoLoaded = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
    };
}
