/*
 * Drives the preset manager of a real WidthProcessor and checks what each action leaves on disk
 * and in the processor: files, parameter values, preset name and preset list. The tests share one
 * fixture, and gtest builds it anew for every test, so each starts with its own home folder and
 * processor. Factory entries come first in the list and user entries follow, which makes
 * factoryCount() the index of the first user preset. Before loading back what they saved, the
 * tests move the parameters elsewhere, so a load that did nothing would fail.
 */
#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "width/WidthProcessor.h"

using namespace testing_support;

namespace
{
    class PresetStore : public testing::Test
    {
    protected:
        // Not recursive, and folders count as well as files, so a stray item of either kind
        // changes the number.
        juce::Array<juce::File> filesIn (const juce::File& folder) const
        {
            return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        }

        // Keeps the order of the entries, so comparing the result with a list checks the sorting
        // along with the names.
        std::vector<juce::String> userNames() const
        {
            std::vector<juce::String> names;

            for (const auto& entry : presets.getEntries())
                if (! entry.isFactory)
                    names.push_back (entry.name);

            return names;
        }

        // The order of these members matters: home is built before the processor, whose
        // constructor already applies a saved default, and is destroyed after it.
        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor = std::make_unique<width::WidthProcessor>();
        // Refers into the processor, so it has to be declared after it.
        corvane::PresetManager& presets = processor->getPresetManager();
    };
}

TEST_F (PresetStore, foldersLiveUnderTheDocumentsFolderAndNothingIsCreatedAtStart)
{
    EXPECT_EQ (presets.rootFolder(), home.widthRoot());
    EXPECT_EQ (presets.presetsFolder(), home.presets());
    EXPECT_EQ (presets.defaultFile(), home.widthRoot().getChildFile ("Default.corvanepreset"));
    EXPECT_EQ (presets.favouritesFile(), home.widthRoot().getChildFile ("Favourites.txt"));
   #if JUCE_WINDOWS
    EXPECT_FALSE (home.documents().getChildFile ("Ostrelle").exists()); // Documents itself belongs to the shell
   #else
    EXPECT_FALSE (home.documents().exists());
   #endif
    // With no user files the list is the factory presets alone; an index of -1 means that none of
    // them is current.
    EXPECT_EQ (presets.getEntries().size(), width::factoryPresets().size());
    EXPECT_EQ (presets.getCurrentIndex(), -1);
}

TEST_F (PresetStore, theLegalNameDecidesTheFileAndThePresetName)
{
    struct Case
    {
        const char* typed;
        const char* legal; // nullptr: refused
    };

    // In the first case the outer spaces, the ':' and the '?' go, which leaves "Wide Mix". "///"
    // has nothing left and is refused, while "../../escape" loses its two slashes and keeps its
    // four dots.
    const Case cases[] = {
        { "  Wide: Mix?  ", "Wide Mix" },
        { "///", nullptr },
        { "   ", nullptr },
        { "Mix ?", "Mix" },                    // no invisible trailing space left behind
        { "Two\r\nLines\tHere", "TwoLinesHere" }, // a line break would split the favourites file
        { "../../escape", "....escape" },      // stays inside the presets folder
        { "Grüße \"live\"", "Grüße live" },
        { "~Wide", "~Wide" },                  // JUCE would read a leading "~" as a home folder
    };

    for (const auto& c : cases)
    {
        // A refused save must leave the name of the preset before it in place, so that name is
        // noted before each attempt.
        const auto before = processor->getPresetName();
        // The explicit UTF-8 pointer is needed because juce::String's plain char constructor
        // expects ASCII and would garble "Grüße".
        const auto saved = presets.savePreset (juce::String (juce::CharPointer_UTF8 (c.typed)));

        if (c.legal == nullptr)
        {
            EXPECT_FALSE (saved) << c.typed;
            EXPECT_EQ (processor->getPresetName(), before) << c.typed;
            continue;
        }

        EXPECT_TRUE (saved) << c.typed;
        // "./" first: getChildFile itself takes a leading "~" for a home folder.
        EXPECT_TRUE (home.presets().getChildFile ("./" + juce::String (juce::CharPointer_UTF8 (c.legal)) + ".corvanepreset").existsAsFile()) << c.typed;
        EXPECT_EQ (processor->getPresetName(), juce::String (juce::CharPointer_UTF8 (c.legal)));
    }

    // Only the six accepted names were written, all of them inside the presets folder.
    EXPECT_EQ (filesIn (home.presets()).size(), 6);
    // The one item in the root is the presets folder itself.
    EXPECT_EQ (filesIn (home.widthRoot()).size(), 1);
}

TEST_F (PresetStore, savingANameAgainReplacesItsFileAndLeavesNoTemporaryFiles)
{
    setPlain (*processor, "midWidth", 120.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));
    setPlain (*processor, "midWidth", 180.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));

    EXPECT_EQ (userNames(), std::vector<juce::String> { "Same" });
    // A temporary file left over from either save would make this 2.
    EXPECT_EQ (filesIn (home.presets()).size(), 1);

    // 100 is neither of the saved values, so reading 180 afterwards shows that the load took
    // effect and that the second save won over the 120 of the first.
    setPlain (*processor, "midWidth", 100.0f);
    presets.loadPreset (factoryCount());
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 180.0f);
}

