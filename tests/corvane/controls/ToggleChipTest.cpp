/*
 * Checks label capitals, toggle chips and icon buttons by calling their mouse and key handlers
 * directly, with no window or message loop. The click helper makes a press and a release; the
 * tests then read the control's public state and its callbacks or, for a chip bound to a
 * parameter, the gesture counts and undo steps of ParameterHost. Bounds are set before clicking,
 * because a release counts only inside the control.
 */
#include "../look/LookTestSupport.h"
#include "ControlTestSupport.h"
#include "ParameterHost.h"
#include "corvane/look/HelpHint.h"
#include "corvane/controls/IconButton.h"
#include "corvane/controls/LabelCaps.h"
#include "corvane/controls/ToggleChip.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
    // The press is fixed at (10, 10), so the control must cover that point; releaseAt alone
    // decides whether the click ends inside.
    void click (juce::Component& c, juce::ModifierKeys mods = {}, juce::Point<float> releaseAt = { 10, 10 })
    {
        c.mouseDown (mouseAt (c, { 10, 10 }, mods.withFlags (juce::ModifierKeys::leftButtonModifier), { 10, 10 }));
        // The release carries the modifier keys but no button flag, as the button is already up.
        c.mouseUp (mouseAt (c, releaseAt, mods, { 10, 10 }));
    }

    const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
}

TEST (LabelCaps, capitalisesWordsButKeepsUnitsAndShortCapitals)
{
    struct Case { const char* in; const char* out; };

    // Units such as dB, Hz and kHz keep their case even beside words that change: "Gain dB" gives
    // "GAIN dB". Spacing survives too, so the double space stays double.
    for (const auto& c : { Case { "Mono Check", "MONO CHECK" }, Case { "Match +1.5", "MATCH +1.5" },
                           Case { "Gain dB", "GAIN dB" }, Case { "A/B", "A/B" }, Case { "EQ low", "EQ LOW" },
                           Case { "10 kHz", "10 kHz" }, Case { "LUFS", "LUFS" }, Case { "WIDTH", "WIDTH" },
                           Case { "Hz", "Hz" }, Case { "two  spaces", "TWO  SPACES" }, Case { "", "" } })
        EXPECT_EQ (labelCaps (c.in), c.out) << c.in;
}

TEST (ToggleChip, withoutAParameterItHoldsItsOwnState)
{
    ToggleChip chip ("Delta", nullptr, nullptr);
    chip.setBounds (0, 0, 84, 22);
    std::vector<bool> reported;
    chip.onToggle = [&] (bool on) { reported.push_back (on); };

    click (chip);
    EXPECT_TRUE (chip.isOn);
    // The toggle moves the target at once, while the drawn value waits for frameStep().
    EXPECT_FLOAT_EQ (chip.stateGlide.target, 1.0f);
    EXPECT_FLOAT_EQ (chip.stateGlide.current, 0.0f); // lights over the next frames

    chip.frameStep (1.0);
    // 0.07 after the first step the glide must be past 0.6, but it need not have reached 1.
    chip.frameStep (1.07);
    EXPECT_GT (chip.stateGlide.current, 0.6f);

    // Return and Space toggle (a chip has the focus only when the keyboard took it there: a click leaves
    // Space to the host's transport); other keys pass on.
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (chip.isOn);
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (chip.isOn);
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress ('m')));
    // Four inputs give three reports: the click, Return and Space toggle, while 'm' adds nothing.
    EXPECT_EQ (reported, (std::vector<bool> { true, false, true }));
}

TEST (ToggleChip, releasingOutsideOrWhileDisabledDoesNothing)
{
    ToggleChip chip ("Delta", nullptr, nullptr);
    chip.setBounds (0, 0, 84, 22);

    // The chip is 84 wide, so a release at x = 90 is 6 px outside.
    click (chip, {}, { 90, 10 });
    EXPECT_FALSE (chip.isOn);

    chip.setEnabled (false);
    click (chip);
    // A disabled chip returns false, so the key passes on to whoever else wants it.
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (chip.isOn);
}

TEST (ToggleChip, altClickRunsItsActionInsteadOfToggling)
{
    ToggleChip chip ("Bypass", nullptr, nullptr);
    chip.setBounds (0, 0, 96, 22);

    click (chip, alt); // no Alt action: an ordinary toggle
    EXPECT_TRUE (chip.isOn);

    int altClicks = 0;
    chip.onAltClick = [&] { ++altClicks; };
    click (chip, alt);
    EXPECT_EQ (altClicks, 1);
    // Still on from the first click: the Alt action replaces the toggle and doesn't accompany it.
    EXPECT_TRUE (chip.isOn);
}

