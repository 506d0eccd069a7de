/*
 * Runs a width processor's preset manager against preset files in a sandboxed home and checks its
 * results through the current name, parameter values, list entries and files on disk. The fixture
 * gives a test its own home and processor, so saved presets, favourites and a user Default don't
 * carry over to the next. Tests name presets and turn the name into an index just before use,
 * because saving, renaming and deleting change the list. Files written straight to disk need a
 * rescan before the manager lists them, and change listeners hear nothing until messages are
 * dispatched.
 */
#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "width/WidthProcessor.h"

using namespace testing_support;

namespace
{
    class PresetOperations : public testing::Test
    {
    protected:
        // Scans the manager's current list and returns the first entry with exactly this name, or
        // -1. An index goes stale once the list changes, so look it up again after a save, rename,
        // delete or rescan.
        int indexOf (const juce::String& name) const
        {
            const auto& entries = presets.getEntries();

            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].name == name)
                    return (int) i;

            return -1;
        }

        // The indices must come from the current list: a -1 would become a huge size_t here. Their
        // order is kept, so comparing the result also checks the order of the matches.
        std::vector<juce::String> namesOf (const std::vector<int>& indices) const
        {
            std::vector<juce::String> names;

            for (auto i : indices)
                names.push_back (presets.getEntries()[(size_t) i].name);

            return names;
        }

        // Moves a parameter relative to where it stands, in normalised units, so successive calls
        // add up. The sum has to stay within 0 to 1.
        void nudge (const char* id, float normalisedDelta)
        {
            auto& p = parameter (*processor, id);
            p.setValueNotifyingHost (p.getValue() + normalisedDelta);
        }

        // Declaration order matters: the sandbox is built before the processor and destroyed after
        // it, so the processor lives wholly inside it. The reference to the manager comes last
        // because it is taken from the processor.
        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor = std::make_unique<width::WidthProcessor>();
        corvane::PresetManager& presets = processor->getPresetManager();
    };
}

TEST_F (PresetOperations, stepStartsAtEitherEndAndWrapsAroundTheWholeList)
{
    // Nothing in the list is current yet, so a step forward lands on the first entry instead of
    // skipping it.
    presets.step (1);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Safe Master Widen"));

    presets.step (-1);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Mono Source Widen"));
    presets.step (1);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Safe Master Widen"));

    // Init is not a list entry either, so a step back from it starts at the last one.
    presets.loadInit();
    presets.step (-1);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Mono Source Widen"));

    ASSERT_TRUE (presets.savePreset ("Zed"));
    // Leaves Zed, which saving made current. From Zed itself, a step back would reach the last
    // factory preset and prove nothing about starting from outside the list.
    presets.loadDefault();
    presets.step (-1);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Zed"));
    EXPECT_EQ (presets.getCurrentIndex(), factoryCount());
    presets.step (1);
    EXPECT_EQ (presets.getCurrentIndex(), 0);
    // Steps larger than one wrap too. With Zed there are factoryCount() + 1 entries, so two back
    // from index 0 passes Zed at factoryCount() and ends at factoryCount() - 1.
    presets.step (-2);
    EXPECT_EQ (presets.getCurrentIndex(), factoryCount() - 1);
}

TEST_F (PresetOperations, editedMarkerFollowsTheLoadedPresetWithItsTolerance)
{
    presets.loadPreset (indexOf ("Mono Bass"));
    EXPECT_FALSE (presets.isEdited());

    // The tolerance lies between the two offsets tried: 0.0004 still reads as unedited, while
    // 0.0004 + 0.0006 = 0.001 reads as edited. Taking 0.001 off again clears the marker, so it
    // reflects the present difference, not that a change was once made.
    nudge ("midWidth", 0.0004f);
    EXPECT_FALSE (presets.isEdited());
    nudge ("midWidth", 0.0006f);
    EXPECT_TRUE (presets.isEdited());
    nudge ("midWidth", -0.001f);
    EXPECT_FALSE (presets.isEdited());

    presets.loadInit();
    // Bypass does not count as an edit, whereas balance does.
    setPlain (*processor, "bypass", 1.0f);
    EXPECT_FALSE (presets.isEdited());
    setPlain (*processor, "balance", -10.0f);
    EXPECT_TRUE (presets.isEdited());

    // The Default compares with its file, and with Init once it is gone.
    ASSERT_TRUE (presets.saveAsDefault());
    presets.loadDefault();
    EXPECT_FALSE (presets.isEdited());
    // The balance of -10 stays in place when the file goes. It matched the saved Default but
    // differs from Init, so the marker turns on without a parameter moving.
    ASSERT_TRUE (presets.resetDefault());
    EXPECT_TRUE (presets.isEdited());

    // A state load changes the name the marker compares with.
    ASSERT_TRUE (presets.savePreset ("Mine"));
    const auto block = hostState (*processor);
    presets.loadInit();
    loadHostState (*processor, block);
    EXPECT_EQ (presets.currentPresetName(), juce::String ("Mine"));
    EXPECT_FALSE (presets.isEdited());
}

