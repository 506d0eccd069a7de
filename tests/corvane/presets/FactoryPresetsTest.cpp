/*
 * Loads the factory presets one after another and compares the resulting parameters with a table
 * written out here. The parameters are set to random values before each load, so a setting that a
 * preset fails to write shows up as a mismatch. Bypass is the exception: it is read after the
 * randomising and must come through the load unchanged.
 */
#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "width/FactoryPresets.h"
#include "width/WidthProcessor.h"

using namespace testing_support;

TEST (FactoryPresets, eachPresetResultsInItsTabledSettingsWhateverCameBefore)
{
    // Declared before the processor, so it exists when the processor is constructed and is
    // destroyed after it.
    SandboxHome home;
    width::WidthProcessor processor;
    auto& presets = processor.getPresetManager();

    struct Expected
    {
        const char* name;
        // Rows that stop after output get zero for the last two: Super Wide ends with output -0.5,
        // Linear Master Widen adds phase 1, and Mono Source Widen adds stereoize 60.
        float low, mid, high, xover1, xover2, output, phase = 0.0f, stereoize = 0.0f;
    };

    const Expected table[] = {
        { "Safe Master Widen", 100, 108, 120, 120, 5000, 0 },
        { "Master Widen", 0, 110, 130, 100, 4000, 0 },
        { "Mono Bass", 0, 100, 100, 120, 4000, 0 },
        { "Wide Guitars", 70, 130, 140, 200, 5000, 0 },
        { "Wide Pads", 80, 150, 170, 150, 4000, 0 },
        { "Focus Centre", 100, 60, 80, 150, 4000, 0 },
        { "Airy Top", 100, 100, 160, 150, 6000, 0 },
        { "Club-Safe Low End", 0, 100, 100, 90, 4000, 0 },
        { "Drum Bus Spread", 0, 105, 135, 100, 6000, 0 },
        { "Vocal Bus Air", 0, 90, 125, 200, 6000, 0 },
        { "Super Wide", 0, 150, 200, 120, 3000, -0.5f },
        { "Vintage Narrow", 0, 45, 55, 150, 4000, 0 },
        { "Linear Master Widen", 0, 110, 125, 110, 5000, 0, 1 },
        { "Mono Source Widen", 0, 110, 120, 200, 4000, 0, 0, 60 },
    };

    ASSERT_EQ (presets.getEntries().size(), std::size (table));
    // The fixed seed repeats the same leftovers on each run, so a failure can be reproduced.
    juce::Random random (3);

    for (size_t i = 0; i < std::size (table); ++i)
    {
        const auto& e = table[i];
        // Presets are loaded by index, so the row and the entry must name the same preset before
        // the values mean anything.
        ASSERT_EQ (presets.getEntries()[i].name, juce::String (e.name));

        // Leftovers from whatever was loaded or played with before must not survive the load.
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());

        const auto bypass = plain (processor, "bypass");
        presets.loadPreset ((int) i);

        EXPECT_FLOAT_EQ (plain (processor, "lowWidth"), e.low) << e.name;
        EXPECT_FLOAT_EQ (plain (processor, "midWidth"), e.mid) << e.name;
        EXPECT_FLOAT_EQ (plain (processor, "highWidth"), e.high) << e.name;
        // The tolerance scales with the frequency: 0.05 at 5000, 0.0012 at 120.
        EXPECT_NEAR (plain (processor, "xover1"), e.xover1, e.xover1 * 1.0e-5f) << e.name;
        EXPECT_NEAR (plain (processor, "xover2"), e.xover2, e.xover2 * 1.0e-5f) << e.name;
        EXPECT_FLOAT_EQ (plain (processor, "output"), e.output) << e.name;
        EXPECT_EQ (plain (processor, "phase"), e.phase) << e.name;
        EXPECT_FLOAT_EQ (plain (processor, "stereoize"), e.stereoize) << e.name;
        EXPECT_FLOAT_EQ (plain (processor, "balance"), 0.0f) << e.name;
        EXPECT_EQ (plain (processor, "mono"), 0.0f) << e.name;
        EXPECT_EQ (plain (processor, "bypass"), bypass) << e.name;
        EXPECT_FALSE (presets.isEdited()) << e.name;
    }
}

TEST (FactoryPresets, fourPresetsCarryNoDescriptionAndTheRestDo)
{
    for (const auto& preset : width::factoryPresets())
    {
        const auto bare = preset.name == "Mono Bass" || preset.name == "Wide Pads" || preset.name == "Focus Centre"
                       || preset.name == "Airy Top";
        // Comparing the two booleans fails both ways: for a listed preset that gains a description
        // and for another that loses its own.
        EXPECT_EQ (preset.description.isEmpty(), bare) << preset.name;
        EXPECT_FALSE (preset.category.isEmpty()) << preset.name;
    }
}
