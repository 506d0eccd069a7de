/*
 * Drives a Knob through its own event handlers and checks what reaches the parameter, the host's
 * gesture counters and the undo history. The fixture wires one knob to a ParameterHost, and its
 * helpers turn press, drag, release and wheel calls into synthetic JUCE events. No window is
 * involved, so drags may run far outside the knob's bounds. Display frames are stepped by hand
 * with frameStep, and posted messages arrive when runMessageLoop is called. Mid Width shows 0 to
 * 200 %, so a normalised 0.5 reads as 100 %.
 */
#include "../look/LookTestSupport.h"
#include "ControlTestSupport.h"
#include "ParameterHost.h"
#include "corvane/controls/Knob.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
    // A plate knob on the imager's real parameter, with the host's undo manager, at its plate size.
    struct KnobFixture : ::testing::Test
    {
        KnobFixture()
        {
            knob.setBounds (0, 0, 111, 118);
        }

        // Sets a starting point for the next action. The counters and the undo history are cleared
        // after the change, so whatever a test counts afterwards comes from the knob and not from
        // this call.
        void setValue (float normalised)
        {
            host.parameter ("midWidth").setValueNotifyingHost (normalised);
            host.gesturesBegun = host.gesturesEnded = 0;
            host.undoSteps();
            host.undoManager.clearUndoHistory();
        }

        float value() { return host.parameter ("midWidth").getValue(); }
        juce::String valueText() { return host.parameter ("midWidth").getCurrentValueAsText(); }

        void press (juce::Point<float> at, juce::ModifierKeys mods = leftButton, int clicks = 1)
        {
            // Kept because dragTo and release must report the same press origin. A test has to
            // call press before either of them.
            down = at;
            knob.mouseDown (mouseAt (knob, at, mods, at, clicks));
        }

        void dragTo (juce::Point<float> at, juce::ModifierKeys mods = leftButton)
        {
            knob.mouseDrag (mouseAt (knob, at, mods, down));
        }

        void release (juce::Point<float> at)
        {
            knob.mouseUp (mouseAt (knob, at, juce::ModifierKeys(), down));
        }

        void wheel (float deltaY, bool shift = false, bool reversed = false)
        {
            const auto mods = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
            knob.mouseWheelMove (mouseAt (knob, { 50, 50 }, mods, { 50, 50 }), wheelBy (deltaY, reversed));
        }

        // Declaration order matters: the skin is in force before the knob is built and until after
        // it is destroyed, and the host outlives the knob that was given its parameter and undo
        // manager.
        ScopedSkin skin { Skin::material };
        ParameterHost host;
        Knob knob { host.parameter ("midWidth"), &host.undoManager, "Mid Width" };
        juce::Point<float> down;
    };

    // The wheel delta that the knob counts as one whole step. It is exactly 15/64, so the halves
    // and three quarters used below carry no rounding error.
    constexpr float notch = 0.234375f;
}

TEST_F (KnobFixture, startsFromTheParameterAndFollowsIt)
{
    EXPECT_FLOAT_EQ (knob.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (knob.getValueGlide().current, 0.5f);
    EXPECT_EQ (knob.getValueText(), "100%");
    EXPECT_EQ (knob.getTitle(), "Mid Width");

    host.parameter ("midWidth").setValueNotifyingHost (0.25f);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.25f);
    EXPECT_FLOAT_EQ (knob.getValueGlide().target, 0.25f);
    // The knob's value jumps with the parameter, but the drawn value stays behind until a frame is
    // stepped.
    EXPECT_FLOAT_EQ (knob.getValueGlide().current, 0.5f);

    // The drawn value eases toward the parameter once per display frame.
    knob.frameStep (10.0);
    // The first frame has no earlier one to measure from and counts as 1/60 s. With a 45 ms time
    // constant that covers about 31 % of the way, from 0.5 to roughly 0.423.
    EXPECT_NEAR (knob.getValueGlide().current, 0.5f - 0.25f * (1.0f - std::exp (-1000.0f / 60.0f / 45.0f)), 1.0e-5f);
    knob.frameStep (10.045);
    knob.frameStep (10.5); // a long gap counts as 0.1 s
    // The remaining 0.173 shrinks to about 0.064 after 45 ms, and to about 0.007 after the capped
    // 0.1 s, which is inside the tolerance.
    EXPECT_NEAR (knob.getValueGlide().current, 0.25f, 0.01f);
}

