// One edit travels the whole editor: the screen, the knob, the header's marker and the undo buttons.

#include "EditorTestSupport.h"

#include "corvane/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

using width::test::OpenEditor;

TEST (UserEditRoad, draggingTheMidBandIsOneEditThatTheWholeEditorFollowsAndUndoes)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& bands = editor.getScreen().getBands();
    auto& header = editor.getHeader();
    auto& midKnob = *editor.getPlate().getKnobs()[1];
    auto& midWidth = *open.processor.getParameterTree().getParameter ("midWidth");
    auto& undo = open.processor.getUndoManager();

    open.processor.getPresetManager().loadInit();
    undo.clearUndoHistory();
    corvane::test::runMessageLoop (50);
    header.timerCallback();
    ASSERT_FALSE (header.getPresetField().edited);
    ASSERT_FALSE (header.getUndoButton().isActive());

    // Press the mid band (between the crossovers, below its top) and pull it up by 50 pixels.
    const juce::Point<float> press ((bands.crossoverX (0) + bands.crossoverX (1)) / 2.0f, bands.getBaseline() - 40.0f);
    const auto at = [&] (juce::Point<float> p) { return corvane::test::mouseAt (bands, p, corvane::test::leftButton, press); };
    bands.mouseDown (at (press));
    bands.mouseDrag (at (press.translated (0.0f, -20.0f)));
    bands.mouseDrag (at (press.translated (0.0f, -50.0f)));
    bands.mouseUp (at (press.translated (0.0f, -50.0f)));

    const auto widened = midWidth.convertFrom0to1 (midWidth.getValue());
    EXPECT_NEAR (widened, 100.0f + 50.0f * 200.0f / bands.getFullHeight(), 0.5f);
    EXPECT_FLOAT_EQ (midKnob.getValue(), midWidth.getValue()); // the knob follows through its own attachment

    header.timerCallback(); // the 4 Hz poll
    EXPECT_TRUE (header.getPresetField().edited);

    corvane::test::runMessageLoop (50); // the undo manager's change message
    EXPECT_TRUE (header.getUndoButton().isActive());
    EXPECT_FALSE (header.getRedoButton().isActive());

    // One drag, one step: a single undo puts everything back.
    ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (midWidth.convertFrom0to1 (midWidth.getValue()), 100.0f);
    EXPECT_FALSE (undo.canUndo());
    corvane::test::runMessageLoop (50);
    EXPECT_TRUE (header.getRedoButton().isActive());
    EXPECT_FALSE (header.getUndoButton().isActive());
    EXPECT_FLOAT_EQ (midKnob.getValue(), midWidth.getValue());
    header.timerCallback();
    EXPECT_FALSE (header.getPresetField().edited);
}
