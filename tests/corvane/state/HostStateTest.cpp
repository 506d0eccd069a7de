/*
 * Checks what a processor writes into the host's state block and what it takes back from one. Most
 * tests save a state, unwrap it to XML, alter or inspect it, wrap it again and load it, then
 * compare parameters, properties, the A/B store and the undo history. A small processor subclass
 * logs migration calls and a listener counts gestures, which makes otherwise silent behaviour
 * countable. The last test goes below the state block and applies snapshots straight to the
 * parameter tree.
 */
#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "corvane/state/SafeXml.h"
#include "corvane/state/Snapshot.h"
#include "width/WidthParameters.h"
#include "width/WidthProcessor.h"

using namespace testing_support;

namespace
{
    // A product that records its migration calls.
    class MigratingProcessor final : public corvane::CorvaneProcessor
    {
    public:
        // Uses the real width layout, so its saved states carry real parameters; the audio
        // callbacks can stay empty because no audio is run through it.
        MigratingProcessor() : CorvaneProcessor (width::createParameterLayout(), "Width", {}, {}) {}

        const juce::String getName() const override { return "Migrating"; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        void prepareEffect (double, int) override {}
        void processEffect (juce::AudioBuffer<float>&, juce::AudioBuffer<float>*) override {}

        // Leaves the tree untouched and keeps the versions in call order, so repeated or surplus
        // calls show up as extra elements.
        void migrateState (juce::ValueTree&, int fromVersion) override { migratedFrom.push_back (fromVersion); }

        std::vector<int> migratedFrom;
    };

    // Counts the gestures a parameter change starts.
    struct GestureCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        int begins = 0;
    };

    // Together with unwrap this uses JUCE's own wrapper, which lets a test edit the XML between
    // saving and loading. unwrap returns null for a block it does not recognise, hence the null
    // checks after it.
    juce::MemoryBlock wrap (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> unwrap (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    class HostState : public testing::Test
    {
    protected:
        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor = std::make_unique<width::WidthProcessor>();
    };
}

TEST_F (HostState, saveAndLoadRestoreEveryParameterPropertyAndTheABStore)
{
    const std::pair<const char*, float> slotA[] = { { "lowWidth", 12.0f }, { "midWidth", 190.0f }, { "xover1", 77.0f } };
    const std::pair<const char*, float> live[] = {
        { "lowWidth", 35.0f }, { "midWidth", 160.0f }, { "highWidth", 5.0f }, { "xover1", 300.0f }, { "xover2", 9000.0f },
        { "balance", -42.0f }, { "output", 7.5f }, { "mono", 1.0f }, { "bypass", 1.0f },
    };

    for (auto [id, value] : slotA)
        setPlain (*processor, id, value);

    // Has to stand between the two loops: the switch stores the first values in slot 0, and
    // everything set afterwards belongs to the live slot 1.
    processor->getABCompare().select (1);

    for (auto [id, value] : live)
        setPlain (*processor, id, value);

    processor->getPresetManager().savePreset ("Keeper");
    processor->setUiScale (1.75f);
    processor->setMirelFinish (0);

    const auto block = hostState (*processor);

    auto stored = unwrap (block);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getIntAttribute ("stateVersion", -1), 1);
    EXPECT_EQ (stored->getStringAttribute ("savedBy"), juce::String ("1.0.12"));
    auto* ab = stored->getChildElement (stored->getNumChildElements() - 1);
    ASSERT_TRUE (ab != nullptr && ab->hasTagName ("AB_COMPARE"));
    EXPECT_EQ (ab->getIntAttribute ("active"), 1);
    // One snapshot only, for the slot that is not active; the active slot's values are already
    // stored as the parameters themselves.
    ASSERT_EQ (ab->getNumChildElements(), 1);
    EXPECT_TRUE (ab->getChildElement (0)->hasTagName ("SNAPSHOT"));

    // A new instance, so whatever matches afterwards can only have come from the block.
    auto restored = std::make_unique<width::WidthProcessor>();
    loadHostState (*restored, block);

    for (auto [id, value] : live)
        EXPECT_NEAR (plain (*restored, id), value, 1.0e-3f) << id;

    EXPECT_EQ (restored->getPresetName(), juce::String ("Keeper"));
    EXPECT_FLOAT_EQ (restored->getUiScale(), 1.75f);
    EXPECT_EQ (restored->getMirelFinish(), 0);
    EXPECT_EQ (restored->getABCompare().activeSlot(), 1);
    EXPECT_TRUE (restored->getABCompare().slot (0).isEquivalentTo (processor->getABCompare().slot (0)));
    EXPECT_FALSE (restored->getABCompare().slot (1).isValid());

    const auto& tree = restored->getParameterTree().state;
    // The version, savedBy and the A/B element belong to the stored form; loading must take them
    // out so the live tree does not carry them along.
    EXPECT_FALSE (tree.hasProperty ("stateVersion"));
    EXPECT_FALSE (tree.hasProperty ("savedBy"));
    EXPECT_FALSE (tree.getChildWithName ("AB_COMPARE").isValid());

    // Pressing A brings back what slot A held when the project was saved.
    restored->getABCompare().select (0);

    for (auto [id, value] : slotA)
        EXPECT_NEAR (plain (*restored, id), value, 1.0e-3f) << id;
}

TEST_F (HostState, aFreshInstanceStoresAnABElementWithoutASnapshotAndReadsDefaultProperties)
{
    auto stored = unwrap (hostState (*processor));
    ASSERT_NE (stored, nullptr);

    auto* ab = stored->getChildByName ("AB_COMPARE");
    ASSERT_NE (ab, nullptr);
    // Compared as text because getIntAttribute would also return 0 if the attribute were missing.
    EXPECT_EQ (ab->getStringAttribute ("active"), juce::String ("0"));
    EXPECT_EQ (ab->getNumChildElements(), 0);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));
    EXPECT_FLOAT_EQ (processor->getUiScale(), 1.0f);
    EXPECT_EQ (processor->getMirelFinish(), 1);
}