TEST_F (KnobFixture, aPressThatMovesLessThanThreePixelsChangesNothing)
{
    press ({ 50, 60 });
    // One pixel across and two up is about 2.24 pixels in a straight line, just short of the
    // threshold.
    dragTo ({ 51, 58 });
    release ({ 51, 58 });

    EXPECT_FLOAT_EQ (value(), 0.5f);
    EXPECT_FALSE (knob.isDragging());
    EXPECT_EQ (host.gesturesBegun, 0);
    EXPECT_EQ (host.undoSteps(), 0);
}

TEST_F (KnobFixture, dragSweepsTheRangeIn220PixelsAsOneGesture)
{
    setValue (0.0f);
    press ({ 50, 300 });
    dragTo ({ 50, 297 }); // passes the threshold; the travel so far does not count
    EXPECT_TRUE (knob.isDragging());
    EXPECT_FLOAT_EQ (value(), 0.0f);

    // Travel is measured from 297, where the drag began, not from the press at 300: 110 / 220
    // gives 0.5, while 113 / 220 would give about 0.514.
    dragTo ({ 50, 297 - 110 });
    EXPECT_NEAR (value(), 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ (knob.getValueGlide().current, knob.getValue()); // no lag while dragging

    dragTo ({ 50, 297 - 220 });
    EXPECT_NEAR (value(), 1.0f, 1.0e-5f);

    dragTo ({ 50, 297 - 300 }); // clamped at the end
    EXPECT_FLOAT_EQ (value(), 1.0f);

    release ({ 50, 0 });
    EXPECT_FALSE (knob.isDragging());
    // All the moves above, including the clamped one, belong to a single begin and end pair and so
    // to one undo step.
    EXPECT_EQ (host.gesturesBegun, 1);
    EXPECT_EQ (host.gesturesEnded, 1);
    EXPECT_EQ (host.undoSteps(), 1);
}

TEST_F (KnobFixture, horizontalTravelCountsAQuarter)
{
    press ({ 50, 50 });
    dragTo ({ 53, 50 });
    dragTo ({ 53 + 88, 50 });
    // The first 3 pixels are used up by the threshold. The next 88 count as 22 vertical ones, so
    // the value rises by 22 / 220 = 0.1 to 0.6.
    EXPECT_NEAR (value(), 0.5f + 22.0f / 220.0f, 1.0e-5f);
    release ({ 141, 50 });
}

TEST_F (KnobFixture, shiftChangesTheRateMidDragWithoutAJump)
{
    press ({ 50, 300 });
    dragTo ({ 50, 297 });
    dragTo ({ 50, 297 - 44 });
    EXPECT_NEAR (value(), 0.7f, 1.0e-5f);

    // Same position, new modifier: the knob must restart its measuring here. Applying the fine
    // rate to the whole travel would drop the value from 0.7 to 0.52.
    dragTo ({ 50, 297 - 44 }, leftWithShift);
    EXPECT_NEAR (value(), 0.7f, 1.0e-5f);

    dragTo ({ 50, 297 - 66 }, leftWithShift);
    // With Shift the rate is a tenth: 22 pixels add 0.01 instead of 0.1.
    EXPECT_NEAR (value(), 0.71f, 1.0e-5f);

    dragTo ({ 50, 297 - 66 });
    EXPECT_NEAR (value(), 0.71f, 1.0e-5f);

    dragTo ({ 50, 297 - 88 });
    // Back at the full rate, 22 pixels add 0.1 to the 0.71 reached so far, again with no jump when
    // Shift was let go.
    EXPECT_NEAR (value(), 0.81f, 1.0e-5f);

    release ({ 50, 209 });
    EXPECT_EQ (host.undoSteps(), 1);
}

TEST_F (KnobFixture, disablingDuringADragClosesTheGesture)
{
    press ({ 50, 300 });
    dragTo ({ 50, 290 });
    ASSERT_EQ (host.gesturesBegun, 1);

    // No mouse-up is sent in this test, so disabling has to end the open gesture by itself.
    // Otherwise the host would go on seeing the parameter as held.
    knob.setEnabled (false);
    EXPECT_FALSE (knob.isDragging());
    EXPECT_EQ (host.gesturesEnded, 1);

    // A disabled knob ignores the rest of the drag.
    dragTo ({ 50, 200 });
    // Still 0.5, because the move to 290 merely passed the threshold. Had the 90 pixels after it
    // counted, the value would be about 0.91.
    EXPECT_NEAR (value(), 0.5f, 1.0e-5f);
}

TEST_F (KnobFixture, wheelStepsWidthByFivePercentAndOnePercentWithShift)
{
    wheel (notch);
    EXPECT_EQ (valueText(), "105%");
    EXPECT_EQ (host.gesturesBegun, 1);
    EXPECT_EQ (host.undoSteps(), 1);

    setValue (0.5f);
    wheel (notch, true);
    EXPECT_EQ (valueText(), "101%");

    // 0.51 is 102 %. One notch down lands on 100 %, the next multiple of five, rather than on 97
    // %.
    setValue (0.51f);
    wheel (-notch);
    EXPECT_EQ (valueText(), "100%");

    // Three notches in one event are three steps, one gesture.
    setValue (0.5f);
    wheel (3.0f * notch);
    EXPECT_EQ (valueText(), "115%");
    EXPECT_EQ (host.gesturesBegun, 1);
    EXPECT_EQ (host.undoSteps(), 1);
}

TEST_F (KnobFixture, wheelCarriesFractionsOfANotchAndDropsThemOnReversal)
{
    wheel (notch / 2.0f);
    // Half a notch is stored as residual and leaves the parameter alone. The second half completes
    // the step, and the gesture count below shows that the first half opened none.
    EXPECT_FLOAT_EQ (value(), 0.5f);
    EXPECT_FLOAT_EQ (knob.getWheelResidual(), 0.5f);
    wheel (notch / 2.0f);
    EXPECT_EQ (valueText(), "105%");
    EXPECT_EQ (host.gesturesBegun, 1);

    wheel (notch * 0.75f);
    wheel (-notch * 0.5f); // the other way: the 0.75 already carried is dropped
    EXPECT_EQ (valueText(), "105%");
    // Had the carried 0.75 been kept, the residual would now be 0.25.
    EXPECT_FLOAT_EQ (knob.getWheelResidual(), -0.5f);

    wheel (notch, false, true); // a reversed wheel counts the other way
    // The reversed notch adds -1 to the carried -0.5. That makes one whole step down, from 105 %
    // to 100 %.
    EXPECT_EQ (valueText(), "100%");
}

TEST_F (KnobFixture, wheelWithoutARuleStepsInNormalisedUnits)
{
    Knob balance (host.parameter ("balance"), &host.undoManager, "Balance", Knob::Style::bipolar);
    balance.mouseWheelMove (mouseAt (balance, {}, {}, {}), wheelBy (notch));
    // A plain notch moves this knob by 0.04 of its range, from 0.5 to 0.54. Shift cuts that to
    // 0.005, which the next event takes off again.
    EXPECT_NEAR (host.parameter ("balance").getValue(), 0.54f, 1.0e-6f);
    balance.mouseWheelMove (mouseAt (balance, {}, juce::ModifierKeys::shiftModifier, {}), wheelBy (-notch));
    EXPECT_NEAR (host.parameter ("balance").getValue(), 0.535f, 1.0e-6f);
}

// Key steps are normalised, unlike the wheel's percent steps: 0.02 for an arrow, 0.005 with Shift
// and 0.1 for a page key. Home and End go to the ends of the range, Delete and Backspace to the
// default. The last row shows 0.99 + 0.02 held at 1.
TEST_F (KnobFixture, keysStepResetAndJump)
{
    struct Case { int key; int mods; float start, expected; };
    const auto shift = juce::ModifierKeys::shiftModifier;

    const Case cases[] = {
        { juce::KeyPress::upKey, 0, 0.5f, 0.52f },         { juce::KeyPress::rightKey, 0, 0.5f, 0.52f },
        { juce::KeyPress::upKey, shift, 0.5f, 0.505f },    { juce::KeyPress::downKey, 0, 0.5f, 0.48f },
        { juce::KeyPress::leftKey, shift, 0.5f, 0.495f },  { juce::KeyPress::pageUpKey, 0, 0.5f, 0.6f },
        { juce::KeyPress::pageDownKey, 0, 0.5f, 0.4f },    { juce::KeyPress::homeKey, 0, 0.5f, 0.0f },
        { juce::KeyPress::endKey, 0, 0.5f, 1.0f },         { juce::KeyPress::deleteKey, 0, 0.8f, 0.5f },
        { juce::KeyPress::backspaceKey, 0, 0.1f, 0.5f },   { juce::KeyPress::upKey, 0, 0.99f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Also resets the counters, so each key is checked for exactly one gesture and one undo
        // step of its own.
        setValue (c.start);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)));
        EXPECT_NEAR (value(), c.expected, 1.0e-5f);
        EXPECT_EQ (host.gesturesBegun, 1);
        EXPECT_EQ (host.gesturesEnded, 1);
        EXPECT_EQ (host.undoSteps(), 1);
    }

    // Returning false matters, since JUCE then offers the key to the parent components. A knob
    // that claimed every key would swallow shortcuts such as the space bar.
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));

    knob.setEnabled (false);
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
}