// A file's values load snapped to each parameter's steps, and a PARAM without a value loads as its default:
// the marker compares the loaded preset with what it loaded, so it reads as unedited straight away.
TEST_F (PresetOperations, aPresetReadsAsUneditedRightAfterItLoadsWhateverTheFileHolds)
{
    struct Case
    {
        const char* name;
        const char* param;
        const char* plainValue; // nullptr: the PARAM has no value
        float loaded;
    };

    const Case cases[] = {
        { "No Value Width", "midWidth", nullptr, 100.0f },
        { "No Value Crossover", "xover1", nullptr, 150.0f },
        { "Fractional Phase", "phase", "0.4", 0.0f },
        { "Fractional Phase Up", "phase", "0.6", 1.0f },
        { "Fractional Mono", "mono", "0.3", 0.0f },
        { "Fractional Mono Up", "mono", "0.7", 1.0f },
        { "Typed Crossover", "xover2", "1234.5", 1234.5f },
    };

    home.presets().createDirectory();

    for (const auto& c : cases)
    {
        // Without a plain value the whole attribute is left out, so the PARAM is present in the
        // file with nothing but its id.
        const auto value = c.plainValue != nullptr ? juce::String (" value=\"") + c.plainValue + "\"" : juce::String();
        ASSERT_TRUE (home.presets().getChildFile (juce::String (c.name) + ".corvanepreset")
                         .replaceWithText ("<SNAPSHOT plugin=\"Width\" formatVersion=\"1\">"
                                           "<PARAM id=\"lowWidth\" value=\"80\"/><PARAM id=\"" + juce::String (c.param) + "\"" + value
                                           + "/></SNAPSHOT>"));
    }

    // The files were written behind the manager's back, so until this call indexOf would return -1
    // for them.
    presets.rescan();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts at 1 when 0 is expected and at 0 otherwise, so a load that skipped the parameter
        // would show.
        setPlain (*processor, c.param, c.loaded == 0.0f ? 1.0f : 0.0f); // somewhere else first
        presets.loadPreset (indexOf (c.name));
        ASSERT_EQ (processor->getPresetName(), juce::String (c.name));
        EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 80.0f);
        EXPECT_EQ (plain (*processor, c.param), c.loaded);
        // The normalised value must be that of the snapped one: a phase of 0.6 loads as 1, and the
        // parameter may not keep a position for 0.6. Otherwise the marker could compare two
        // slightly different values.
        EXPECT_EQ (parameter (*processor, c.param).getValue(), parameter (*processor, c.param).convertTo0to1 (c.loaded));
        EXPECT_FALSE (presets.isEdited());

        // Saved and loaded again, it holds the same.
        ASSERT_TRUE (presets.savePreset ("Again"));
        // "Again" is saved over on each pass, so saving under an existing name must succeed and
        // replace what the previous case stored.
        presets.loadInit();
        presets.loadPreset (indexOf ("Again"));
        EXPECT_EQ (plain (*processor, c.param), c.loaded);
        EXPECT_FALSE (presets.isEdited());
    }
}

// Selecting and loading are separate outcomes: the truncated XML leaves highWidth at 33, yet the
// name and index move to the broken entry. It sits at factoryCount() because user presets follow
// the factory ones.
TEST_F (PresetOperations, aPresetFileThatCannotBeReadLoadsNothingButBecomesCurrent)
{
    home.presets().createDirectory();
    ASSERT_TRUE (home.presets().getChildFile ("Broken.corvanepreset").replaceWithText ("<SNAPSHOT><PARAM id="));
    presets.rescan();
    setPlain (*processor, "highWidth", 33.0f);

    presets.loadPreset (indexOf ("Broken"));

    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 33.0f);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Broken"));
    EXPECT_EQ (presets.getCurrentIndex(), factoryCount());
    EXPECT_FALSE (presets.isEdited());
    EXPECT_EQ (presets.getEntries()[(size_t) factoryCount()].description, juce::String());
}

TEST_F (PresetOperations, revertReloadsWhateverTheStateNames)
{
    presets.loadPreset (indexOf ("Wide Pads"));
    editPlain (*processor, "highWidth", 10.0f);
    presets.revert();
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 170.0f);

    presets.loadInit();
    editPlain (*processor, "lowWidth", 10.0f);
    presets.revert();
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 100.0f);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Init"));

    ASSERT_TRUE (presets.savePreset ("Gone"));
    ASSERT_TRUE (presets.deletePreset (indexOf ("Gone")));
    // Deleting the current preset leaves its name in the state, so revert has a name with no entry
    // behind it. It then falls back to Default, which has no user file here and so gives Init's
    // lowWidth of 100.
    EXPECT_EQ (processor->getPresetName(), juce::String ("Gone"));
    editPlain (*processor, "lowWidth", 10.0f);
    presets.revert();
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 100.0f);
}

