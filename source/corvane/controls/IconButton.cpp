/*
 * Draws a clickable icon and turns mouse, key and accessibility presses into the onClick callback.
 * The mouse and key handlers go through canClick, while hovered, pressed and active are flags that
 * paint reads, so a change to them is followed by a repaint. An inactive button still handles the
 * press key but paints in its own colour and does not call onClick.
 */
#include "IconButton.h"

#include "corvane/look/HelpHint.h"
#include "PressHandler.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Palette.h"
#include "corvane/look/Accessibility.h"

namespace corvane
{
    IconButton::IconButton (juce::Path iconPath, const juce::String& helpText)
        : icon (std::move (iconPath))
    {
        setHelpHint (*this, helpText);
        // The title is the help text before its first colon: "Undo: step back" gives "Undo", and
        // text without a colon is used whole.
        setTitle (helpText.upToFirstOccurrenceOf (":", false, false));
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
    }

    void IconButton::setActive (bool shouldBeActive)
    {
        if (active != shouldBeActive)
        {
            active = shouldBeActive;
            repaint();
        }
    }

    bool IconButton::canClick() const
    {
        return onClick != nullptr && active && isEnabled();
    }

    void IconButton::mouseEnter (const juce::MouseEvent&)
    {
        hovered = isEnabled();
        repaint();
    }

    void IconButton::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    void IconButton::mouseDown (const juce::MouseEvent&)
    {
        pressed = isEnabled();
        repaint();
    }

    void IconButton::mouseUp (const juce::MouseEvent& e)
    {
        pressed = false;
        repaint();

        // A release outside the bounds cancels the click.
        if (getLocalBounds().contains (e.getPosition()) && canClick())
            onClick();
    }

    void IconButton::enablementChanged()
    {
        // Clears both flags so that a button disabled mid-press doesn't come back highlighted.
        hovered = pressed = false;
        repaint();
    }

    bool IconButton::keyPressed (const juce::KeyPress& key)
    {
        if (! isPressKey (key))
            return false;

        if (canClick())
            onClick();

        // The press key is consumed even when nothing was called, so it doesn't travel on to the
        // parent component.
        return true;
    }

    std::unique_ptr<juce::AccessibilityHandler> IconButton::createAccessibilityHandler()
    {
        return pressHandler (*this, juce::AccessibilityRole::button, [this]
        {
            if (onClick != nullptr && active)
                onClick();
        });
    }

    void IconButton::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto b = getLocalBounds().toFloat();
        const juce::Rectangle<float> r { b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (0.0f, b.getWidth() - 2.0f),
                                         juce::jmax (0.0f, b.getHeight() - 2.0f) };

        if (hovered && active)
        {
            if (p.skin == Skin::instrument)
                g.setColour (juce::Colours::black.withAlpha (pressed ? 0.12f : 0.06f));
            else
                g.setColour (p.surface5.withAlpha (pressed ? 1.0f : 0.7f));

            g.fillRoundedRectangle (r, 5.0f);
        }

        if (forceFocusRing || hasKeyboardFocus (false))
            drawFocusRing (g, r.reduced (3.0f), 5.0f);

        const auto colour = ! active ? p.text4 : hovered ? p.text1 : p.text2;
        // The inset comes from the height on both axes: a 30-pixel-high button has r 28 high,
        // loses 5.6 on each side and leaves 16.8 for the icon.
        drawIcon (g, icon, r.reduced (0.2f * r.getHeight()), colour, 1.7f);
    }
}
