/*
 * Draws a round toggle and ties it to one parameter. Mouse, keyboard and screen reader all go
 * through toggle(), which only writes the parameter; the attachment's callback then sets the lit
 * state and repaints. Automation and undo therefore light the button by the same path as a click.
 */
#include "SoloButton.h"

#include "ScreenDrawing.h"
#include "corvane/controls/PressHandler.h"
#include "corvane/look/Accessibility.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/HelpHint.h"
#include "corvane/look/Palette.h"

namespace width
{
    SoloButton::SoloButton (juce::RangedAudioParameter& parameter, juce::UndoManager* undoManager)
        : attachment (parameter, [this] (float value)
          {
              // The parameter arrives as a float, so half way is the threshold between off and on.
              on = value >= 0.5f;
              repaint();
          }, undoManager)
    {
        setTitle (parameter.getName (64));
        corvane::setHelpHint (*this, "Solo: hear this band alone (monitoring only). Several can be on");
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setWantsKeyboardFocus (true);
        // A click leaves keyboard focus where it was; the button can still be reached with Tab.
        setMouseClickGrabsKeyboardFocus (false);
        // Brings the face in line with the parameter's current value, which may already be on when
        // the button is built.
        attachment.sendInitialUpdate();
    }

    void SoloButton::toggle()
    {
        // Lights when the parameter comes back changed, not before.
        attachment.setValueAsCompleteGesture (on ? 0.0f : 1.0f);
    }

    void SoloButton::mouseEnter (const juce::MouseEvent&)
    {
        hovered = true;
        repaint();
    }

    void SoloButton::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    void SoloButton::mouseUp (const juce::MouseEvent& e)
    {
        // A drag or a release outside the bounds does not count, so a press can be abandoned by
        // moving away.
        if (e.mouseWasClicked() && getLocalBounds().contains (e.getPosition()))
            toggle();
    }

    bool SoloButton::keyPressed (const juce::KeyPress& key)
    {
        // Returning false hands other keys on, so shortcuts further up still work.
        if (! corvane::isPressKey (key))
            return false;

        toggle();
        return true;
    }

    std::unique_ptr<juce::AccessibilityHandler> SoloButton::createAccessibilityHandler()
    {
        // The state is worked out when asked for, so it follows the parameter without being stored
        // twice.
        return corvane::pressHandler (*this, juce::AccessibilityRole::toggleButton, [this] { toggle(); }, [this]
        {
            const auto state = juce::AccessibleState().withCheckable();
            return on ? state.withChecked() : state;
        });
    }

    void SoloButton::paint (juce::Graphics& g)
    {
        const auto face = getLocalBounds().toFloat().reduced (0.5f);
        const auto lit = corvane::accentColour();

        g.setColour (on ? lit : screen::panelColour);
        g.fillEllipse (face);

        // The focus ring is the face's own edge, thickened: the button has no room around it.
        const auto focused = hasKeyboardFocus (false);
        // Focus wins over hover: the ring takes the accent on a dark face and the light ink on a
        // lit one, so it contrasts with either. Without focus a lit face has no visible edge.
        g.setColour (focused ? (on ? screen::ink : lit) : screen::ink.withAlpha (on ? 0.0f : hovered ? 0.85f : 0.5f));
        // The inset is half the stroke in both cases, so the outline's outer side stays on the
        // face's edge.
        g.drawEllipse (face.reduced (focused ? 1.0f : 0.5f), focused ? 2.0f : 1.0f);

        const auto font = corvane::interfaceFont (10.0f, 3);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "S", face.getCentreX() - font.getStringWidthFloat ("S") / 2.0f,
                              face.getCentreY() + font.getAscent() * 0.36f);
        g.setColour (on ? screen::panelColour : screen::labelInk.withAlpha (hovered ? 0.95f : 0.75f));
        glyphs.draw (g);
    }
}
