/*
 * Declares how JUCE's stock widgets are sized and drawn once this look-and-feel is set on them;
 * JUCE calls the overrides while it lays out and paints. Colours arrive by a separate step,
 * applyPalette, which copies the process-wide palette into JUCE's colour IDs. Those copies do not
 * follow later palette changes, so setPalette needs an applyPalette after it for the widgets to
 * match.
 */
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace corvane
{
    // Gives JUCE's own widgets (menus, alerts, text editors, buttons, tooltips, the corner grip) the
    // framework's look. Colours come from the palette through applyPalette.
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel();

        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isHighlighted, bool isDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

        void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                           juce::TextLayout&) override;
        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        // icon and textColour may be null: JUCE passes null for an item without an icon or a
        // colour of its own.
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;
        juce::Font getPopupMenuFont() override;
        // idealWidth and idealHeight are results, written through the references. JUCE asks for
        // them before it lays the menu out, so they must leave room for what drawPopupMenuItem
        // paints.
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        int getPopupMenuBorderSize() override;

        void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

        // The size returned here becomes the width and height handed to drawTooltip, so both must
        // lay the text out alike.
        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    private:
        friend void applyPalette (LookAndFeel&);
        // Starts empty, a state that no Skin value can express, since 0 is already instrument.
        std::optional<Skin> appliedSkin;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };

    // Sets the look-and-feel's colour scheme and colour IDs from the current palette.
    void applyPalette (LookAndFeel& lookAndFeel);
}