// Typed numbers are in percent, with or without the sign: 150 / 200 gives 0.75. Numbers above the
// range are clamped, so 500 gives 1. The infinity words are accepted without a digit and go to the
// bottom of the range, whatever their sign.
TEST_F (KnobFixture, typedTextMustHoldANumber)
{
    struct Case { const char* text; bool accepted; float expected; };

    const Case cases[] = {
        { "abc", false, 0.5f }, { "", false, 0.5f }, { "   ", false, 0.5f }, { "150", true, 0.75f },
        { " 150% ", true, 0.75f }, { "20", true, 0.1f }, { "500", true, 1.0f }, { "inf", true, 0.0f },
        { "-INF", true, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        setValue (0.5f);
        EXPECT_EQ (knob.setValueFromText (c.text), c.accepted);
        EXPECT_NEAR (value(), c.expected, 1.0e-5f);
        // Rejected text must leave no undo step. The second condition lets a row be added whose
        // text equals the starting value, such as 100, which would expect none either.
        EXPECT_EQ (host.undoSteps(), c.accepted && c.expected != 0.5f ? 1 : 0);
    }

    setValue (0.5f);
    // Passed through CharPointer_UTF8 because juce::String expects plain ASCII from an ordinary
    // char pointer.
    EXPECT_TRUE (knob.setValueFromText (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))));

    setValue (0.5f);
    knob.setEnabled (false);
    EXPECT_FALSE (knob.setValueFromText ("150"));
    EXPECT_FLOAT_EQ (value(), 0.5f);
}