TEST_F (HostState, aMissingParameterTakesItsDefaultNotItsCurrentValue)
{
    auto stored = unwrap (hostState (*processor));
    ASSERT_NE (stored, nullptr);
    // The block was saved at the defaults and now lacks mono. Passing true also deletes the
    // detached element, which nobody would own otherwise.
    stored->removeChildElement (stored->getChildByAttribute ("id", "mono"), true);

    setPlain (*processor, "mono", 1.0f);
    // Proof that the load took place: output is in the block and must return from -3 to 0, while
    // mono, which is not, must drop from 1 to its default.
    setPlain (*processor, "output", -3.0f);
    loadHostState (*processor, wrap (*stored));

    EXPECT_EQ (plain (*processor, "mono"), 0.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "output"), 0.0f);
    EXPECT_TRUE (corvane::paramChild (processor->getParameterTree().state, "mono").isValid());
}

TEST_F (HostState, migrationRunsOnceForEachVersionBelowTheCurrentOne)
{
    struct Case
    {
        const char* version; // nullptr: no "stateVersion" at all
        std::vector<int> expected;
    };

    // A missing or non-numeric version counts as 0 and gives one call, from 0. The current version
    // 1 and the newer 3 give none. The huge negative number must also give a single call from 0,
    // not one for each step up to 1.
    const Case cases[] = { { nullptr, { 0 } }, { "1", {} }, { "3", {} }, { "abc", { 0 } }, { "-2000000000", { 0 } } };

    for (const auto& c : cases)
    {
        // A new processor for each case, so its log starts empty.
        MigratingProcessor migrating;
        auto stored = unwrap (hostState (migrating));
        ASSERT_NE (stored, nullptr);
        stored->removeAttribute ("stateVersion");

        if (c.version != nullptr)
            stored->setAttribute ("stateVersion", c.version);

        loadHostState (migrating, wrap (*stored));
        EXPECT_EQ (migrating.migratedFrom, c.expected) << (c.version != nullptr ? c.version : "absent");
    }
}

TEST_F (HostState, dataThatIsNotAStateOfThisProductChangesNothing)
{
    // Moves values, the other slot and the scale off their defaults, so that a refusal which
    // resets something is noticed as well as one that loads something.
    setPlain (*processor, "midWidth", 150.0f);
    processor->getABCompare().copyToOther();
    processor->setUiScale (2.0f);

    auto snapshot = corvane::buildSnapshot (processor->getParameterTree()).createXml();
    // Differs from the live 150, so taking this snapshot for a state would change midWidth.
    snapshot->getChildByAttribute ("id", "midWidth")->setAttribute ("value", 10.0);

    const auto before = observableState (*processor);

    // Nine zeroed bytes: four for the marker, four for a length of 0 and one for the terminator.
    // The marker is then filled in lowest byte first, as the wrapper stores it.
    juce::MemoryBlock zeroLength (9, true);
    zeroLength[0] = 0x56, zeroLength[1] = 0x43, zeroLength[2] = 0x32, zeroLength[3] = 0x21;
    const juce::String garbage ("not a state at all");

    const juce::MemoryBlock blobs[] = {
        wrap (*snapshot),                                                // valid wrapper, root "SNAPSHOT"
        wrap (juce::XmlElement ("OTHER_PRODUCT_STATE")),                 // another product
        zeroLength,                                                      // length field 0
        juce::MemoryBlock (garbage.toRawUTF8(), garbage.getNumBytesAsUTF8()), // no wrapper
        juce::MemoryBlock(),                                             // nothing
    };

    for (const auto& blob : blobs)
    {
        loadHostState (*processor, blob);
        EXPECT_EQ (observableState (*processor), before);
    }

    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (observableState (*processor), before);
}