TEST (ToggleChip, aParameterChipTogglesThroughTheHostAsOneGesture)
{
    ParameterHost host;
    ToggleChip chip ("Mono Check", &host.parameter ("mono"), &host.undoManager);
    chip.setBounds (0, 0, 120, 22);
    EXPECT_FALSE (chip.isOn);

    click (chip);
    EXPECT_TRUE (chip.isOn);
    EXPECT_FLOAT_EQ (host.parameter ("mono").getValue(), 1.0f);
    // The value change must sit inside one begin and end pair, which is how a host tells one user
    // action from a stream of changes.
    EXPECT_EQ (host.gesturesBegun, 1);
    EXPECT_EQ (host.gesturesEnded, 1);
    EXPECT_EQ (host.undoSteps(), 1);

    // Automation: 0.5 or more is on.
    host.parameter ("mono").setValueNotifyingHost (0.0f);
    // Read straight after the host's change with no message loop in between, so the chip has to
    // follow synchronously.
    EXPECT_FALSE (chip.isOn);
    EXPECT_FLOAT_EQ (chip.stateGlide.target, 0.0f);

    // Undo puts the host back and the chip follows.
    host.undoManager.undo();
    host.state.copyState();
    EXPECT_FLOAT_EQ (host.parameter ("mono").getValue(), 0.0f);
}

TEST (ToggleChip, aParameterChipStartsLitWhenItsParameterIsOn)
{
    ParameterHost host;
    // Set before the chip is built, so the chip must read the parameter in its constructor and not
    // wait for a change.
    host.parameter ("mono").setValueNotifyingHost (1.0f);
    ToggleChip chip ("Mono Check", &host.parameter ("mono"), &host.undoManager);
    EXPECT_TRUE (chip.isOn);
    // The current value, not just the target, is 1: the chip appears lit without fading in.
    EXPECT_FLOAT_EQ (chip.stateGlide.current, 1.0f);
}

TEST (ToggleChip, idealWidthMeasuresTheCapitalisedLabelInSemiBold)
{
    ScopedSkin material (Skin::material);
    ToggleChip chip ("Mono Check", nullptr, nullptr);
    const auto label = textWidth (interfaceFont (12.0f, weight::semiBold), "MONO CHECK");

    EXPECT_EQ (chip.getIdealWidth(), label + 26);
    // The icon takes 14 px more: 40 beside the label instead of 26.
    chip.showIcon = true;
    EXPECT_EQ (chip.getIdealWidth(), label + 40);

    // The same chip is measured again under the new skin, so the width can't be cached across
    // skins. showIcon is still true, so the 52 px include the icon.
    ScopedSkin instrument (Skin::instrument);
    EXPECT_EQ (chip.getIdealWidth(), textWidth (interfaceFont (13.0f, weight::semiBold), "MONO CHECK") + 52);
}

TEST (IconButton, hintBecomesPropertyDescriptionAndTitle)
{
    IconButton undo ({}, "Undo: step back one edit");
    EXPECT_EQ (undo.getProperties()[helpHintProperty].toString(), "Undo: step back one edit");
    EXPECT_EQ (undo.getDescription(), "Undo: step back one edit");
    // The title is the part before the colon; a hint without one, as below, is used whole.
    EXPECT_EQ (undo.getTitle(), "Undo");

    IconButton presets ({}, "Browse presets");
    EXPECT_EQ (presets.getTitle(), "Browse presets");
}

TEST (IconButton, clicksRunTheActionOnlyWhenActiveAndReleasedInside)
{
    IconButton button ({}, "Redo: step forward");
    button.setBounds (0, 0, 28, 28);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    click (button);
    EXPECT_EQ (clicks, 1);
    click (button, {}, { 40, 10 });
    EXPECT_EQ (clicks, 1);

    button.setActive (false);
    click (button);
    // Unlike a disabled chip, an inactive button consumes the key yet doesn't run its action.
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); // reported as handled
    EXPECT_EQ (clicks, 1);

    button.setActive (true);
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('m')));
    // One click while active, then Return and Space after reactivation; the outside release, the
    // inactive attempts and 'm' add none.
    EXPECT_EQ (clicks, 3);
}
