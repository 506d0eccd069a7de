/*
 * Carries the current palette into JUCE's widgets along two paths. applyPalette copies colours
 * into the look-and-feel's colour table, which stock JUCE drawing and the tooltip read, so it has
 * to run again after each change of skin or accent. The other drawing overrides here read
 * palette() while painting and follow such a change at the next repaint. Menu and tooltip code
 * comes in pairs, one method measuring and another drawing, and the margins and fonts of a pair
 * have to stay in step.
 */
#include "LookAndFeel.h"

#include "Drawing.h"
#include "Fonts.h"

#include <cmath>

namespace corvane
{
    namespace
    {
        bool isInstrument()
        {
            return palette().skin == Skin::instrument;
        }

        // Width and height of a rectangle that must not turn negative.
        juce::Rectangle<float> box (float x, float y, float w, float h)
        {
            // Insets can exceed a component that is still tiny: an outline in a component 0 wide
            // asks for 0 - 1 = -1 and gets 0.
            return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
        }

        // Shared by getTooltipBounds and drawTooltip, so the text is drawn in the font it was
        // measured with.
        juce::Font tooltipFont()
        {
            return interfaceFont (12.5f, weight::regular);
        }
    }

    LookAndFeel::LookAndFeel()
    {
        applyPalette (*this);
    }

    void applyPalette (LookAndFeel& laf)
    {
        const auto& p = palette();
        const auto accent = accentColour();

        // Setting the scheme makes JUCE reset its standard colour IDs from these nine values, so
        // it has to come before the loop below, or it would overwrite the individual colours.
        laf.setColourScheme ({ p.surface1, p.surface3, p.surface4, p.line0, p.text1, p.surface4, p.surface0,
                               p.accent.primary, p.text1 });

        // Overrides where the scheme's choice does not suit. The instrument skin swaps text and
        // surface for tooltips, giving a dark tip on a light interface, and keeps the caret in the
        // text colour rather than the accent.
        const std::pair<int, juce::Colour> ids[] = {
            { juce::PopupMenu::backgroundColourId, p.surface4 },
            { juce::PopupMenu::textColourId, p.text1 },
            { juce::PopupMenu::highlightedBackgroundColourId, menuHighlight() },
            { juce::PopupMenu::highlightedTextColourId, p.text1 },
            { juce::TextEditor::backgroundColourId, p.surface0 },
            { juce::TextEditor::textColourId, p.text1 },
            { juce::TextEditor::highlightColourId, accent.withAlpha (0.35f) },
            // The scheme's highlighted text (surface0) would be unreadable on that translucent highlight.
            { juce::TextEditor::highlightedTextColourId, p.text1 },
            { juce::TextEditor::outlineColourId, p.line1 },
            { juce::TextEditor::focusedOutlineColourId, accent },
            { juce::CaretComponent::caretColourId, p.skin == Skin::instrument ? p.text1 : p.accent.primary },
            { juce::AlertWindow::backgroundColourId, p.surface4 },
            { juce::AlertWindow::textColourId, p.text1 },
            { juce::AlertWindow::outlineColourId, p.line1 },
            { juce::TextButton::buttonColourId, p.surface5 },
            { juce::TextButton::textColourOffId, p.text1 },
            { juce::TextButton::textColourOnId, p.text1 },
            { juce::ScrollBar::thumbColourId, p.line1 },
            { juce::TooltipWindow::backgroundColourId, p.skin == Skin::instrument ? p.text1 : p.surface4 },
            { juce::TooltipWindow::textColourId, p.skin == Skin::instrument ? p.surface4 : p.text1 },
            { juce::TooltipWindow::outlineColourId, p.line1 },
        };

        for (const auto& [id, colour] : ids)
            laf.setColour (id, colour);

        // Fonts named by JUCE's default sans placeholder resolve per skin: drop typefaces and glyphs that were
        // resolved before (or for another skin), or such text keeps the old face, or stays invisible when the
        // machine has no fonts of its own.
        if (laf.appliedSkin != p.skin)
        {
            // Recording the skin keeps a change of accent alone from emptying the caches. The
            // clearing affects the whole process, not just this look-and-feel, and fonts are then
            // resolved again through getTypefaceForFont.
            laf.appliedSkin = p.skin;
            juce::Typeface::clearTypefaceCache();
        }
    }

    // Only fonts that carry JUCE's default sans placeholder are redirected to the embedded faces;
    // a font that names its typeface goes to the base class.
    juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
    {
        if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
            return LookAndFeel_V4::getTypefaceForFont (font);

        // The material skin has one face for this purpose, so a bold request makes no difference
        // here.
        if (isMaterial())
            return FontCache::get().typeface (FontCache::Face::robotoCondensedMedium);

        return FontCache::get().geist (font.isBold() ? weight::semiBold : weight::regular);
    }