// Tokens are split at whitespace, matched without regard to case, and must all be found, though
// not side by side or in one field. That is why "mono bass" also finds Super Wide. A blank query
// matches nothing here, while buildRows lists everything for an empty one.
TEST_F (PresetOperations, searchMatchesEveryTokenInNameCategoryAndDescription)
{
    struct Case
    {
        const char* query;
        std::vector<juce::String> expected;
    };

    const Case cases[] = {
        { "guitar riff", { "Wide Guitars" } },
        { "limiter", { "Safe Master Widen", "Master Widen" } },
        { "mono bass", { "Mono Bass", "Super Wide", "Linear Master Widen" } },
        { "  MONO   Bass ", { "Mono Bass", "Super Wide", "Linear Master Widen" } },
        { "\"mono bass\"", {} }, // the token keeps its quotes
        { "creative", { "Super Wide", "Vintage Narrow" } },
        { "", {} },
        { "   ", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (namesOf (presets.search (c.query)), c.expected) << "query: " << c.query;
}

TEST_F (PresetOperations, rowsGroupFavouritesAndCategoriesOrListMatchesFavouritesFirst)
{
    ASSERT_TRUE (presets.savePreset ("Mine"));
    presets.setFavourite (indexOf ("Super Wide"), true);
    presets.setFavourite (indexOf ("Mono Bass"), true);

    using Row = corvane::BrowserRow;
    // Header rows carry -1 in place of an entry index.
    auto header = [] (const char* text) { return Row { true, text, -1 }; };
    // Looks the index up when called, so rows must be built after "Mine" is saved. A favourite
    // gives two equal rows, one under Favourites and one under its category.
    auto entry = [this] (const char* name) { return Row { false, name, indexOf (name) }; };

    // Super Wide was marked first but Mono Bass comes first, so the Favourites group does not
    // follow the order of marking.
    const std::vector<Row> all {
        header ("Favourites"), entry ("Mono Bass"), entry ("Super Wide"),
        header ("Mastering"), entry ("Safe Master Widen"), entry ("Master Widen"), entry ("Club-Safe Low End"),
        entry ("Linear Master Widen"),
        header ("Bass"), entry ("Mono Bass"),
        header ("Guitar"), entry ("Wide Guitars"),
        header ("Mix"), entry ("Wide Pads"), entry ("Focus Centre"), entry ("Airy Top"), entry ("Mono Source Widen"),
        header ("Drums"), entry ("Drum Bus Spread"),
        header ("Vocals"), entry ("Vocal Bus Air"),
        header ("Creative"), entry ("Super Wide"), entry ("Vintage Narrow"),
        header ("User"), entry ("Mine"),
    };
    EXPECT_EQ (presets.buildRows ({}), all);

    // Super Wide leads because it is a favourite. The header counts the matches, with a singular
    // form for one.
    EXPECT_EQ (presets.buildRows ("wide use"),
               (std::vector<Row> { header ("2 presets"), entry ("Super Wide"), entry ("Wide Guitars") }));
    EXPECT_EQ (presets.buildRows ("riff"), (std::vector<Row> { header ("1 preset"), entry ("Wide Guitars") }));
    EXPECT_EQ (presets.buildRows ("nothing like this"), std::vector<Row> { header ("No presets match") });
}

TEST_F (PresetOperations, renamingMovesTheFileItsFavouriteAndTheCurrentName)
{
    ASSERT_TRUE (presets.savePreset ("Old"));
    ASSERT_TRUE (presets.savePreset ("Other"));
    presets.loadPreset (indexOf ("Old"));
    presets.setFavourite (indexOf ("Old"), true);
    presets.setFavourite (indexOf ("Mono Bass"), true);

    EXPECT_FALSE (presets.renamePreset (indexOf ("Mono Bass"), "Mine"));  // factory
    EXPECT_FALSE (presets.renamePreset (indexOf ("Old"), "Other"));       // taken
    EXPECT_FALSE (presets.renamePreset (indexOf ("Old"), " /?: "));       // nothing left
    EXPECT_FALSE (presets.renamePreset (99, "Anything"));

    // The colon is dropped and the outer spaces trimmed, giving "New one" for the file, the
    // current name and the favourite alike.
    ASSERT_TRUE (presets.renamePreset (indexOf ("Old"), "  New: one "));

    EXPECT_FALSE (home.presets().getChildFile ("Old.corvanepreset").exists());
    EXPECT_TRUE (home.presets().getChildFile ("New one.corvanepreset").existsAsFile());
    EXPECT_EQ (processor->getPresetName(), juce::String ("New one"));
    // Favourites are stored with a prefix, U: for this user preset and F: for the factory one. The
    // renamed entry keeps its place ahead of Mono Bass.
    EXPECT_EQ (presets.getFavourites(), (juce::StringArray { "U:New one", "F:Mono Bass" }));
    EXPECT_EQ (presets.favouritesFile().loadFileAsString(), juce::String ("U:New one\r\nF:Mono Bass\r\n"));
    EXPECT_EQ (presets.getCurrentIndex(), indexOf ("New one"));

    // Renaming a preset that is not loaded leaves the current name alone.
    ASSERT_TRUE (presets.renamePreset (indexOf ("Other"), "Third"));
    EXPECT_EQ (processor->getPresetName(), juce::String ("New one"));

    // Whatever the name starts with, the file stays in the presets folder and the browser finds it.
    ASSERT_TRUE (presets.renamePreset (indexOf ("Third"), "~Third"));
    // JUCE takes a path starting with "~" as a home path on Linux and macOS, so the leading "./"
    // keeps the lookup inside the presets folder.
    EXPECT_TRUE (home.presets().getChildFile ("./~Third.corvanepreset").existsAsFile());
    EXPECT_NE (indexOf ("~Third"), -1);
}

TEST_F (PresetOperations, deletingMovesTheFileToTheTrashAndDropsItsFavourite)
{
    ASSERT_TRUE (presets.savePreset ("Doomed"));
    presets.setFavourite (indexOf ("Doomed"), true);
    presets.setFavourite (indexOf ("Airy Top"), true);
    // Taken before the delete to show that losing the current preset's file changes neither the
    // parameters nor the current name.
    const auto values = normalisedValues (*processor);

    EXPECT_FALSE (presets.deletePreset (indexOf ("Airy Top")));
    ASSERT_TRUE (presets.deletePreset (indexOf ("Doomed")));

    EXPECT_EQ (indexOf ("Doomed"), -1);
    EXPECT_FALSE (home.presets().getChildFile ("Doomed.corvanepreset").exists());
    EXPECT_TRUE (home.isInTrash ("Doomed.corvanepreset"));
    EXPECT_EQ (presets.favouritesFile().loadFileAsString(), juce::String ("F:Airy Top\r\n"));
    EXPECT_EQ (processor->getPresetName(), juce::String ("Doomed"));
    EXPECT_EQ (normalisedValues (*processor), values);
}

TEST_F (PresetOperations, resettingTheDefaultMovesItToTheTrashAndKeepsTheSettings)
{
    setPlain (*processor, "xover2", 8000.0f);
    ASSERT_TRUE (presets.saveAsDefault());
    presets.loadDefault();

    ASSERT_TRUE (presets.resetDefault());

    EXPECT_FALSE (presets.hasUserDefault());
    EXPECT_TRUE (home.isInTrash ("Default.corvanepreset"));
    EXPECT_NEAR (plain (*processor, "xover2"), 8000.0f, 0.1f);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));

    // With the user file gone, Default now means Init, so xover2 goes from the kept 8000 to 4000.
    presets.loadDefault(); // now Init
    EXPECT_NEAR (plain (*processor, "xover2"), 4000.0f, 0.1f);
}