TEST_F (PresetStore, savingOverAPresetMovesTheOlderFileToTheTrashFirst)
{
    setPlain (*processor, "midWidth", 120.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));
    // Has to be read before the second save, since that save replaces the file.
    const auto older = home.presets().getChildFile ("Same.corvanepreset").loadFileAsString();
    setPlain (*processor, "midWidth", 180.0f);
    ASSERT_TRUE (presets.savePreset ("Same"));

    EXPECT_TRUE (home.isInTrash ("Same.corvanepreset"));
   #if ! JUCE_WINDOWS // the desktop trash can be read back; the recycle bin only tells that it holds the file
    EXPECT_EQ (home.home().getChildFile (".local/share/Trash/files/Same.corvanepreset").loadFileAsString(), older);
   #endif
    EXPECT_NE (home.presets().getChildFile ("Same.corvanepreset").loadFileAsString(), older);

    // A trash that refuses: the older file stays as it was and the save reports failure.
    struct RefusingTrash final : corvane::Trash
    {
        bool moveToTrash (const juce::File&) override { return false; }
    } refusing;

    // A second manager on the same parameters and the same presets folder; only its trash differs.
    corvane::PresetManager refused (processor->getParameterTree(), &processor->getUndoManager(), "Width", {}, refusing);
    const auto kept = home.presets().getChildFile ("Same.corvanepreset").loadFileAsString();
    // A value other than the 180 in the file, so that an overwrite would show up as changed text.
    setPlain (*processor, "midWidth", 30.0f);
    EXPECT_FALSE (refused.savePreset ("Same"));
    EXPECT_EQ (home.presets().getChildFile ("Same.corvanepreset").loadFileAsString(), kept);
    // No file of this name exists yet, so nothing has to go to the trash and the refusal does not
    // matter.
    EXPECT_TRUE (refused.savePreset ("Different"));
}

TEST_F (PresetStore, userPresetsFollowTheFactoryOnesSortedIgnoringCase)
{
    // Saved out of order and in mixed case: a plain character sort would put "Banana" before
    // "apple", as capitals come first in ASCII.
    for (auto* name : { "cherry", "Banana", "apple" })
        ASSERT_TRUE (presets.savePreset (name));

    home.presets().getChildFile ("Folder.corvanepreset").createDirectory();
    home.presets().getChildFile ("notes.txt").create();

    EXPECT_EQ (userNames(), (std::vector<juce::String> { "apple", "Banana", "cherry" }));
    EXPECT_EQ (presets.getEntries().size(), (size_t) factoryCount() + 3);

    const auto& apple = presets.getEntries()[(size_t) factoryCount()];
    EXPECT_EQ (apple.category, juce::String ("User"));
    EXPECT_EQ (apple.factoryIndex, -1);
    EXPECT_EQ (apple.file, home.presets().getChildFile ("apple.corvanepreset"));
}

TEST_F (PresetStore, whenAFactoryAndAUserPresetShareTheNameTheUserOneIsCurrent)
{
    ASSERT_TRUE (presets.savePreset ("Mono Bass"));
    EXPECT_EQ (presets.getCurrentIndex(), factoryCount());

    // Index 2 is the factory "Mono Bass". Loading it makes that name current again, and after the
    // rescan the name fits two entries, of which the user's must win.
    presets.loadPreset (2);
    presets.rescan();
    EXPECT_EQ (presets.getCurrentIndex(), factoryCount());
}

TEST_F (PresetStore, aPresetFileHoldsEveryParameterButBypassAndMonitoringAndReadsBackExactly)
{
    // The fixed seed gives the same values on every run.
    juce::Random random (5);

    // Booleans are set to exactly 0 or 1, because a value in between would not read back as it was
    // set.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->isBoolean() ? (float) random.nextBool() : random.nextFloat());

    const auto saved = normalisedValues (*processor);
    const auto bypass = plain (*processor, "bypass");
    ASSERT_TRUE (presets.savePreset ("Everything", "All of it"));

    const auto file = home.presets().getChildFile ("Everything.corvanepreset");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // The whole tag is matched, attribute order and savedBy text included, so a change to any of
    // them has to be made here too.
    EXPECT_TRUE (text.contains ("<SNAPSHOT plugin=\"Width\" formatVersion=\"1\" description=\"All of it\" savedBy=\"1.0.12\">"));
    EXPECT_FALSE (text.contains ("bypass"));
    EXPECT_FALSE (text.contains ("Solo"));
    EXPECT_FALSE (text.contains ("listen"));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // The file's element order is part of what is tested: the loop below compares ids position by
    // position.
    const char* order[] = { "lowWidth", "midWidth", "highWidth", "xover1", "xover2", "balance", "output", "mono", "phase", "stereoize" };
    ASSERT_EQ (xml->getNumChildElements(), (int) std::size (order));

    for (int i = 0; i < (int) std::size (order); ++i)
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), juce::String (order[i]));

    // Resets the parameters first, so the values compared below can only come from the file.
    presets.loadInit();
    presets.loadPreset (factoryCount());

    const auto loaded = normalisedValues (*processor);

    // The bound leaves out the last value; bypass, which the file does not hold, is checked by
    // itself below. The tolerance is tiny: neighbouring floats just below 1 are about 6.0e-8
    // apart, so it allows a single step there.
    for (size_t i = 0; i + 1 < saved.size(); ++i)
        EXPECT_NEAR (loaded[i], saved[i], 1.0e-7f) << i;

    EXPECT_EQ (plain (*processor, "bypass"), bypass);
    EXPECT_EQ (presets.getEntries()[(size_t) factoryCount()].description, juce::String ("All of it"));
}