TEST_F (HostState, loadingAStateClearsTheUndoHistory)
{
    // Saved before the edit, so loading really moves highWidth from 180 back to 100; if that
    // change were recorded, an undo step would remain.
    const auto block = hostState (*processor);
    editPlain (*processor, "highWidth", 180.0f);
    ASSERT_TRUE (processor->getUndoManager().canUndo());

    loadHostState (*processor, block);

    EXPECT_FALSE (processor->getUndoManager().canUndo());
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 100.0f);

    // Nor does the parameter tree's timer bring a step back afterwards.
    dispatchMessages (300);
    EXPECT_FALSE (processor->getUndoManager().canUndo());
}

TEST_F (HostState, storedValuesOutsideTheRangeOrNotNumbersAreHeldToTheRange)
{
    auto stored = unwrap (hostState (*processor));
    ASSERT_NE (stored, nullptr);
    stored->getChildByAttribute ("id", "midWidth")->setAttribute ("value", "5000");
    stored->getChildByAttribute ("id", "xover2")->setAttribute ("value", "-1");
    stored->getChildByAttribute ("id", "output")->setAttribute ("value", "nan");
    stored->getChildByAttribute ("id", "balance")->setAttribute ("value", "left");
    // Moved off 0 after saving, so the final 0 must come from the load and not from a skipped
    // value.
    setPlain (*processor, "output", 6.0f);

    loadHostState (*processor, wrap (*stored));

    // 5000 stops at the upper end, 200, and -1 for xover2 at the lower end, 1000; the two texts
    // that are no usable number both end at 0.
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 200.0f);
    EXPECT_NEAR (plain (*processor, "xover2"), 1000.0f, 0.01f);
    EXPECT_FLOAT_EQ (plain (*processor, "output"), 0.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "balance"), 0.0f);
}

TEST_F (HostState, snapshotsLeaveBypassAloneAndSkipValuesAlreadyInPlace)
{
    auto& tree = processor->getParameterTree();
    const auto snapshot = corvane::buildSnapshot (tree);

    // Every parameter but Bypass and the four monitoring ones.
    EXPECT_EQ (snapshot.getNumChildren(), processor->getParameters().size() - 5);
    EXPECT_FALSE (corvane::paramChild (snapshot, "bypass").isValid());
    EXPECT_FALSE (corvane::paramChild (snapshot, "midSolo").isValid());

    GestureCounter counter;
    processor->addListener (&counter);

    // The snapshot holds the values already in place, so nothing may be written; a single gesture
    // here would mean an unneeded change.
    corvane::applySnapshot (tree, snapshot);
    EXPECT_EQ (counter.begins, 0);

    juce::ValueTree withBypass ("SNAPSHOT");
    // A child without id or value, then bypass, then an unknown id: all three must be passed over
    // without stopping the loop before lowWidth.
    withBypass.appendChild (juce::ValueTree ("PARAM", {}, {}), nullptr);
    withBypass.appendChild (juce::ValueTree ("PARAM", { { "id", "bypass" }, { "value", 1.0 } }), nullptr);
    withBypass.appendChild (juce::ValueTree ("PARAM", { { "id", "unknown" }, { "value", 3.0 } }), nullptr);
    withBypass.appendChild (juce::ValueTree ("PARAM", { { "id", "lowWidth" }, { "value", 40.0 } }), nullptr);
    corvane::applySnapshot (tree, withBypass);

    // The count runs on from 0, so this one gesture belongs to lowWidth, the only entry that is
    // both allowed and different.
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (plain (*processor, "bypass"), 0.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 40.0f);

    // The counter is a local that goes away before the fixture's processor does.
    processor->removeListener (&counter);
}