TEST_F (KnobFixture, ctrlAndAltClickReset)
{
    for (const auto mods : { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        setValue (0.9f);
        press ({ 50, 50 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | mods));
        EXPECT_FLOAT_EQ (value(), 0.5f);
        EXPECT_EQ (host.undoSteps(), 1);

        // The press that reset does not start a drag.
        dragTo ({ 50, 0 });
        EXPECT_FLOAT_EQ (value(), 0.5f);
        release ({ 50, 0 });
    }

    // A product's own default replaces the parameter's.
    knob.defaultValue = [] { return 40.0f; };
    knob.resetToDefault();
    EXPECT_FLOAT_EQ (value(), 0.2f);
}

TEST_F (KnobFixture, constrainAndValueChangeCallbacks)
{
    int changes = 0;
    knob.onValueChange = [&] { ++changes; };
    // The limit is normalised. End proposes 1.0 and the knob writes 0.6, which reads as 120 %
    // below, with a single change callback.
    knob.constrain = [] (float proposed, float) { return juce::jmin (proposed, 0.6f); };

    knob.keyPressed (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_FLOAT_EQ (value(), 0.6f);
    EXPECT_EQ (changes, 1);

    knob.valueText = [] { return juce::String ("wide"); };
    EXPECT_EQ (knob.getValueText(), "wide");
    // An empty string means no override, so the text falls back to the parameter's own.
    knob.valueText = [] { return juce::String(); };
    EXPECT_EQ (knob.getValueText(), "120%");
}

TEST_F (KnobFixture, menuOffersResetEntryCopyAndPaste)
{
    // Separators have no text and show up as empty strings in the list, which is why the expected
    // menu holds one between entry and copy.
    const auto items = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        return texts;
    };

    EXPECT_EQ (items (knob.buildMenu()), juce::StringArray ("Mid Width", "Reset to default", "Enter value...", "",
                                                            "Copy value", "Paste value"));

    // With a default of its own the knob shortens the item's name. 100 here is 100 %, so the reset
    // below lands on 0.5.
    knob.defaultValue = [] { return 100.0f; };
    EXPECT_EQ (items (knob.buildMenu())[1], "Reset");

    setValue (0.9f);
    knob.handleMenuResult (1);
    EXPECT_FLOAT_EQ (value(), 0.5f);

    knob.handleMenuResult (2);
    EXPECT_NE (knob.getTextEditor(), nullptr);
    knob.closeTextEntry();
}

TEST (KnobClipboard, pasteNeedsAShortTextWithADigit)
{
    EXPECT_TRUE (Knob::clipboardHoldsValue ("150%"));
    EXPECT_TRUE (Knob::clipboardHoldsValue ("  -3.5 dB  "));
    // The length limit lies between this text of 23 characters and the next one of 24.
    EXPECT_TRUE (Knob::clipboardHoldsValue ("12345678901234567890123"));
    EXPECT_FALSE (Knob::clipboardHoldsValue ("123456789012345678901234"));
    EXPECT_FALSE (Knob::clipboardHoldsValue (""));
    EXPECT_FALSE (Knob::clipboardHoldsValue ("wide"));
}

TEST_F (KnobFixture, copyAndPasteThroughTheClipboard)
{
    // Writing and reading back a marker tells whether a working clipboard exists, and so which
    // half of the test applies.
    juce::SystemClipboard::copyTextToClipboard ("probe 1");

    if (juce::SystemClipboard::getTextFromClipboard() != "probe 1")
    {
        // Without a display the clipboard is a silent no-op: copying must not fail and pasting changes nothing.
        setValue (0.75f);
        knob.handleMenuResult (3);
        knob.handleMenuResult (4);
        EXPECT_FLOAT_EQ (value(), 0.75f);
        return;
    }

    setValue (0.75f);
    knob.handleMenuResult (3);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "150%");

    // Moved away from the copied value first, so that the paste has something to change.
    setValue (0.5f);
    knob.handleMenuResult (4);
    EXPECT_FLOAT_EQ (value(), 0.75f);

    juce::SystemClipboard::copyTextToClipboard ("no digits");
    knob.handleMenuResult (4);
    EXPECT_FLOAT_EQ (value(), 0.75f);
}

