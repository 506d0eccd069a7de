#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    enum class Skin : int
    {
        instrument = 0,
        studio = 1,
        material = 2
    };

    // Menu text of a skin the user may choose; empty for the material skin, which is never offered.
    juce::String skinMenuText (Skin skin);

    // The user-settings value of a skin ("instrument" or "dark"), and the skin a stored value selects.
    juce::String skinSettingValue (Skin skin);
    Skin skinFromSettingValue (const juce::String& value);

    // A product's accent colours. A fully transparent onLight means "derive it" (see accentInk).
    struct Accent
    {
        juce::Colour primary, secondary, onLight, extra;
    };

    // The process-wide colours every drawing routine reads at paint time.
    struct Palette
    {
        juce::Colour surface0, surface1, surface2, surface3, surface4, surface5, surface6;
        juce::Colour line0, line1, line2, line3;
        juce::Colour text1, text2, text3, text4;
        juce::Colour alert, caution, positive, window, highlight;
        bool isDark = true;
        Accent accent;
        Skin skin = Skin::studio;
    };

    // The material skin always lights in its own colours, whatever the product passes.
    Accent materialAccent();

    // The colours the palette holds before the first editor sets a skin.
    Palette startupPalette();

    // The current palette; holds the start-up colours until the first editor sets a skin.
    const Palette& palette();

    // Fills the current palette from the skin's column; the material skin replaces the accent.
    void setPalette (Skin skin, Accent accent);

    // Puts back a palette saved earlier with palette().
    void setPalette (const Palette& saved);

    bool isMaterial();

    juce::Colour accentInk (const Accent& accent);
    juce::Colour accentInk();

    // The accent that reads best on the current skin.
    juce::Colour accentColour();

    // Highlight behind the hovered popup-menu item.
    juce::Colour menuHighlight();

    juce::ColourGradient accentGradient (juce::Point<float> from, juce::Point<float> to, float alpha);
}