TEST_F (PresetStore, theDefaultIsAppliedToANewInstanceWithNothingToUndo)
{
    setPlain (*processor, "highWidth", 140.0f);
    setPlain (*processor, "output", -4.0f);
    ASSERT_TRUE (presets.saveAsDefault());
    EXPECT_TRUE (presets.hasUserDefault());
    EXPECT_FALSE (presets.defaultFile().loadFileAsString().contains ("description"));

    // Nothing is loaded by hand here: the constructor alone must find the default file and apply
    // it.
    auto next = std::make_unique<width::WidthProcessor>();
    EXPECT_FLOAT_EQ (plain (*next, "highWidth"), 140.0f);
    EXPECT_FLOAT_EQ (plain (*next, "output"), -4.0f);
    EXPECT_EQ (next->getPresetName(), juce::String ("Default"));
    EXPECT_FALSE (next->getParameterTree().state.hasProperty ("presetName"));

    // The parameter tree's timer catches up with the changes: still nothing to undo.
    dispatchMessages (300);
    EXPECT_FALSE (next->getUndoManager().canUndo());
    EXPECT_FALSE (next->getPresetManager().isEdited());
}

// Nothing saves a default in this test, so there is no file to remove. That counts as success,
// puts nothing in the trash and leaves the parameters alone.
TEST_F (PresetStore, resettingAMissingDefaultSucceedsAndChangesNothing)
{
    setPlain (*processor, "balance", 12.0f);
    EXPECT_TRUE (presets.resetDefault());
    EXPECT_FLOAT_EQ (plain (*processor, "balance"), 12.0f);
    EXPECT_FALSE (home.isInTrash ("Default.corvanepreset"));
}

TEST_F (PresetStore, theFavouritesFileSkipsBlankLinesAndIsWrittenWithCrLf)
{
    const auto file = presets.favouritesFile();
    // Reads the bytes as they are stored, so the line ends can be compared exactly.
    auto bytesOf = [&file]
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.toString();
    };

    // The root folder is not created at start, and writing the file needs it.
    file.getParentDirectory().createDirectory();
    // Four lines: the second is empty, the third holds only spaces and the last has no line end.
    // Just the first and last are entries.
    ASSERT_TRUE (file.replaceWithText ("F:Mono Bass\n\n   \r\nU:Mine"));

    presets.loadFavourites();
    EXPECT_EQ (presets.getFavourites(), (juce::StringArray { "F:Mono Bass", "U:Mine" }));

    presets.saveFavourites();
    EXPECT_EQ (bytesOf(), juce::String ("F:Mono Bass\r\nU:Mine\r\n"));

    // Index 2 is "F:Mono Bass". The change reaches the file without a call to saveFavourites, and
    // "U:Mine" stays although no such preset exists here.
    presets.setFavourite (2, false);
    EXPECT_EQ (bytesOf(), juce::String ("U:Mine\r\n"));

    // The size is one past the last valid index.
    presets.setFavourite ((int) presets.getEntries().size(), true); // outside the list: nothing
    EXPECT_EQ (presets.getFavourites(), juce::StringArray { "U:Mine" });

    ASSERT_TRUE (file.deleteFile());
    // A missing file means an empty list; the entries held in memory must not survive the load.
    presets.loadFavourites();
    EXPECT_TRUE (presets.getFavourites().isEmpty());

    presets.saveFavourites();
    EXPECT_EQ (bytesOf(), juce::String ("\r\n")); // an empty list is one empty line
}

TEST_F (PresetStore, writesThatCannotHappenReportFailureAndKeepState)
{
    // A plain file where the presets folder belongs.
    home.widthRoot().createDirectory();
    // With a file of that name in the way, the folder cannot be created and the save has nowhere
    // to write.
    ASSERT_TRUE (home.presets().create());

    EXPECT_FALSE (presets.savePreset ("Blocked"));
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));

    // A plain file where the root folder belongs.
    home.widthRoot().deleteRecursively();
    ASSERT_TRUE (home.widthRoot().create());
    EXPECT_FALSE (presets.saveAsDefault());
    presets.setFavourite (0, true);
    // The failed writes must not have replaced the blocking file with a folder.
    EXPECT_TRUE (home.widthRoot().existsAsFile());
}