TEST_F (KnobFixture, doubleClickOpensTheTextEntryOverTheValueWindow)
{
    knob.mouseDoubleClick (mouseAt (knob, { 50, 50 }, leftButton, { 50, 50 }, 2));

    auto* editor = knob.getTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "100%");
    // The whole text is selected, so the first typed character replaces the old value.
    EXPECT_EQ (editor->getHighlightedText(), "100%");
    // Centred on the 58-pixel value window, which starts at x = 26: 13 pixels wider on each side
    // and one pixel taller.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (13, 99, 84, 20));
    EXPECT_EQ (editor->getParentComponent(), &knob);
    EXPECT_TRUE (knob.isWatchingOutsideClicks());

    // A second request leaves the open editor alone.
    knob.showTextEntry();
    EXPECT_EQ (knob.getTextEditor(), editor);

    // Right button, Alt or Ctrl double-clicks do not open it.
    knob.closeTextEntry();
    knob.mouseDoubleClick (mouseAt (knob, { 50, 50 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                          | juce::ModifierKeys::altModifier), { 50, 50 }, 2));
    EXPECT_EQ (knob.getTextEditor(), nullptr);
    EXPECT_FALSE (knob.isWatchingOutsideClicks());
}

TEST_F (KnobFixture, returnAppliesTheTypedValueAndClosesLater)
{
    knob.showTextEntry();
    auto* editor = knob.getTextEditor();
    ASSERT_NE (editor, nullptr);

    editor->setText ("150");
    // Calls the editor's callback directly, so no keyboard focus is needed.
    editor->onReturnKey();
    EXPECT_FLOAT_EQ (value(), 0.75f);
    EXPECT_EQ (host.undoSteps(), 1);

    // Closing is posted, never done inside the editor's own callback.
    EXPECT_EQ (knob.getTextEditor(), editor);
    runMessageLoop();
    EXPECT_EQ (knob.getTextEditor(), nullptr);
    EXPECT_FALSE (knob.isWatchingOutsideClicks());
}

