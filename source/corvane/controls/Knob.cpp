/*
 * Draws and operates a rotary control bound to one host parameter, in three skins. Mouse, wheel,
 * key, menu, typed and accessibility input ends in setNormalisedValue, which clamps and constrains
 * a 0..1 value and hands it to the parameter attachment. The attachment reports the change back to
 * parameterChanged, the one place here that stores it, and a per-frame callback glides the drawn
 * dial towards it. Drags share one host gesture from threshold to release, while other edits each
 * open and close their own. The text editor exists just while a value is typed, and it is closed
 * through posted messages, not from inside its own callbacks.
 */
#include "Knob.h"

#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/MenuPlacement.h"
#include "corvane/look/Palette.h"
#include "corvane/mirel/Material.h"

#include <cmath>

namespace corvane
{
    namespace
    {
        constexpr float notchDelta = 0.234375f; // wheel delta of one notch
        // Pixels a press must travel before it counts as a drag, so a slightly shaky click leaves
        // the value alone.
        constexpr int dragThreshold = 3;
        // Vertical pixels for the full range: 110 pixels up adds 0.5, or 0.05 with Shift held.
        constexpr float dragSweepPixels = 220.0f;


        // Built once on first use. The UTF-8 wrapper is needed because juce::String does not take
        // raw non-ASCII bytes from a plain char literal.
        const juce::String& infinity()
        {
            static const juce::String sign (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
            return sign;
        }
    }

    //== Accessibility ================================================================================

    class Knob::ValueInterface final : public juce::AccessibilityValueInterface
    {
    public:
        // Holds a reference, so this object must not outlive the knob.
        explicit ValueInterface (Knob& k) : knob (k) {}

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return knob.value; }
        // Assistive technology works in the normalised range. Passing false gives each write a
        // host gesture of its own.
        void setValue (double newValue) override { knob.setNormalisedValue ((float) newValue, false); }
        juce::String getCurrentValueAsString() const override { return knob.getValueText(); }

        void setValueAsString (const juce::String& text) override
        {
            // The parameter's parser returns a normalised value, which is what setNormalisedValue
            // expects, so no conversion is needed here.
            knob.setNormalisedValue (static_cast<juce::AudioProcessorParameter&> (knob.parameter).getValueForText (text), false);
        }

