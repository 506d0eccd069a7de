/*
 * Draws and runs a clickable two-state chip whose state can be tied to a parameter. Clicks, keys
 * and accessibility presses meet in toggle(), which either writes to the parameter and waits for
 * parameterChanged, or calls setOn directly. setOn switches isOn at once but gives the state glide
 * only a new target. frameStep then moves the glides and asks for repaints, and the paint methods
 * blend their colours from the current glide values, so logic reads isOn while drawing follows the
 * glides.
 */
#include "ToggleChip.h"

#include "LabelCaps.h"
#include "PressHandler.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/Accessibility.h"
#include "corvane/look/Palette.h"

namespace corvane
{
    ToggleChip::ToggleChip (const juce::String& labelText, juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager)
        : text (labelText),
          frames (this, [this] (double seconds) { frameStep (seconds); })
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setWantsKeyboardFocus (true);
        // A click leaves the keyboard focus where it was, while the chip can still be focused from
        // the keyboard.
        setMouseClickGrabsKeyboardFocus (false);
        setTitle (labelText);

        if (parameter != nullptr)
        {
            attachment = std::make_unique<juce::ParameterAttachment> (
                *parameter, [this] (float v) { parameterChanged (v); }, undoManager);
            attachment->sendInitialUpdate();
            // The initial update has set isOn and a glide target through setOn; jumping there
            // makes the chip open in its state instead of fading in.
            stateGlide.jumpTo (isOn ? 1.0f : 0.0f);
        }
    }

    ToggleChip::~ToggleChip() = default;

    void ToggleChip::parameterChanged (float plainValue)
    {
        // The attachment reports plain values, and toggle() writes 0 or 1, so 0.5 splits off from
        // on.
        setOn (plainValue >= 0.5f);
    }

    void ToggleChip::setOn (bool on)
    {
        isOn = on;
        stateGlide.target = isOn ? 1.0f : 0.0f;
        repaint();
    }

    void ToggleChip::toggle()
    {
        // Kept in a local because isOn may change before onToggle runs; the callback gets the
        // requested state, even if the parameter has not taken it.
        const auto s = ! isOn;

        if (attachment != nullptr)
        {
            // Comes back through parameterChanged, so the chip lights only when the host took the change.
            attachment->setValueAsCompleteGesture (s ? 1.0f : 0.0f);
        }
        else
        {
            setOn (s);
        }

        if (onToggle)
            onToggle (s);
    }

    int ToggleChip::getIdealWidth() const
    {
        const auto instrument = palette().skin == Skin::instrument;
        // Measured in SemiBold even when off, so the chip does not change width as it lights.
        const auto w = textWidth (interfaceFont (instrument ? 13.0f : 12.0f, weight::semiBold), labelCaps (text));

        if (instrument)
            return w + (showIcon ? 52 : 40);

        // The extra width covers the insets in paintPill: without an icon, 26 less 1 for the
        // outline and 20 for the side margins leaves the text 5 to spare.
        return w + (showIcon ? 40 : 26);
    }

    void ToggleChip::frameStep (double seconds)
    {
        const auto dt = frameClock.advance (seconds);

        // Both glides step, whichever of them moved.
        const auto hoverMoved = hoverGlide.step (dt);
        const auto stateMoved = stateGlide.step (dt);

        if (hoverMoved || stateMoved)
            repaint();
    }

    void ToggleChip::mouseEnter (const juce::MouseEvent&)
    {
        hoverGlide.target = isEnabled() ? 1.0f : 0.0f;
    }

    void ToggleChip::mouseExit (const juce::MouseEvent&)
    {
        hoverGlide.target = 0.0f;
    }

    void ToggleChip::mouseUp (const juce::MouseEvent& e)
    {
        // A press that is dragged off the chip and released outside does nothing, so a click can
        // be abandoned.
        if (! isEnabled() || ! getLocalBounds().contains (e.getPosition()))
            return;

        // With no onAltClick set, an Alt click toggles like any other.
        if (onAltClick && e.mods.isAltDown())
            onAltClick();
        else
            toggle();
    }

    void ToggleChip::enablementChanged()
    {
        // Hover restarts from zero on either change, so a chip enabled under a resting mouse
        // lights up at the next mouseEnter.
        hoverGlide.target = 0.0f;
        repaint();
    }

    bool ToggleChip::keyPressed (const juce::KeyPress& key)
    {
        if (isEnabled() && isPressKey (key))
        {
            toggle();
            return true;
        }

        // An unused key, or any key while disabled, is reported as not handled so that the parent
        // can have it.
        return false;
    }

    std::unique_ptr<juce::AccessibilityHandler> ToggleChip::createAccessibilityHandler()
    {
        return pressHandler (*this, juce::AccessibilityRole::toggleButton, [this] { toggle(); }, [this]
        {
            // The state is built when asked for and reads isOn, so it gives the final state even
            // while the glide is still moving.
            const auto state = juce::AccessibleState().withCheckable();
            return isOn ? state.withChecked() : state;
        });
    }

    void ToggleChip::paint (juce::Graphics& g)
    {
        const auto disabled = ! isEnabled();

        // The layer fades the finished chip as a whole; fading each colour separately would let
        // overlapping shapes show through one another.
        if (disabled)
            g.beginTransparencyLayer (0.4f);

        if (palette().skin == Skin::instrument)
            paintKey (g);
        else
            paintPill (g);

        if (disabled)
            g.endTransparencyLayer();
    }

    void ToggleChip::paintPill (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto s = stateGlide.current, h = hoverGlide.current;
        const auto local = getLocalBounds().toFloat();
        // Half a pixel on each side keeps the 1 px outline inside the bounds: a 60 x 22 chip gives
        // 59 x 21 and a radius of 10.5. The clamps stop an empty component from giving a negative
        // size.
        const juce::Rectangle<float> b { local.getX() + 0.5f, local.getY() + 0.5f, juce::jmax (0.0f, local.getWidth() - 1.0f),
                                         juce::jmax (0.0f, local.getHeight() - 1.0f) };
        const auto r = b.getHeight() / 2.0f;
        const auto lit = alertColour ? p.alert : p.accent.primary;

        g.setColour (p.surface5.interpolatedWith (p.surface6, h));
        g.fillRoundedRectangle (b, r);

        // The branch also leaves the colour for the outline drawn after it. Both alphas grow with
        // the glide: halfway, the fill has 0.08 and the outline 0.275.
        if (s > 0.001f)
        {
            g.setColour (lit.withAlpha (0.16f * s));
            g.fillRoundedRectangle (b, r);
            g.setColour (lit.withAlpha (0.55f * s));
        }
        else
        {
            g.setColour (p.line0);
        }

        g.drawRoundedRectangle (b, r, 1.0f);

        // Inset so the ring lies on the pill itself: a component cannot draw outside its bounds.
        if (forceFocusRing || hasKeyboardFocus (false))
            drawFocusRing (g, b.reduced (3.0f), juce::jmax (0.0f, r - 3.0f));

        auto content = b.withTrimmedLeft (juce::jmin (10.0f, b.getWidth()));
        content = content.withTrimmedRight (juce::jmin (10.0f, content.getWidth()));
        // Hover moves the ink at most halfway to text1, and the state blend comes last, so a fully
        // lit chip shows no hover in its ink.
        const auto ink = p.text2.interpolatedWith (p.text1, h / 2.0f).interpolatedWith (lit.brighter (0.2f), s);

        if (showIcon)
        {
            // Capped by the remaining width, so a narrow chip shrinks the icon instead of
            // overrunning; a 21 high pill gives about 13.
            const auto q = juce::jmin (content.getWidth(), b.getHeight() * 0.62f);
            drawIcon (g, icon, { content.getX(), content.getY() + (content.getHeight() - q) / 2.0f, q, q }, ink, 1.8f);
            content.removeFromLeft (q);
            content.removeFromLeft (juce::jmin (content.getWidth(), 4.0f));
        }

        g.setColour (ink);
        g.setFont (interfaceFont (12.0f, s > 0.5f ? weight::semiBold : weight::medium));
        drawFittedLine (g, labelCaps (text), content,
                        showIcon ? juce::Justification::centredLeft : juce::Justification::centred);
    }

    void ToggleChip::paintKey (juce::Graphics& g)
    {
        // A flat key with an inset outline and a small lamp at its right end.
        const auto& p = palette();
        const auto s = stateGlide.current, h = hoverGlide.current;
        const auto b = getLocalBounds().toFloat().reduced (0.5f);
        const auto lit = alertColour ? p.alert : accentInk();

        g.setColour (p.surface4.interpolatedWith (p.surface6, h));
        g.fillRoundedRectangle (b, 4.0f);
        g.setColour (p.line1);
        g.drawRoundedRectangle (b.reduced (1.0f), 3.0f, 1.0f);

        if (forceFocusRing || hasKeyboardFocus (false))
            drawFocusRing (g, b.reduced (3.0f), 1.0f);

        auto content = b.reduced (12.0f, 0.0f);
        // Space is taken in order of importance: lamp, gap, icon, then whatever is left for the
        // label. A 100 wide key has 75 inside its margins, and 61 after the lamp and its gap.
        const auto lamp = content.removeFromRight (juce::jmin (content.getWidth(), 8.0f));
        const auto lampDot = juce::Rectangle<float> (7.0f, 7.0f).withCentre (lamp.getCentre());
        g.setColour (p.text4.interpolatedWith (lit, s));
        g.fillEllipse (lampDot);

        if (s > 0.001f)
        {
            // The halo is painted over the dot, reaches 3 px beyond it and fades in with the
            // state.
            g.setColour (lit.withAlpha (0.25f * s));
            g.fillEllipse (lampDot.expanded (3.0f));
        }

        content.removeFromRight (juce::jmin (content.getWidth(), 6.0f));

        if (showIcon)
        {
            const auto q = juce::jmin (content.getWidth(), b.getHeight() * 0.6f);
            drawIcon (g, icon, content.removeFromLeft (q).withSizeKeepingCentre (q, q), p.text1, 1.8f);
            content.removeFromLeft (juce::jmin (content.getWidth(), 5.0f));
        }

        // Unlike the pill, the key keeps its label colour and weight in both states; the lamp
        // alone shows on or off.
        g.setColour (p.text1);
        g.setFont (interfaceFont (13.0f, weight::semiBold));
        drawFittedLine (g, labelCaps (text), content, juce::Justification::centredLeft);
    }
}