    // The colour argument is ignored: a button's own buttonColourId has no effect, and the skin
    // and mouse state alone pick the fill.
    void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool isHighlighted, bool isDown)
    {
        const auto& p = palette();
        // Half a pixel of inset puts the 1 px outline on pixel centres, where it stays sharp and
        // is not cut off at the component's edge.
        auto r = button.getLocalBounds().toFloat().reduced (0.5f);

        if (! isInstrument())
        {
            // Pressed is tested before highlighted because a pressed button is normally under the
            // pointer as well.
            g.setColour (isDown ? p.surface4 : isHighlighted ? p.surface6 : p.surface5);
            g.fillRoundedRectangle (r, 5.0f);
            g.setColour (p.line1);
            g.drawRoundedRectangle (r, 5.0f, 1.0f);
            return;
        }

        // A raised key: a darker lower edge under a lighter cap that sinks while pressed.
        r = r.reduced (1.0f);
        // The cap leaves 1.5 px of the dark base visible at rest and none when pressed. For a
        // button 24 px high the cap spans 1.5 to 21 at rest and 2.5 to 22.5 when down.
        const auto travel = isDown ? 0.0f : 1.5f;
        g.setColour (p.surface0);
        g.fillRoundedRectangle (r, 4.0f);
        const auto cap = r.withTrimmedBottom (travel).withTrimmedTop (isDown ? 1.0f : 0.0f);
        g.setGradientFill ({ isHighlighted ? p.surface6 : p.surface4, cap.getX(), cap.getY(), p.surface2, cap.getX(),
                             cap.getBottom(), false });
        g.fillRoundedRectangle (cap, 4.0f);
        g.setColour (p.line1);
        // The outline follows the base rather than the cap, so it stays still while the cap moves.
        g.drawRoundedRectangle (r, 4.0f, 1.0f);

        // The ring lies on the key's edge, inside the button.
        if (button.hasKeyboardFocus (true))
            drawFocusRing (g, r.reduced (3.0f), 1.0f);
    }

    juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
    {
        return interfaceFont (13.0f, weight::medium);
    }

    void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
    {
        g.setColour (palette().surface0);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    }

    // Passing true to hasKeyboardFocus also counts focus held by a child of the editor.
    void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
    {
        g.setColour (editor.hasKeyboardFocus (true) ? accentColour() : palette().line1);
        g.drawRoundedRectangle (box (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 5.0f, 1.0f);
    }

    void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& layout)
    {
        const auto bounds = window.getLocalBounds().toFloat();
        g.setColour (palette().surface4);
        g.fillRoundedRectangle (bounds, 8.0f);
        g.setColour (palette().line1);
        g.drawRoundedRectangle (box (bounds.getX() + 0.5f, bounds.getY() + 0.5f, bounds.getWidth() - 1.0f,
                                     bounds.getHeight() - 1.0f),
                                8.0f, 1.0f);
        // JUCE has already laid the message out for textArea, so it is only painted here, after
        // the background that would otherwise cover it.
        layout.draw (g, textArea.toFloat());
    }

    juce::Font LookAndFeel::getAlertWindowTitleFont()   { return interfaceFont (16.0f, weight::semiBold); }
    juce::Font LookAndFeel::getAlertWindowMessageFont() { return interfaceFont (14.0f, weight::regular); }
    juce::Font LookAndFeel::getAlertWindowFont()        { return interfaceFont (13.5f, weight::regular); }

    // Square corners and a full fill leave no pixel of the menu uncovered; surface4 is opaque in
    // all three skins.
    void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
    {
        g.fillAll (palette().surface4);
        g.setColour (palette().line1);
        g.drawRect (0, 0, width, height, 1);
    }

    // The icon and the custom text colour are ignored. For a row 200 x 30 at the origin, the
    // highlight spans x 4 to 196, the tick column 14 to 26 and the text 26 to 186.
    void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable*, const juce::Colour*)
    {
        const auto& p = palette();
        const auto a = area.toFloat();

        if (isSeparator)
        {
            g.setColour (p.line0);
            g.fillRect (box (a.getX() + 8.0f, a.getY() + a.getHeight() / 2.0f, a.getWidth() - 16.0f, 1.0f));
            return;
        }

        const auto item = box (a.getX() + 4.0f, a.getY() + 1.0f, a.getWidth() - 8.0f, a.getHeight() - 2.0f);

        // A disabled row gets no highlight, so it does not look as if it could be chosen.
        if (isHighlighted && isActive)
        {
            g.setColour (menuHighlight());
            g.fillRoundedRectangle (item, isInstrument() ? 4.0f : 5.0f);
        }

        auto textColumn = item.reduced (10.0f, 0.0f);
        // The tick column is cut off whether or not the row is ticked, which keeps the texts of
        // all rows aligned.
        const auto tickColumn = textColumn.removeFromLeft (juce::jmin (textColumn.getWidth(), 12.0f));

        if (isTicked)
        {
            const auto dot = juce::Rectangle<float> (6.0f, 6.0f).withCentre (tickColumn.getCentre());

            // The instrument skin marks the row in one flat ink; the others run the accent
            // gradient from corner to corner of the dot.
            if (isInstrument())
                g.setColour (accentInk());
            else
                g.setGradientFill (accentGradient (dot.getTopLeft(), dot.getBottomRight(), 1.0f));

            g.fillEllipse (dot);
        }

        g.setColour (isActive ? p.text1 : p.text3);
        g.setFont (isTicked ? interfaceFont (13.0f, weight::semiBold) : getPopupMenuFont());
        drawFittedLine (g, text, textColumn, juce::Justification::centredLeft);

        // The arrow and the shortcut share the right edge, so a row with a submenu shows no
        // shortcut.
        if (hasSubMenu)
        {
            // The 6 x 8 arrow is centred in a column up to 10 px wide. In the 200 x 30 row it
            // spans x 178 to 184 and y 11 to 19.
            const auto d = juce::jmin (textColumn.getWidth(), 10.0f);
            const auto e = textColumn.getRight() - d + (d - 6.0f) / 2.0f;
            const auto f = item.getY() + (item.getHeight() - 8.0f) / 2.0f;

            juce::Path chevron;
            chevron.startNewSubPath (e, f);
            chevron.lineTo (e + 6.0f, f + 4.0f);
            chevron.lineTo (e, f + 8.0f);
            g.setColour (p.text2);
            g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        else if (shortcutKeyText.isNotEmpty())
        {
            g.setColour (p.text3);
            // The font set for the item's text is still active, so the shortcut of a ticked row is
            // semi-bold too.
            drawFittedLine (g, shortcutKeyText, textColumn, juce::Justification::centredRight);
        }
    }

    void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
    {
        g.setColour (palette().text3);
        g.setFont (interfaceFont (11.5f, weight::semiBold));
        const auto a = area.toFloat();
        // The 14 px inset equals the 4 + 10 px that rows use, so a header starts level with their
        // tick column.
        drawFittedLine (g, sectionName, box (a.getX() + 14.0f, a.getY(), a.getWidth() - 28.0f, a.getHeight() - 3.0f),
                        juce::Justification::bottomLeft);
    }

    juce::Font LookAndFeel::getPopupMenuFont()
    {
        return interfaceFont (13.0f, weight::regular);
    }

    // JUCE's suggested standard height is ignored, as rows have fixed heights.
    void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                 int& idealHeight)
    {
        if (isSeparator)
        {
            idealWidth = 50;
            idealHeight = 9;
            return;
        }

        // Measured in semi-bold, the weight of a ticked row, so ticking an item does not make its
        // text outgrow the menu. Of the 56 px, 40 are the row's margins and tick column; the other
        // 16 leave room for the submenu arrow.
        idealWidth = textWidth (interfaceFont (13.0f, weight::semiBold), text) + 56;
        idealHeight = 30;
    }

    int LookAndFeel::getPopupMenuBorderSize()
    {
        return 6;
    }

    void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
    {
        if (isInstrument())
            return;

        g.setColour (palette().text2.withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.45f));

        const auto fw = (float) w;
        const auto fh = (float) h;

        // Three dots form a triangle pointing into the corner: in a 16 x 16 resizer they sit at
        // (10, 10), (5, 10) and (10, 5).
        for (const auto centre : { juce::Point (fw - 6.0f, fh - 6.0f), juce::Point (fw - 11.0f, fh - 6.0f),
                                   juce::Point (fw - 6.0f, fh - 11.0f) })
            g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre (centre));
    }

    juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
    {
        const auto font = tooltipFont();
        const auto tw = textWidth (font, tipText);
        const auto th = (int) std::ceil (font.getHeight());
        // The text gets 12 px on either side, matching drawTooltip. The cap holds a text 400 px
        // wide to 360 rather than 424.
        const auto naturalWidth = juce::jmin (tw + 24, 360);

        const auto w = juce::jmin (naturalWidth, parentArea.getWidth());
        const auto h = juce::jmin (th + 14, parentArea.getHeight());
        // The tip opens toward the middle of the parent area. With the pointer at x 1500 of 1920
        // and a natural width of 124, x is 1364, which leaves 12 px between tip and pointer.
        const auto x = screenPos.x < parentArea.getCentreX() ? screenPos.x + 24 : screenPos.x - naturalWidth - 12;
        // Above the pointer, the uncapped height of th + 14 taken from the offset of th + 20
        // leaves a gap of 6 px, the same as below it.
        const auto y = screenPos.y < parentArea.getCentreY() ? screenPos.y + 6 : screenPos.y - th - 20;

        // Near an edge the offsets can still push the tip outside, so it is moved back in last.
        return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
    }

    void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
    {
        const auto w = (float) width;
        const auto h = (float) height;

        // These three colours come from the table applyPalette filled, so setting a tooltip colour
        // on this look-and-feel changes the tip.
        g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
        g.setColour (findColour (juce::TooltipWindow::outlineColourId));
        g.drawRoundedRectangle (box (0.5f, 0.5f, w - 1.0f, h - 1.0f), 5.0f, 1.0f);

        g.setColour (findColour (juce::TooltipWindow::textColourId));
        g.setFont (tooltipFont());
        drawFittedLine (g, text, box (12.0f, 4.0f, w - 24.0f, h - 8.0f), juce::Justification::centredLeft);
    }
}
