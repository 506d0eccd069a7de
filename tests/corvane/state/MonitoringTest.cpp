#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "corvane/state/StateTree.h"
#include "width/WidthProcessor.h"

using namespace testing_support;

// Solo and Listen change what the engineer hears, not the sound: an undo, an A/B switch or a preset
// leaves them as they are, while the session brings them back.
TEST (Monitoring, soloAndListenStayOutOfUndoABAndPresetsButComeBackWithTheSession)
{
    SandboxHome home;
    width::WidthProcessor processor;
    auto& undo = processor.getUndoManager();

    editPlain (processor, "highWidth", 150.0f);
    editPlain (processor, "midSolo", 1.0f);
    editPlain (processor, "listen", 2.0f);

    // The tree takes monitoring in through its own flush, which records nothing (the undo below shows it).
    const auto flushed = processor.getParameterTree().copyState();
    EXPECT_EQ ((float) corvane::paramChild (flushed, "midSolo")[corvane::stateIds::value], 1.0f);

    undo.undo();
    EXPECT_FLOAT_EQ (plain (processor, "highWidth"), 100.0f);
    EXPECT_FALSE (undo.canUndo());

    auto& ab = processor.getABCompare();
    ab.select (1);
    editPlain (processor, "lowSolo", 1.0f);
    ab.select (0);
    processor.getPresetManager().loadPreset (10);

    const auto expectMonitoring = [] (corvane::CorvaneProcessor& p, const char* when)
    {
        EXPECT_EQ (plain (p, "lowSolo"), 1.0f) << when;
        EXPECT_EQ (plain (p, "midSolo"), 1.0f) << when;
        EXPECT_EQ (plain (p, "highSolo"), 0.0f) << when;
        EXPECT_EQ (plain (p, "listen"), 2.0f) << when;
    };

    expectMonitoring (processor, "after A/B and a preset");

    width::WidthProcessor reopened;
    loadHostState (reopened, hostState (processor));
    expectMonitoring (reopened, "in the reopened session");
}
