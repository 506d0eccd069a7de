/*
 * Checks what assistive technology gets from a knob, a chip and an icon button: role, title, value
 * or checked state, and actions. The handlers are driven directly, and the effect is read back
 * from the host's parameter, its gesture counters or the control itself.
 */
#include "../look/LookTestSupport.h"
#include "ParameterHost.h"
#include "corvane/controls/IconButton.h"
#include "corvane/controls/Knob.h"
#include "corvane/controls/ToggleChip.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

TEST (Accessibility, knobIsASliderWhoseEditsAreGestures)
{
    ScopedSkin material (Skin::material);
    ParameterHost host;
    Knob knob (host.parameter ("midWidth"), &host.undoManager, "Mid Width");
    knob.setBounds (0, 0, 111, 118);
    // Built directly: JUCE hands handlers out only to components inside a window.
    const auto handler = knob.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (handler->getTitle(), "Mid Width");

    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_EQ (value->getCurrentValueAsString(), "100%");
    // The interface works in normalised units, so one step is 0.01 of the travel. On Mid Width,
    // where 0.5 reads 100%, that is 2% of width.
    EXPECT_DOUBLE_EQ (value->getRange().getInterval(), 0.01);

    value->setValue (0.25);
    EXPECT_FLOAT_EQ (host.parameter ("midWidth").getValue(), 0.25f);
    EXPECT_EQ (host.gesturesBegun, 1);

    // Strings go to the parameter's parser without the typed-text filter.
    value->setValueAsString ("150%");
    EXPECT_FLOAT_EQ (host.parameter ("midWidth").getValue(), 0.75f);
    // The setValue call above and this text edit are a complete gesture each, hence two ends.
    EXPECT_EQ (host.gesturesEnded, 2);
    EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));
}

TEST (Accessibility, chipIsACheckableToggleAndIconButtonAButton)
{
    ToggleChip chip ("Delta", nullptr, nullptr);
    chip.setBounds (0, 0, 84, 22);
    const auto chipHandler = chip.createAccessibilityHandler();
    ASSERT_NE (chipHandler, nullptr);
    EXPECT_EQ (chipHandler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_TRUE (chipHandler->getCurrentState().isCheckable());
    EXPECT_FALSE (chipHandler->getCurrentState().isChecked());
    EXPECT_TRUE (chipHandler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (chip.isOn);
    // The same handler is asked again, so it has to read the chip's state at the time of the call,
    // not keep it from creation.
    EXPECT_TRUE (chipHandler->getCurrentState().isChecked());

    IconButton button ({}, "Undo: step back");
    button.setBounds (0, 0, 28, 28);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    const auto buttonHandler = button.createAccessibilityHandler();
    ASSERT_NE (buttonHandler, nullptr);
    EXPECT_EQ (buttonHandler->getRole(), juce::AccessibilityRole::button);
    // The title is the part before the colon, while the description keeps the whole text.
    EXPECT_EQ (buttonHandler->getTitle(), "Undo");
    EXPECT_EQ (buttonHandler->getDescription(), "Undo: step back");
    buttonHandler->getActions().invoke (juce::AccessibilityActionType::press);
    button.setActive (false);
    buttonHandler->getActions().invoke (juce::AccessibilityActionType::press);
    // The second press came after setActive (false) and must not reach onClick, so two presses
    // give one click.
    EXPECT_EQ (clicks, 1);
}