TEST_F (KnobFixture, escapeFocusLossAndOutsideClicksCloseWithoutApplying)
{
    juce::Component elsewhere;

    // Each pass types a value that differs from the current one, so a close that applied it by
    // mistake would show as 0.75 and as an undo step.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE (way);
        knob.showTextEntry();
        auto* editor = knob.getTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText ("150");

        if (way == 0)
            editor->onEscapeKey();
        else if (way == 1)
            editor->onFocusLost();
        else
        {
            // A click inside the editor keeps it open; a click anywhere else closes it.
            knob.getOutsideClickWatcher().mouseDown (mouseAt (*editor, { 5, 5 }, leftButton, { 5, 5 }));
            runMessageLoop();
            // The loop ran first, so a close wrongly posted by the inside click would already have
            // taken effect.
            ASSERT_EQ (knob.getTextEditor(), editor);
            knob.getOutsideClickWatcher().mouseDown (mouseAt (elsewhere, { 5, 5 }, leftButton, { 5, 5 }));
        }

        runMessageLoop();
        EXPECT_EQ (knob.getTextEditor(), nullptr);
        EXPECT_FLOAT_EQ (value(), 0.5f);
    }

    EXPECT_EQ (host.undoSteps(), 0);
}

// Two close messages are left in the queue whose targets are gone: one entry closed and replaced,
// and one whole knob deleted. Both are delivered by the single runMessageLoop below, and neither
// may touch the entry now open.
TEST_F (KnobFixture, staleCloseMessagesAreIgnored)
{
    knob.showTextEntry();
    knob.getTextEditor()->onEscapeKey(); // posts a close for this entry
    knob.closeTextEntry();
    knob.showTextEntry(); // a new entry, possibly at the same address

    // A knob deleted while its close message is on its way.
    auto temporary = std::make_unique<Knob> (host.parameter ("lowWidth"), &host.undoManager, "Low Width");
    temporary->setBounds (0, 0, 111, 118);
    temporary->showTextEntry();
    temporary->getTextEditor()->onEscapeKey();
    // The message must find out by itself that its knob no longer exists, since it is delivered
    // after the deletion.
    temporary.reset();

    runMessageLoop();
    EXPECT_NE (knob.getTextEditor(), nullptr);
    EXPECT_TRUE (knob.isWatchingOutsideClicks());
    knob.closeTextEntry();
}

