/*
 * Paints controls into images and counts pixels by brightness or coverage instead of comparing
 * with stored pictures. The limits are loose lower or upper bounds, so small changes in drawing
 * pass, while a missing label, dial or value fails. A skin is put in place before the control is
 * built and stays until the control is gone. Areas come from the knob's own layout where possible,
 * so the tests follow it when it moves.
 */
#include "../look/LookTestSupport.h"
#include "ControlTestSupport.h"
#include "ParameterHost.h"
#include "corvane/controls/IconButton.h"
#include "corvane/controls/Knob.h"
#include "corvane/controls/ToggleChip.h"
#include "corvane/look/Family.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
    // Turns component coordinates into image pixels, growing outwards to whole pixels so that
    // nothing at an edge is cut off.
    juce::Rectangle<int> scaled (juce::Rectangle<int> r, float scale)
    {
        return (r.toFloat() * scale).getSmallestIntegerContainer();
    }
}

TEST (Painting, materialKnobDrawsDialLabelAndValue)
{
    ScopedSkin material (Skin::material);
    ParameterHost host;
    Knob knob (host.parameter ("xover1"), &host.undoManager, "Low Xover");
    knob.setBounds (0, 0, 111, 118);

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = paintToImage (knob, scale);

        // Engraved name, a light dial and light digits in the dark glass.
        EXPECT_GT (brightPixels (image, scaled (knob.getLabelArea(), scale), 0.8f), 30 * scale * scale);
        EXPECT_GT (brightPixels (image, scaled (knob.getDialArea().toNearestInt(), scale), 0.8f), 400 * scale * scale);
        // Taking 3 px off each side keeps the window's rim out of the count, leaving the digits.
        EXPECT_GT (brightPixels (image, scaled (knob.getValueArea().reduced (3), scale), 0.6f), 15 * scale * scale);
    }

    // The value window keeps its glass when the value is hidden behind the text entry.
    knob.showTextEntry();
    const auto editing = paintToImage (knob);
    EXPECT_NE (knob.getTextEditor(), nullptr);
    EXPECT_GT (pixelsDifferentFrom (editing, knob.getValueArea(), juce::Colours::black), 20);
    knob.closeTextEntry();
}

TEST (Painting, disabledAndFocusedKnobsStillPaint)
{
    ScopedSkin material (Skin::material);
    ParameterHost host;
    Knob knob (host.parameter ("output"), &host.undoManager, "Output", Knob::Style::bipolar);
    knob.setBounds (0, 0, 76, 118);
    const auto normal = paintToImage (knob);

    // Disabled: everything at 40 % opacity, nothing missing.
    knob.setEnabled (false);
    const auto disabled = paintToImage (knob);
    // 40% of 255 is 102, so no pixel may be covered beyond 104; the 2 above that leave room for
    // rounding.
    EXPECT_EQ (coveredPixels (disabled, knob.getLocalBounds(), 104), 0);
    EXPECT_GT (coveredPixels (disabled, knob.getLabelArea(), 20), 30);
    EXPECT_GT (coveredPixels (disabled, knob.getDialArea().toNearestInt(), 80), 1000);
    EXPECT_GT (brightPixels (normal, knob.getLocalBounds(), 0.8f), 500);

    knob.forceFocusRing = true;
    const auto focused = paintToImage (knob);
    // The knob is still disabled here, so the ring is the one difference between the two images
    // and has to add covered pixels.
    EXPECT_GT (coveredPixels (focused, knob.getLocalBounds(), 20), coveredPixels (disabled, knob.getLocalBounds(), 20));
    knob.forceFocusRing = false;

    knob.setEnabled (true);
    knob.valueOnly = true;
    // Setting valueOnly does not lay the knob out again, so this call gives the value the whole
    // area before painting.
    knob.resized();
    const auto valueOnly = paintToImage (knob);
    EXPECT_GT (brightPixels (valueOnly, knob.getLocalBounds(), 0.6f), 20);
}

TEST (Painting, knobsInTheOtherSkinsShowNameAndValueText)
{
    ParameterHost host;

    for (const auto skin : { Skin::instrument, Skin::studio })
    {
        SCOPED_TRACE ((int) skin);
        ScopedSkin scoped (skin);
        Knob knob (host.parameter ("midWidth"), &host.undoManager, "Mid Width");
        knob.setBounds (0, 0, 100, 130);
        // Sends the knob the same notice as a change of look, so that it is set up for the current
        // skin before its areas are read.
        knob.sendLookAndFeelChange();
        const auto image = paintToImage (knob);
        EXPECT_GT (coveredPixels (image, knob.getLabelArea()), 20);
        EXPECT_GT (coveredPixels (image, knob.getValueArea()), 20);
        EXPECT_GT (coveredPixels (image, knob.getDialArea().toNearestInt()), 1000);
    }
}

TEST (Painting, chipsShowTheirLabelOffOnAndAlertLit)
{
    ScopedSkin material (Skin::material);
    ToggleChip chip ("Bypass", nullptr, nullptr);
    chip.setBounds (0, 0, 96, 22);
    chip.showIcon = true;
    chip.icon = iconFor ("width");

    const auto off = paintToImage (chip, 2.0f);
    EXPECT_GT (brightPixels (off, { 40, 10, 140, 24 }, 0.45f), 40);

    chip.isOn = true;
    // No frames run in this test, so the glide would stay at its old position and the chip would
    // not be painted fully lit.
    chip.stateGlide.jumpTo (1.0f);
    const auto on = paintToImage (chip, 2.0f);
    chip.alertColour = true;
    const auto alert = paintToImage (chip, 2.0f);

    // Lit in the accent, or in red for an alert chip.
    const auto outline = [] (const juce::Image& image) { return image.getPixelAt (96, 1); };
    EXPECT_GT (outline (on).getBlue(), outline (on).getRed() - 30);
    // The two checks cannot both hold for one colour: lit needs blue above red - 30, alert needs
    // blue below red - 40.
    EXPECT_GT (outline (alert).getRed(), outline (alert).getBlue() + 40);
    EXPECT_FALSE (sameImages (off, on));
}

TEST (Painting, iconButtonsDimWhenInactive)
{
    ScopedSkin material (Skin::material);
    IconButton button (iconFor ("width"), "Width");
    button.setBounds (0, 0, 28, 28);

    const auto active = paintToImage (button, 2.0f);
    button.setActive (false);
    const auto inactive = paintToImage (button, 2.0f);

    EXPECT_GT (brightPixels (active, active.getBounds(), 0.5f), 20);
    EXPECT_EQ (brightPixels (inactive, inactive.getBounds(), 0.5f), 0);
    // Dimmed but not gone: nothing passes 0.5 any more, yet the icon must still show above 0.15.
    EXPECT_GT (brightPixels (inactive, inactive.getBounds(), 0.15f), 20);
}