// Windows: the recycle bin cannot be made to refuse from here (on Linux a file where the trash folder belongs does).
#if ! JUCE_WINDOWS
TEST_F (PresetOperations, aDeleteTheTrashRefusesKeepsTheFileAndItsFavourite)
{
    ASSERT_TRUE (presets.savePreset ("Kept"));
    presets.setFavourite (indexOf ("Kept"), true);
    ASSERT_TRUE (home.home().getChildFile (".local/share/Trash").create()); // a file, not a folder

    // A refused delete must leave file, list entry and favourite together, so the favourite may
    // only be dropped once the file has really moved.
    EXPECT_FALSE (presets.deletePreset (indexOf ("Kept")));

    EXPECT_TRUE (home.presets().getChildFile ("Kept.corvanepreset").existsAsFile());
    EXPECT_NE (indexOf ("Kept"), -1);
    EXPECT_TRUE (presets.isFavourite (indexOf ("Kept")));
}
#endif

TEST_F (PresetOperations, operationsTellListenersAsynchronously)
{
    struct Counter final : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } counter;

    presets.addChangeListener (&counter);
    // Delivers any change still pending from setup, so the count below starts from zero for the
    // two calls under test.
    dispatchMessages();
    counter.changes = 0;

    presets.loadPreset (3);
    presets.setFavourite (3, true);
    EXPECT_EQ (counter.changes, 0);
    dispatchMessages();
    EXPECT_EQ (counter.changes, 1); // folded into one notification

    // The counter is a local and the manager outlives it, so it must be unregistered before the
    // test body ends.
    presets.removeChangeListener (&counter);
}