        juce::AccessibilityValueInterface::AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.01 }; }

    private:
        Knob& knob;
    };

    std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
    {
        // Screen readers see a slider whose context menu can be opened without a mouse. Both the
        // action and the value interface point back at this knob.
        return std::make_unique<juce::AccessibilityHandler> (
            *this, juce::AccessibilityRole::slider,
            juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, [this] { showMenu(); }),
            juce::AccessibilityHandler::Interfaces { std::make_unique<ValueInterface> (*this) });
    }

    //== Outside-click watcher ========================================================================

    Knob::OutsideClickWatcher::~OutsideClickWatcher()
    {
        // The desktop keeps a plain pointer to its global listeners, so the watcher must be off
        // that list before it is destroyed.
        unregister();
    }

    // Receives mouse presses from the whole application while registered. The callback is empty
    // when no text entry is open.
    void Knob::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
    {
        if (onMouseDown)
            onMouseDown (e);
    }

    // May be called repeatedly: closing the entry, the knob's destructor and the watcher's own
    // destructor all come here, and the flag makes the later calls do nothing.
    void Knob::OutsideClickWatcher::unregister()
    {
        if (registered)
        {
            juce::Desktop::getInstance().removeGlobalMouseListener (this);
            registered = false;
        }
    }

    //== Construction =================================================================================

    Knob::Knob (juce::RangedAudioParameter& p, juce::UndoManager* undoManager, const juce::String& knobName, Style knobStyle)
        : parameter (p),
          attachment (p, [this] (float v) { parameterChanged (v); }, undoManager),
          name (knobName),
          style (knobStyle),
          frames (this, [this] (double seconds) { frameStep (seconds); })
    {
        // Hover and drag looks are animated, and frameStep repaints when a glide moves, so JUCE's
        // automatic repaint on mouse activity is not needed.
        setRepaintsOnMouseActivity (false);
        setWantsKeyboardFocus (true);
        // Keyboard focus can still be reached by traversal; a click just does not take it from
        // whatever has it.
        setMouseClickGrabsKeyboardFocus (false);
        setName (name);
        setTitle (name);
        // May be replaced or left empty; mouseWheelMove then falls back to a fixed normalised
        // step.
        wheelStep = wheel::defaultFor (parameter);
        // Calls parameterChanged, which fills in value. The jump after it depends on that, and
        // without the jump the dial would sweep to its setting when it first appears.
        attachment.sendInitialUpdate();
        valueGlide.jumpTo (value);
    }

    Knob::~Knob()
    {
        // An editor closed mid-drag must not leave the host's gesture open.
        if (dragging)
            attachment.endGesture();

        // Stop global clicks before the editor goes. A close request posted while the editor is
        // being deleted does no harm, as its weak reference to the knob is null by the time it
        // runs.
        watcher.unregister();
        textEditor.reset();
    }

    // Stores the value as the parameter reports it, so host automation, undo and the knob's own
    // edits take the same path. The attachment speaks in plain units: on a linear 0..10 range, 2.5
    // becomes 0.25 here.
    void Knob::parameterChanged (float plainValue)
    {
        value = parameter.convertTo0to1 (plainValue);
        valueGlide.target = value;

        // While dragging the dial follows the pointer without lag.
        if (dragging)
            valueGlide.current = value;

        repaint();
    }

    // Runs on each frame callback, advances the animations and polls the modulated value, then
    // repaints at most once and not at all if nothing moved.
    void Knob::frameStep (double seconds)
    {
        const auto dt = frameClock.advance (seconds);
        // Every glide steps, whichever of them moved.
        const auto valueMoved = valueGlide.step (dt);
        const auto hoverMoved = hoverGlide.step (dt);
        const auto dragMoved = dragGlide.step (dt);
        // The results are stored first because || between the calls themselves would stop at the
        // first true one and leave the other glides unstepped.
        auto moved = valueMoved || hoverMoved || dragMoved;

        // Set only together with a non-null modulationSource, so this one test covers both
        // pointers.
        if (continuous != nullptr)
        {
            const auto now = continuous->convertTo0to1 (modulationSource->valueOf (*continuous));

            // Compared with the last value accepted, not the last one read, so a slow drift of
            // tiny steps still adds up to a repaint.
            if (std::abs (now - modulated) > 1.0e-4f)
            {
                modulated = now;
                moved = true;
            }
        }

        if (moved)
            repaint();
    }

    // Passing null ends the display. The modulation object is kept by pointer and read on every
    // frame, so it must outlive the knob or be cleared first. Parameters that are not
    // AudioParameterFloat show no modulation.
    void Knob::followModulation (const ParameterModulation* modulation) noexcept
    {
        modulationSource = modulation;
        continuous = modulation != nullptr ? dynamic_cast<const juce::AudioParameterFloat*> (&parameter) : nullptr;
        // Start at the set value so that no ring shows until a frame has read the real one.
        modulated = value;
    }

    void Knob::paintModulation (juce::Graphics& g) const
    {
        // Only while the sound is away from the set value: a ring outside the dial from one to the other,
        // and a dot where the sound is.
        if (continuous == nullptr || valueOnly || dialArea.isEmpty() || std::abs (modulated - value) < 1.0e-3f)
            return;

        const auto c = dialArea.getCentre();
        // The 1.5 pixel inset keeps the 2 pixel stroke within the dial area.
        const auto radius = dialArea.getWidth() / 2.0f - 1.5f;
        // Angles run clockwise from twelve o'clock over 270 degrees: 0 gives -135, 0.5 gives 0 and
        // 1 gives 135.
        const auto angleOf = [] (float v) { return juce::degreesToRadians (v * 270.0f - 135.0f); };
        // Starts at the gliding value, not the target, so the ring stays attached to the pointer
        // as drawn.
        const auto from = angleOf (valueGlide.current), to = angleOf (modulated);

        juce::Path ring;
        ring.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        g.setColour (arcColour().withMultipliedAlpha (0.85f));
        g.strokePath (ring, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Sine for x and negated cosine for y turn a clockwise angle from the top into screen
        // coordinates, where y grows downwards. At 0.5 the dot sits straight above the centre.
        const juce::Point<float> dot { c.x + radius * std::sin (to), c.y - radius * std::cos (to) };
        g.setColour (arcColour());
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (dot));
    }

    //== Values =======================================================================================

    void Knob::setNormalisedValue (float newValue, bool partOfGesture)
    {
        // Callers may pass values beyond the range, as the keys and drags do; 0.95 + 0.1 simply
        // lands on 1.
        auto v = juce::jlimit (0.0f, 1.0f, newValue);

        // The hook sees the wanted value and the parameter's current one, both normalised. Its
        // answer is clamped again since it may fall outside 0..1.
        if (constrain)
            v = juce::jlimit (0.0f, 1.0f, constrain (v, parameter.getValue()));

        const auto plain = parameter.convertFrom0to1 (v);

        // The caller must already have opened the gesture and must close it later, as mouseDrag
        // and mouseUp do.
        if (partOfGesture)
        {
            attachment.setValueAsPartOfGesture (plain);

            if (onValueChange)
                onValueChange();

            return;
        }

        // A single edit is wrapped in its own begin and end so that the host records it as one
        // complete change. onValueChange runs before the gesture closes, and also when the value
        // came out the same.
        attachment.beginGesture();
        attachment.setValueAsPartOfGesture (plain);

        if (onValueChange)
            onValueChange();

        attachment.endGesture();
    }

    void Knob::resetToDefault()
    {
        // The two sources differ in units: defaultValue gives a plain value that needs converting,
        // while the parameter's own default is already normalised.
        const auto target = defaultValue ? parameter.convertTo0to1 (defaultValue()) : parameter.getDefaultValue();
        setNormalisedValue (target, false);
    }

    // A custom text wins unless it is empty, in which case the parameter's own wording is used,
    // limited to 32 characters.
    juce::String Knob::getValueText() const
    {
        if (valueText)
            if (auto text = valueText(); text.isNotEmpty())
                return text;

        return parameter.getText (value, 32);
    }

    // Returns false when the text was rejected and nothing changed. The number test applies to
    // float parameters alone, so a choice can still be entered by its name.
    bool Knob::setValueFromText (const juce::String& text)
    {
        const auto t = text.trim();

        if (t.isEmpty() || ! isEnabled())
            return false;

        // A word such as "abc" would parse as 0; only text with a number (or infinity) is a value.
        if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr && ! t.containsAnyOf ("0123456789")
            && ! t.containsIgnoreCase ("inf") && ! t.contains (infinity()))
            return false;

        setNormalisedValue (static_cast<juce::AudioProcessorParameter&> (parameter).getValueForText (t), false);
        return true;
    }

    //== Context menu =================================================================================

    bool Knob::clipboardHoldsValue (const juce::String& clipboardText)
    {
        // A cheap test to keep unrelated clipboard text out: "-6.0 dB" passes, while text without
        // a digit or with 24 or more characters does not.
        const auto t = clipboardText.trim();
        return t.length() < 24 && t.containsAnyOf ("0123456789");
    }

    // The item numbers are the results handleMenuResult switches on, so the two must change
    // together. A dismissed menu gives 0, which falls to its default case.
    juce::PopupMenu Knob::buildMenu() const
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (parameter.getName (64));
        menu.addItem (1, defaultValue ? "Reset" : "Reset to default");
        menu.addItem (2, "Enter value...");
        menu.addSeparator();
        menu.addItem (3, "Copy value");
        menu.addItem (4, "Paste value", clipboardHoldsValue (juce::SystemClipboard::getTextFromClipboard()));
        return menu;
    }

    void Knob::showMenu()
    {
        // The menu is asynchronous and the knob may be deleted while it is open, so the callback
        // holds a weak reference instead of this.
        buildMenu().showMenuAsync (menuBeside (*this),
                                   [safe = juce::WeakReference<Knob> (this)] (int result)
                                   {
                                       if (auto* knob = safe.get())
                                           knob->handleMenuResult (result);
                                   });
    }

    void Knob::handleMenuResult (int result)
    {
        switch (result)
        {
            case 1: resetToDefault(); break;
            case 2: showTextEntry(); break;
            // Copies the parameter's own text rather than a custom valueText, matching what the
            // text editor shows and what the parameter's parser reads on paste.
            case 3: juce::SystemClipboard::copyTextToClipboard (parameter.getText (value, 32)); break;
            case 4:
            {
                // Read and tested again, because the clipboard may have changed since the menu was
                // built.
                const auto text = juce::SystemClipboard::getTextFromClipboard();

                if (clipboardHoldsValue (text))
                    setValueFromText (text);

                break;
            }
            default: break;
        }
    }

    //== Text entry ===================================================================================

    void Knob::showTextEntry()
    {
        // A second request while an editor is open keeps that editor and whatever has been typed
        // in it.
        if (! isEnabled() || textEditor != nullptr)
            return;

        textEditor = std::make_unique<juce::TextEditor>();
        auto* editor = textEditor.get();
        // Numbers each opening so that late close requests can be told apart. If Return and a
        // focus loss both post a close for entry 1 and the user has meanwhile opened entry 2, the
        // leftover request no longer matches and is ignored.
        const auto entry = ++textEntry;

        editor->setFont (valueFont (13.0f, weight::semiBold));
        editor->setJustification (juce::Justification::centred);
        editor->setText (parameter.getText (value, 32), false);
        editor->selectAll();

        // Centred on the value row, but allowed to be wider than it. With a 100 pixel Material
        // knob the value area is 58 wide at x 21, so the 84 wide editor starts at 21 - 13 = 8.
        const auto w = juce::jmin (getWidth(), 84);
        editor->setBounds (valueArea.getX() + (valueArea.getWidth() - w) / 2, valueArea.getY() + (valueArea.getHeight() - 20) / 2,
                           w, 20);
        editor->setTitle (name);

        const auto safe = juce::WeakReference<Knob> (this);

        // The captured editor pointer is compared before it is used, so a callback left from an
        // earlier entry never touches a deleted editor.
        watcher.onMouseDown = [safe, editor, entry] (const juce::MouseEvent& e)
        {
            auto* knob = safe.get();

            if (knob == nullptr || knob->textEditor.get() != editor || knob->textEntry != entry)
                return;

            // Presses in the editor or its children move the caret or selection and must not close
            // it.
            if (e.eventComponent != editor && ! editor->isParentOf (e.eventComponent))
                knob->postTextEntryClose (entry);
        };

        // Applies the text, then closes even if the text was rejected. The close is posted because
        // deleting the editor here would destroy this very callback while it runs.
        editor->onReturnKey = [safe, editor, entry]
        {
            if (auto* knob = safe.get(); knob != nullptr && knob->textEditor.get() == editor)
            {
                knob->setValueFromText (editor->getText());
                knob->postTextEntryClose (entry);
            }
        };

        // Escape and losing focus both drop the typed text; only Return applies it.
        editor->onEscapeKey = editor->onFocusLost = [safe, entry]
        {
            if (auto* knob = safe.get())
                knob->postTextEntryClose (entry);
        };

        if (! watcher.registered)
        {
            juce::Desktop::getInstance().addGlobalMouseListener (&watcher);
            watcher.registered = true;
        }

        // The component tree does not take ownership; textEditor still owns the editor.
        addAndMakeVisible (editor);

        // Only a knob on screen can hand focus to its editor.
        if (editor->isShowing())
            editor->grabKeyboardFocus();

        // The painted value is left out while an editor exists, so the row has to be redrawn.
        repaint();
    }

    // Defers closing to a later message, after the editor's or watcher's callback has returned. By
    // then the knob may be gone, or the entry closed or replaced, and each case is checked before
    // acting.
    void Knob::postTextEntryClose (int entry)
    {
        juce::MessageManager::callAsync ([safe = juce::WeakReference<Knob> (this), entry]
        {
            if (auto* knob = safe.get(); knob != nullptr && knob->textEditor != nullptr && knob->textEntry == entry)
                knob->closeTextEntry();
        });
    }

    void Knob::closeTextEntry()
    {
        // Clearing the watcher's callback is fine here because this runs from a posted message,
        // not from inside that callback.
        watcher.unregister();
        watcher.onMouseDown = nullptr;

        if (textEditor != nullptr)
        {
            // Deleting a focused editor reports a focus loss; that close request is moot now.
            textEditor->onReturnKey = nullptr;
            textEditor->onEscapeKey = nullptr;
            textEditor->onFocusLost = nullptr;
            textEditor.reset();
        }

        giveAwayKeyboardFocus();
        repaint();
    }

    //== Pointer ======================================================================================

    void Knob::mouseEnter (const juce::MouseEvent&)
    {
        if (isEnabled())
            hoverGlide.target = 1.0f;
    }

    void Knob::mouseExit (const juce::MouseEvent&)
    {
        // Not tied to the enabled state, so the highlight fades even if the knob was disabled
        // under the pointer.
        hoverGlide.target = 0.0f;
    }

    // A right press opens the menu before modifiers are looked at; Alt or Ctrl resets. Just the
    // first press of a series may become a drag, which leaves the second one free for the
    // double-click that opens text entry.
    void Knob::mouseDown (const juce::MouseEvent& e)
    {
        pendingDrag = false;

        if (! isEnabled())
            return;

        if (e.mods.isRightButtonDown())
            showMenu();
        else if (e.mods.isAltDown() || e.mods.isCtrlDown())
            resetToDefault();
        else
            pendingDrag = e.getNumberOfClicks() == 1;
    }

    void Knob::mouseDrag (const juce::MouseEvent& e)
    {
        if (! isEnabled())
            return;

        const auto offset = e.getOffsetFromDragStart();

        if (pendingDrag && ! dragging)
        {
            // The distance is rounded first: an offset of (1, 2) is 2.24 and still counts as a
            // click, while (2, 2) is 2.83, rounds to 3 and starts the drag.
            if (juce::roundToInt (offset.toFloat().getDistanceFromOrigin()) < dragThreshold)
                return;

            dragging = true;
            // Measuring from here rather than from the press discards the threshold travel, so the
            // value does not jump when the drag starts.
            dragAnchor = offset;
            anchorValue = value;
            shiftAtAnchor = e.mods.isShiftDown();
            dragGlide.target = 1.0f;
            attachment.beginGesture();
            // Lets the drag go on past the edge of the screen.
            e.source.enableUnboundedMouseMovement (true);
        }

        if (! dragging)
            return;

        const auto shift = e.mods.isShiftDown();
        const auto travel = offset - dragAnchor;
        // Up and right both raise the value, with sideways travel counting a quarter: 22 pixels up
        // or 88 to the right adds 0.1, or 0.01 with Shift.
        const auto delta = ((float) travel.x * 0.25f - (float) travel.y) / dragSweepPixels * (shift ? 0.1f : 1.0f);

        // Shift changes the rate from here on without moving the value.
        if (shift != shiftAtAnchor)
        {
            shiftAtAnchor = shift;
            // Moves the anchor so that anchor plus delta equals the present value. After 110
            // pixels up from 0.2 the value is 0.7; pressing Shift shrinks delta from 0.5 to 0.05,
            // so the anchor becomes 0.65.
            anchorValue = value - delta;
        }

        // Computed from the anchor each time, so overshoot is remembered: from 0.9, 66 pixels up
        // asks for 1.2 and gives 1, and the pointer must come back 44 pixels before the value
        // falls.
        setNormalisedValue (anchorValue + delta, true);
    }

    void Knob::mouseUp (const juce::MouseEvent& e)
    {
        pendingDrag = false;

        if (! dragging)
            return;

        // Cleared before the gesture ends, so later value changes glide again instead of snapping
        // the dial.
        dragging = false;
        dragGlide.target = 0.0f;
        attachment.endGesture();
        e.source.enableUnboundedMouseMovement (false);

        // The pointer was hidden during the drag; it reappears on the dial. Off screen there is no pointer to place.
        if (getPeer() != nullptr)
            juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (
                localPointToGlobal (dialArea.getCentre()));
    }

    void Knob::mouseDoubleClick (const juce::MouseEvent& e)
    {
        // Presses with the right button, Alt or Ctrl have already opened the menu or reset the
        // value in mouseDown.
        if (isEnabled() && ! e.mods.isRightButtonDown() && ! e.mods.isAltDown() && ! e.mods.isCtrlDown())
            showTextEntry();
    }

    void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& details)
    {
        if (! isEnabled())
        {
            // The base class passes the event to the parent, so a disabled knob does not block
            // scrolling.
            Component::mouseWheelMove (e, details);
            return;
        }

        // Falls back to sideways movement, so a horizontal wheel or swipe also turns the knob.
        auto d = details.deltaY != 0.0f ? details.deltaY : details.deltaX;

        // Undoes the system's reversed scrolling, so the same physical movement turns the knob the
        // same way.
        if (details.isReversed)
            d = -d;

        if (d == 0.0f)
            return;

        // A reversed direction discards the fraction carried from the other way.
        if (wheelResidual * d < 0.0f)
            wheelResidual = 0.0f;

        // Collects small movements from smooth wheels and trackpads. Events of 0.09375 are 0.4
        // notch each: the third brings the sum to 1.2, which gives one step and carries 0.2. The
        // cast truncates towards zero, so both directions behave alike.
        const auto notches = d / notchDelta + wheelResidual;
        const auto n = (int) notches;
        wheelResidual = notches - (float) n;

        if (n == 0)
            return;

        const auto direction = n > 0 ? 1 : -1;
        const auto fine = e.mods.isShiftDown();
        const auto& range = parameter.getNormalisableRange();
        // Steps build up in a local copy, so several notches in one event reach the host as a
        // single change.
        auto f = value;

        for (int i = 0; i < std::abs (n); ++i)
        {
            auto g = f;

            if (wheelStep)
            {
                // Repeat a step that rounds to no change in normalised terms.
                auto h = parameter.convertFrom0to1 (f);

                // The bound keeps the loop finite if wheelStep keeps returning changes too small
                // to register.
                for (int attempt = 0; attempt < 64; ++attempt)
                {
                    const auto m = juce::jlimit (range.start, range.end, wheelStep (h, direction, fine));

                    // No further movement is possible, for instance at the end of the range.
                    if (m == h)
                        break;

                    g = parameter.convertTo0to1 (m);
                    h = m;

                    if (std::abs (g - f) >= 0.000001f)
                        break;
                }
            }
            else
            {
                // Without a step function each notch moves a fixed share of the travel, an eighth
                // of that with Shift.
                g = f + (float) direction * wheelStepNormalised * (fine ? 0.125f : 1.0f);
            }

            f = juce::jlimit (0.0f, 1.0f, g);
        }

        // At the end of the range nothing changes, and the host is spared an empty gesture.
        if (f != value)
            setNormalisedValue (f, false);
    }

    void Knob::enablementChanged()
    {
        if (! isEnabled())
        {
            // The gesture has to be closed here: with dragging cleared below, the coming mouseUp
            // returns early and would leave it open.
            if (dragging)
            {
                attachment.endGesture();
                juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement (false);
            }

            pendingDrag = dragging = false;
            hoverGlide.target = 0.0f;
            dragGlide.target = 0.0f;

            if (textEditor != nullptr)
                postTextEntryClose (textEntry);
        }

        repaint();
    }

    //== Keys =========================================================================================

    bool Knob::keyPressed (const juce::KeyPress& key)
    {
        // Returning false leaves the key to the parent components.
        if (! isEnabled())
            return false;

        // Fifty presses cross the full range, or two hundred with Shift. The sums below may leave
        // 0..1, since setNormalisedValue clamps them.
        const auto step = key.getModifiers().isShiftDown() ? 0.005f : 0.02f;
        const auto code = key.getKeyCode();

        if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
            resetToDefault();
        else if (code == juce::KeyPress::returnKey)
            showTextEntry();
        else if (code == juce::KeyPress::pageUpKey)
            setNormalisedValue (value + 0.1f, false);
        else if (code == juce::KeyPress::pageDownKey)
            setNormalisedValue (value - 0.1f, false);
        else if (code == juce::KeyPress::homeKey)
            setNormalisedValue (0.0f, false);
        else if (code == juce::KeyPress::endKey)
            setNormalisedValue (1.0f, false);
        else if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
            setNormalisedValue (value + step, false);
        else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
            setNormalisedValue (value - step, false);
        else
            return false;

        return true;
    }

    //== Layout =======================================================================================

    void Knob::resized()
    {
        layout();
    }

    void Knob::lookAndFeelChanged()
    {
        // A skin change moves the dial, label and value rows.
        layout();
        repaint();
    }

    // Places the dial, label and value rows in local coordinates for the current skin. The paint
    // methods rely on these areas, so a change to size, skin or valueOnly needs a new layout.
    void Knob::layout()
    {
        const auto b = getLocalBounds();
        const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

        // The empty dial area also makes paintModulation skip its ring.
        if (valueOnly)
        {
            valueArea = b;
            labelArea = {};
            dialArea = {};
            return;
        }

        // Label on top, value at the bottom, dial in between. At 80 by 100 the label takes 16 and
        // the value 19, a gap takes 4, and the remaining 61 becomes the side of the dial, placed
        // at (9.5, 16).
        if (isMaterial())
        {
            const auto labelHeight = juce::jmin (h, 16);
            labelArea = { x, y, w, labelHeight };
            auto r = h - labelHeight;

            const auto vw = juce::jmin (w - 4, 58);
            const auto vh = juce::jmin (r, 19);
            r -= vh;
            // Stays 19 high even when less is left; the offset then centres it on the strip that
            // remains.
            valueArea = { x + (w - vw) / 2, y + labelHeight + r + (vh - 19) / 2, vw, 19 };

            r -= juce::jmin (r, 4);

            const auto u = (float) juce::jmin (r, w, 64);
            dialArea = { ((float) w - u) / 2.0f + (float) x, ((float) r - u) / 2.0f + (float) (y + labelHeight), u, u };
            return;
        }

        // The dial is capped by size class and the text rows follow it. At 100 by 120 with
        // knobSize 1 the side is 70 and the top 5, so the label starts at 79 and the value at 96.
        if (palette().skin == Skin::instrument)
        {
            static constexpr int caps[] = { 100, 70, 52 };
            const auto side = juce::jmin (juce::jmin (h - 36, w), caps[juce::jlimit (0, 2, knobSize)]);
            const auto dialTop = y + (h - 40 - side) / 2;
            dialArea = juce::Rectangle<int> (x + (w - side) / 2, dialTop, side, side).toFloat();
            labelArea = { x, dialTop + side + 4, w, 17 };
            valueArea = labelArea.translated (0, 17);
            return;
        }

        // Here the text rows keep to the bottom and the dial takes the rest: 100 by 120 gives a
        // side of 84 with the label at 84 and the value at 101. Heights under 36 leave an empty
        // dial, which paintStudio skips.
        const auto side = juce::jmax (0, juce::jmin (h - 36, w));
        dialArea = juce::Rectangle<int> (x + (w - side) / 2, y + (h - 36 - side) / 2, side, side).toFloat();
        labelArea = { x, y + h - 36, w, 17 };
        valueArea = labelArea.translated (0, 17);
    }

    //== Drawing ======================================================================================

    void Knob::paint (juce::Graphics& g)
    {
        const auto disabled = ! isEnabled();

        // Fades the finished picture as one layer, so overlapping shapes do not show through each
        // other. It must be matched by the end call below.
        if (disabled)
            g.beginTransparencyLayer (0.4f);

        switch (palette().skin)
        {
            case Skin::material:   paintMaterial (g); break;
            case Skin::instrument: paintInstrument (g); break;
            case Skin::studio:     paintStudio (g); break;
        }

        paintModulation (g);

        if (disabled)
            g.endTransparencyLayer();
    }

    void Knob::paintMaterial (juce::Graphics& g)
    {
        const auto disabled = ! isEnabled();
        const auto focused = showsFocus();
        const auto ringColour = juce::Colour (0xffeeeef1).withAlpha (0.7f);

        if (! valueOnly)
        {
            const juce::Point<float> centre { dialArea.getCentreX(), dialArea.getCentreY() - 1.0f };
            // Smaller than the dial area to leave room around the knob: a 58 pixel area gives a
            // radius of 20, with the focus ring at 23.5 and the modulation ring at 27.5.
            const auto radius = dialArea.getWidth() / 2.0f / 1.45f;
            mirel::drawKnob (g, centre, radius, valueGlide.current, { true, hoverGlide.current });

            if (focused)
            {
                const auto diameter = 2.0f * radius + 7.0f;
                g.setColour (ringColour);
                g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), 1.2f);
            }
        }
        else if (focused)
        {
            // With no dial to circle, focus is shown as a frame around the whole component.
            const auto b = getLocalBounds().toFloat();
            g.setColour (ringColour);
            g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f),
                                    juce::jmax (0.0f, b.getHeight() - 1.0f), 3.5f, 1.2f);
        }

        if (! valueOnly)
            mirel::drawEngravedLabel (g, name, (float) (labelArea.getX() + labelArea.getWidth() / 2),
                                      (float) (labelArea.getBottom() - 4),
                                      { 11.5f, disabled ? 0.5f : 0.92f, (float) getWidth() - 10.0f });

        if (showValue)
        {
            mirel::drawGlass (g, valueArea.toFloat(), mirel::Finish::black);

            // The glass stays visible behind an open editor; only the text is withheld so it does
            // not show twice.
            if (textEditor == nullptr)
            {
                const auto [number, unit] = mirel::splitValueText (getValueText());
                mirel::drawGlassText (g, valueArea.toFloat(), number, 13.0f, unit, juce::Justification::centred,
                                      juce::Colour (0xfff4f4f7), disabled ? 0.5f : 1.0f);
            }
        }
    }

    juce::Colour Knob::arcColour() const
    {
        return customColour.enabled ? customColour.colour : accentColour();
    }

    // Where the lit part begins. A bipolar knob at 0.3 lights from 0.3 to the centre, a plain one
    // from 0 to 0.3.
    float Knob::rangeStart() const
    {
        return style == Style::bipolar ? 0.5f : 0.0f;
    }

    // Shared by the Instrument and Studio skins. Text too long for its row ends in an ellipsis.
    void Knob::paintNameAndValue (juce::Graphics& g, juce::Rectangle<int> labelRow, juce::Rectangle<int> valueRow,
                                  float labelSize, float valueSize)
    {
        const auto& p = palette();

        if (! valueOnly)
        {
            g.setFont (labelFont (labelSize));
            g.setColour (p.text2);
            g.drawText (name, labelRow, juce::Justification::centred, true);
        }

        if (showValue && textEditor == nullptr)
        {
            g.setFont (valueFont (valueSize, weight::medium));
            g.setColour (p.text1);
            g.drawText (getValueText(), valueRow, juce::Justification::centred, true);
        }
    }

    void Knob::paintInstrument (juce::Graphics& g)
    {
        const auto& p = palette();
        static constexpr float labelSizes[] = { 14.0f, 12.5f, 12.0f };
        static constexpr float valueSizes[] = { 15.0f, 13.5f, 12.5f };
        // Clamped the same way as in layout, so the text sizes match the dial cap chosen there.
        const auto sizeClass = (size_t) juce::jlimit (0, 2, knobSize);

        if (! valueOnly && ! dialArea.isEmpty())
        {
            const auto c = dialArea.getCentre();
            const auto radius = dialArea.getWidth() / 2.0f;
            const auto body = radius * 0.68f;
            const auto v = valueGlide.current;
            const auto lo = juce::jmin (rangeStart(), v), hi = juce::jmax (rangeStart(), v);
            const auto lit = arcColour();

            // Eleven marks, lit between the start of travel (or the centre) and the value, with a soft edge.
            for (int i = 0; i <= 10; ++i)
            {
                const auto m = (float) i / 10.0f;
                const auto outside = m < lo ? lo - m : m > hi ? m - hi : 0.0f;
                // Fades over 0.05 of travel, so marks light gradually as the value glides. At 0.57
                // the mark at 0.6 lies 0.03 outside and is 40 percent lit.
                const auto amount = juce::jlimit (0.0f, 1.0f, 1.0f - outside / 0.05f);
                const auto angle = juce::degreesToRadians (m * 270.0f - 135.0f);
                const juce::Point<float> dir { std::sin (angle), -std::cos (angle) };
                g.setColour (p.text4.interpolatedWith (lit, amount));
                g.drawLine ({ c + dir * (radius * 0.82f), c + dir * (radius * 0.98f) }, 2.0f);
            }

            g.setColour (p.surface0);
            // Drawn first and 1.5 pixels lower, so the body covers all but a thin shadow at the
            // bottom edge.
            g.fillEllipse (juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c.translated (0.0f, 1.5f)));
            g.setGradientFill ({ p.surface6, c.translated (0.0f, -body), p.surface3, c.translated (0.0f, body), false });
            g.fillEllipse (juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c));
            g.setColour (p.line1);
            g.drawEllipse (juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c), 1.0f);

            const auto angle = juce::degreesToRadians (v * 270.0f - 135.0f);
            const juce::Point<float> dir { std::sin (angle), -std::cos (angle) };
            g.setColour (p.text1);
            g.drawLine ({ c + dir * (body * 0.35f), c + dir * (body * 0.85f) }, 2.2f);

            if (showsFocus())
                drawFocusRing (g, juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c), body);
        }

        paintNameAndValue (g, labelArea, valueArea, labelSizes[sizeClass], valueSizes[sizeClass]);
    }

    void Knob::paintStudio (juce::Graphics& g)
    {
        const auto& p = palette();

        if (! valueOnly && ! dialArea.isEmpty())
        {
            const auto c = dialArea.getCentre();
            const auto radius = dialArea.getWidth() / 2.0f - 4.0f;
            const auto startAngle = juce::degreesToRadians (-135.0f);
            const auto fromAngle = juce::degreesToRadians (rangeStart() * 270.0f - 135.0f);
            const auto toAngle = juce::degreesToRadians (valueGlide.current * 270.0f - 135.0f);
            const auto lit = arcColour();
            const auto strokeOf = [] (float w) { return juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

            juce::Path track;
            track.addCentredArc (c.x, c.y, radius, radius, 0.0f, startAngle, -startAngle, true);
            g.setColour (p.line1);
            g.strokePath (track, strokeOf (3.0f));

            // When the value sits at its starting point there is no arc to light, as with a
            // bipolar knob at its centre.
            if (std::abs (toAngle - fromAngle) > 0.001f)
            {
                juce::Path arc;
                arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, fromAngle, toAngle, true);
                // Opacity of the wide stroke under the arc: 0.12 at rest, 0.24 when hovered and
                // 0.40 when hovered and dragged, with the glides easing between them.
                const auto glow = 0.12f + 0.12f * hoverGlide.current + 0.16f * dragGlide.current;
                g.setColour (lit.withMultipliedAlpha (glow));
                g.strokePath (arc, strokeOf (9.0f));
                g.setColour (lit);
                g.strokePath (arc, strokeOf (3.0f));
            }

            const auto body = radius * 0.72f;
            g.setGradientFill ({ p.surface6, c.translated (0.0f, -body), p.surface4, c.translated (0.0f, body), false });
            g.fillEllipse (juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c));
            g.setColour (p.line1);
            g.drawEllipse (juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c), 1.0f);

            // Uses the same angle as the end of the arc, so the pointer and the lit part move
            // together.
            const juce::Point<float> dir { std::sin (toAngle), -std::cos (toAngle) };
            g.setColour (p.text1);
            g.drawLine ({ c + dir * (body * 0.3f), c + dir * (body * 0.9f) }, 2.0f);

            if (showsFocus())
                drawFocusRing (g, juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c), body);
        }

        paintNameAndValue (g, labelArea, valueArea, 12.0f, 13.0f);
    }
}
