#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "corvane/state/StateTree.h"
#include "width/WidthProcessor.h"

#include <thread>

using namespace testing_support;

namespace
{
    class GestureUndo : public testing::Test
    {
    protected:
        // Undo steps there are to take, undoing them all and leaving the values as they were.
        int countUndoSteps()
        {
            const auto values = normalisedValues (*processor);
            int steps = 0;

            while (undo.canUndo() && steps < 100)
            {
                undo.undo();
                ++steps;
            }

            for (int i = 0; i < steps; ++i)
                undo.redo();

            EXPECT_EQ (normalisedValues (*processor), values);
            return steps;
        }

        void drag (juce::RangedAudioParameter& p, std::initializer_list<float> plainValues)
        {
            for (auto v : plainValues)
                p.setValueNotifyingHost (p.convertTo0to1 (v));
        }

        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor = std::make_unique<width::WidthProcessor>();
        juce::UndoManager& undo = processor->getUndoManager();
    };
}

TEST_F (GestureUndo, aDragFromStartToEndIsOneUndoStep)
{
    auto& mid = parameter (*processor, "midWidth");
    ASSERT_FALSE (undo.canUndo());

    mid.beginChangeGesture();
    drag (mid, { 110.0f, 125.0f, 140.0f, 155.0f });
    mid.endChangeGesture();

    EXPECT_EQ (countUndoSteps(), 1);

    undo.undo();
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 100.0f);
    undo.redo();
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 155.0f);
}

TEST_F (GestureUndo, overlappingGesturesMergeAndSeparateOnesDoNot)
{
    auto& low = parameter (*processor, "lowWidth");
    auto& high = parameter (*processor, "highWidth");

    low.beginChangeGesture();
    drag (low, { 80.0f, 60.0f });
    high.beginChangeGesture(); // the second begins before the first ends
    drag (high, { 130.0f });
    low.endChangeGesture();
    drag (high, { 150.0f });
    high.endChangeGesture();

    EXPECT_EQ (countUndoSteps(), 1);

    editPlain (*processor, "xover1", 300.0f);
    editPlain (*processor, "xover1", 400.0f);
    EXPECT_EQ (countUndoSteps(), 3);

    undo.undo();
    undo.undo();
    EXPECT_NEAR (plain (*processor, "xover1"), 150.0f, 0.01f);
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 150.0f);
    undo.undo();
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 100.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 100.0f);
}

TEST_F (GestureUndo, aSecondBeginOnTheSameParameterStartsANewStep)
{
    auto& balance = parameter (*processor, "balance");
    const auto index = balance.getParameterIndex();

    // Hosts may repeat a begin without an end; JUCE's own parameter asserts on it, so call the
    // processor's callbacks as a host wrapper would.
    processor->audioProcessorParameterChangeGestureBegin (processor.get(), index);
    drag (balance, { 20.0f });
    processor->audioProcessorParameterChangeGestureBegin (processor.get(), index);
    drag (balance, { 40.0f });
    processor->audioProcessorParameterChangeGestureEnd (processor.get(), index);

    EXPECT_EQ (countUndoSteps(), 2);
}

TEST_F (GestureUndo, undoWhileAHostHoldsAGestureOpenRestoresValuesCleanly)
{
    auto& xover = parameter (*processor, "xover1");
    std::vector<float> history { xover.getValue() };
    juce::Random random (11);

    for (int i = 0; i < 20; ++i)
    {
        editPlain (*processor, "xover1", 40.0f + 960.0f * random.nextFloat());
        history.push_back (xover.getValue());
    }

    // A host touches the parameter and never lets go; undo must still walk back without recording.
    processor->audioProcessorParameterChangeGestureBegin (processor.get(), xover.getParameterIndex());

    for (int i = 20; --i >= 0;)
    {
        ASSERT_TRUE (undo.undo());
        EXPECT_NEAR (xover.getValue(), history[(size_t) i], 1.0e-6f) << i;
    }

    EXPECT_FALSE (undo.canUndo());
}

TEST_F (GestureUndo, gesturesFromOtherThreadsAreNotRecorded)
{
    auto& output = parameter (*processor, "output");

    std::thread automation ([&output]
    {
        output.beginChangeGesture();
        output.setValueNotifyingHost (output.convertTo0to1 (6.0f));
        output.endChangeGesture();
    });
    automation.join();

    EXPECT_FALSE (undo.canUndo());
    EXPECT_FLOAT_EQ (plain (*processor, "output"), 6.0f);
}

// Automation reaches the parameters from the host's threads and the parameter tree takes it in later, on
// its timer: that must not join the last undo step (an undo would then move automated parameters) nor
// fill the history until the engineer's own steps fall out of it.
TEST_F (GestureUndo, hostAutomationStaysOutOfUndoOnceTheTreeTakesItIn)
{
    editPlain (*processor, "midWidth", 150.0f);

    std::thread automation ([this]
    {
        for (int i = 0; i < 200; ++i)
        {
            setPlain (*processor, "lowWidth", 40.0f + (float) (i % 2));
            setPlain (*processor, "output", (float) (i % 7) - 2.0f);
        }
    });
    automation.join();
    setPlain (*processor, "highWidth", 170.0f); // a host's own edit on the message thread, outside a gesture
    processor->getParameterTree().copyState(); // what the tree's timer does

    EXPECT_EQ (countUndoSteps(), 1);
    undo.undo();
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 100.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 41.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "output"), 1.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 170.0f);

    // And the tree holds the automated values, so a saved session has them.
    EXPECT_EQ ((float) corvane::paramChild (processor->getParameterTree().copyState(), "lowWidth")[corvane::stateIds::value], 41.0f);
}

TEST_F (GestureUndo, presetLoadsAndABSwitchesAreOneStepEach)
{
    auto& presets = processor->getPresetManager();
    presets.loadPreset (10); // "Super Wide" changes six parameters
    EXPECT_EQ (countUndoSteps(), 1);

    processor->getABCompare().select (1);
    editPlain (*processor, "mono", 1.0f);
    processor->getABCompare().select (0);
    EXPECT_EQ (countUndoSteps(), 3);

    undo.undo();
    EXPECT_EQ (plain (*processor, "mono"), 1.0f);
    undo.undo();
    undo.undo();
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 100.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "output"), 0.0f);
}

// Undo puts a switch the host left in between (0.3, "Off") at the value of the step, as a load does.
TEST_F (GestureUndo, undoSnapsASwitchTheHostLeftInBetween)
{
    auto& mono = parameter (*processor, "mono");
    mono.beginChangeGesture();
    mono.setValueNotifyingHost (1.0f);
    mono.endChangeGesture();
    ASSERT_TRUE (undo.canUndo());

    mono.setValueNotifyingHost (0.3f); // the host, without a gesture
    undo.undo();
    EXPECT_EQ (mono.getValue(), 0.0f);

    mono.setValueNotifyingHost (0.7f);
    undo.redo();
    EXPECT_EQ (mono.getValue(), 1.0f);
}