TEST_F (KnobFixture, materialLayoutOfAPlateKnob)
{
    EXPECT_EQ (knob.getLabelArea(), juce::Rectangle<int> (0, 0, 111, 16));
    EXPECT_EQ (knob.getValueArea(), juce::Rectangle<int> (26, 99, 58, 19));
    // A 64-pixel square centred on (55.5, 55.5), the middle of the knob's width.
    EXPECT_EQ (knob.getDialArea(), juce::Rectangle<float> (23.5f, 23.5f, 64.0f, 64.0f));

    knob.valueOnly = true;
    // Called by hand because the flag is a plain field and the bounds stay the same, so nothing
    // else would redo the layout.
    knob.resized();
    EXPECT_EQ (knob.getValueArea(), knob.getLocalBounds());
    EXPECT_TRUE (knob.getDialArea().isEmpty());

    // A short knob pulls the value window up by half the shortfall.
    knob.valueOnly = false;
    knob.setBounds (0, 0, 60, 30);
    // The window runs from 14 to 33, three pixels past the knob's lower edge, and keeps a margin
    // of 2 pixels at each side.
    EXPECT_EQ (knob.getValueArea(), juce::Rectangle<int> (2, 14, 56, 19));
}

TEST_F (KnobFixture, hoverFollowsTheMouseAndEnablement)
{
    knob.mouseEnter (mouseAt (knob, {}, {}, {}));
    // The target switches at once, while the drawn hover would follow over later frames. That is
    // why no frame is stepped here.
    EXPECT_FLOAT_EQ (knob.getHoverGlide().target, 1.0f);
    knob.mouseExit (mouseAt (knob, {}, {}, {}));
    EXPECT_FLOAT_EQ (knob.getHoverGlide().target, 0.0f);

    knob.setEnabled (false);
    knob.mouseEnter (mouseAt (knob, {}, {}, {}));
    EXPECT_FLOAT_EQ (knob.getHoverGlide().target, 0.0f);
}

TEST_F (KnobFixture, aHostsModulationShowsAsARingFromTheSetValueAndChangesNothingElse)
{
    auto& parameter = host.parameter ("midWidth");
    ParameterModulation modulation (host.getParameters().size());
    knob.followModulation (&modulation);
    // Modulation is picked up when a frame is stepped, so each offset below is followed by a
    // frameStep before anything is checked.
    knob.frameStep (1.0);
    const auto still = paintToImage (knob);
    EXPECT_FLOAT_EQ (knob.getModulatedValue(), 0.5f);

    // +50 % on Mid Width (0-200 %): the sound follows 150 %, the set value stays 100 %, and only the dial's ring
    // changes, not its value text.
    modulation.setOffset (parameter.getParameterIndex(), 50.0f);
    knob.frameStep (1.02);
    EXPECT_FLOAT_EQ (knob.getModulatedValue(), 0.75f);
    EXPECT_FLOAT_EQ (knob.getValue(), 0.5f);
    EXPECT_EQ (knob.getValueText(), "100%");
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.5f);

    const auto ringed = paintToImage (knob);
    // Despite its name, changedBelow counts every changed pixel outside the dial area, above it as
    // well as below.
    int changedInDial = 0, changedBelow = 0;
    for (int y = 0; y < ringed.getHeight(); ++y)
        for (int x = 0; x < ringed.getWidth(); ++x)
            if (ringed.getPixelAt (x, y) != still.getPixelAt (x, y))
                ++(knob.getDialArea().contains ((float) x, (float) y) ? changedInDial : changedBelow);
    EXPECT_GT (changedInDial, 20);
    EXPECT_EQ (changedBelow, 0) << "the name and value text stay as set";

    // Held to the range, and gone again with the modulation.
    modulation.setOffset (parameter.getParameterIndex(), 500.0f);
    knob.frameStep (1.04);
    EXPECT_FLOAT_EQ (knob.getModulatedValue(), 1.0f);
    modulation.setOffset (parameter.getParameterIndex(), 0.0f);
    knob.frameStep (1.06);
    const auto back = paintToImage (knob);
    int differing = 0;
    for (int y = 0; y < back.getHeight(); ++y)
        for (int x = 0; x < back.getWidth(); ++x)
            differing += back.getPixelAt (x, y) != still.getPixelAt (x, y) ? 1 : 0;
    // The set value never moved, so no glide is under way and the picture must match the first one
    // pixel for pixel.
    EXPECT_EQ (differing, 0);
}
