/*
 * Draws a one-row bar with a help text on the left and switch chips packed in from the right.
 * Mouse enter and exit events choose the text: the hint for the component under the mouse, or the
 * default text when there is none. resized places the chips, and textArea then reads the position
 * of the leftmost visible one to find the room left over, so the chips need their bounds before
 * paint runs.
 */
#include "FooterBar.h"

#include "corvane/look/HelpHint.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/Palette.h"

namespace corvane
{
    namespace
    {
        constexpr int minimumTextWidth = 90;
    }

    FooterBar::FooterBar (juce::Component& w) : watched (w)
    {
        makeAccessibleGroup (*this, "Switches");
    }

    const char* FooterBar::defaultText()
    {
        return "Knobs: drag, Shift = fine, double-click = type value, Ctrl-click = reset";
    }

    const char* FooterBar::shortDefaultText()
    {
        return "Shift = fine, double-click = type, Ctrl-click = reset";
    }

    void FooterBar::addChip (juce::Component& chip, int width)
    {
        // The bar does not own the chip: one deleted elsewhere reads as null and is skipped.
        // resized runs at once to give the new chip its bounds.
        chips.push_back ({ &chip, width });
        addAndMakeVisible (chip);
        resized();
    }

    juce::String FooterBar::hintFor (juce::Component* component)
    {
        // A component that carries the property ends the walk even when its text is empty, so it
        // can hide an ancestor's hint.
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (const auto* value = c->getProperties().getVarPointer (helpHintProperty))
                return value->toString();

        return {};
    }

    void FooterBar::mouseEnter (const juce::MouseEvent& e)
    {
        const auto newHint = hintFor (e.eventComponent);

        if (newHint != hint)
        {
            hint = newHint;
            repaint();
        }
    }

    void FooterBar::mouseExit (const juce::MouseEvent&)
    {
        if (hint.isNotEmpty())
        {
            hint.clear();
            repaint();
        }
    }

    void FooterBar::resized()
    {
        const auto h = getHeight();
        const auto rowHeight = h < 3 ? 0 : h - 2;
        // A bar 36 high gives a row of 34 and chips of 22 at y = 8.
        const auto chipHeight = juce::jmin (rowHeight - 8, 22);
        const auto chipTop = (rowHeight - chipHeight) / 2 + 2;
        auto space = getWidth() < 17 ? 0 : getWidth() - 16;

        for (auto& chip : chips)
        {
            if (chip.component == nullptr)
                continue;

            // In a bar 800 wide, space starts at 784: a chip of 100 sits at x = 692, then its
            // width and a gap of 8 leave 676, so the next one ends at 684.
            const auto chipWidth = juce::jlimit (0, space, chip.width);
            chip.component->setBounds (8 + space - chipWidth, chipTop, chipWidth, juce::jmax (0, chipHeight));
            space -= chipWidth + juce::jmin (space - chipWidth, 8);
        }

        repaint();
    }

    juce::Rectangle<int> FooterBar::textArea() const
    {
        auto left = 14;
        auto width = getWidth() < 29 ? 0 : getWidth() - 28;

        // The last chip added stands furthest left, so the search runs from the back. With that
        // chip at x = 116 the text gets exactly 90, the least it accepts.
        for (auto it = chips.rbegin(); it != chips.rend(); ++it)
        {
            if (it->component == nullptr || ! it->component->isVisible())
                continue;

            const auto right = it->component->getX() - 12;
            left = juce::jmin (left, right);
            width = right - left;
            break;
        }

        if (width < minimumTextWidth)
            return {};

        return { left, 2, width, getHeight() - 2 };
    }

    void FooterBar::paint (juce::Graphics& g)
    {
        const auto& p = palette();

        if (p.skin == Skin::instrument)
        {
            g.setColour (p.text1);
            g.fillRect (juce::Rectangle<float> (0.0f, 1.0f, (float) getWidth(), 1.5f));
        }
        else
        {
            g.setColour (p.surface0.withAlpha (0.7f));
            g.fillRect (getLocalBounds());
            g.setColour (p.line0);
            g.fillRect (0, 0, getWidth(), 1);
        }

        const auto area = textArea();
        if (area.isEmpty())
            return;

        auto text = hint.isEmpty() ? juce::String (defaultText()) : hint;
        auto font = interfaceFont (p.skin == Skin::instrument ? 11.5f : 12.0f, weight::regular);

        g.setColour (hint.isEmpty() ? p.text3 : p.text2);

        // Only the default text has a shorter form; a hint too wide for one line goes on to the
        // smaller font below.
        if (hint.isEmpty() && textWidth (font, text) > area.getWidth())
            text = shortDefaultText();

        if (textWidth (font, text) <= area.getWidth())
        {
            g.setFont (font);
            drawFittedLine (g, text, area.toFloat(), juce::Justification::centredLeft);
            return;
        }

        g.setFont (interfaceFont (11.0f, weight::regular));
        drawFittedText (g, text, area, juce::Justification::centredLeft, 2, 1.0f);
    }
}
