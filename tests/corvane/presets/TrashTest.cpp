/*
 * Exercises moving files to the trash: on non-Windows builds the freedesktop.org implementation
 * inside a sandboxed home, on Windows the platform's own trash. Each freedesktop test plants files
 * beneath the sandbox home, moves them, then reads the resulting files and info folders straight
 * from disk, so the on-disk layout itself is under test. Success means the content is in files and
 * the matching record in info; failure has to leave the source untouched.
 */
#include "support/SandboxHome.h"

#include "corvane/presets/Trash.h"

using namespace testing_support;

// The freedesktop.org trash is the Linux desktop's; Windows builds use the recycle bin (tested below).
#if ! JUCE_WINDOWS

namespace
{
    class TrashTest : public testing::Test
    {
    protected:
        // Also used to plant files inside the trash folder itself. The parent is created first
        // because writing the text does not create missing folders.
        juce::File makeFile (const juce::String& path, const juce::String& text)
        {
            auto file = home.home().getChildFile (path);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
            return file;
        }

        // Dropping empty strings keeps a trailing line break from counting as a line. A missing
        // record gives an empty array.
        juce::StringArray infoLines (const juce::String& trashedName) const
        {
            juce::StringArray lines;
            lines.addLines (trashFolder().getChildFile ("info/" + trashedName + ".trashinfo").loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        juce::File trashFolder() const { return home.home().getChildFile (".local/share/Trash"); }

        SandboxHome home;
        corvane::FreedesktopTrash trash;
    };
}

TEST_F (TrashTest, aFileGoesToTheHomeTrashWithTheInfoToRestoreIt)
{
    // The bytes c3 a4 are one UTF-8 character. Together with the space in the folder name and the
    // percent sign this gives the Path line three kinds of character to encode.
    const juce::String name (juce::CharPointer_UTF8 ("W\xc3\xa4rm 100%.corvanepreset"));
    const auto file = makeFile ("Documents/My Presets/" + name, "first");
    ASSERT_FALSE (trashFolder().exists());

    ASSERT_TRUE (trash.moveToTrash (file));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trashFolder().getChildFile ("files/" + name).loadFileAsString(), juce::String ("first"));

    const auto lines = infoLines (name);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], juce::String ("[Trash Info]"));
    // Slashes stay as they are, while the space becomes %20, the two-byte character %C3%A4 and the
    // percent sign %25.
    EXPECT_EQ (lines[1], "Path=" + home.home().getFullPathName() + "/Documents/My%20Presets/W%C3%A4rm%20100%25.corvanepreset");
    // The escaped question marks avoid trigraphs such as the one ending in a hyphen; in the
    // wildcard each stands for one character.
    EXPECT_TRUE (lines[2].matchesWildcard ("DeletionDate=\?\?\?\?-\?\?-\?\?T\?\?:\?\?:\?\?", false)) << lines[2];
    // The wildcard accepts non-digits too. "DeletionDate=" is 13 characters long, so 13 to 17 is
    // the year.
    EXPECT_TRUE (lines[2].substring (13, 17).containsOnly ("0123456789"));
}

TEST_F (TrashTest, aSecondFileOfTheSameNameGetsItsOwnPlace)
{
    ASSERT_TRUE (trash.moveToTrash (makeFile ("a/Mix.corvanepreset", "one")));
    ASSERT_TRUE (trash.moveToTrash (makeFile ("b/Mix.corvanepreset", "two")));

    EXPECT_EQ (trashFolder().getChildFile ("files/Mix.corvanepreset").loadFileAsString(), juce::String ("one"));
    EXPECT_EQ (trashFolder().getChildFile ("files/Mix.2.corvanepreset").loadFileAsString(), juce::String ("two"));
    // The number goes only into the trashed name; Path keeps the original one, which is where a
    // restore has to put the file.
    EXPECT_TRUE (infoLines ("Mix.2.corvanepreset")[1].endsWith ("/b/Mix.corvanepreset"));
}

TEST_F (TrashTest, anOrphanedInfoFileIsNotReused)
{
    // Another program has claimed the name but not moved its file yet.
    const auto claimed = makeFile (".local/share/Trash/info/Mix.corvanepreset.trashinfo", "[Trash Info]\nPath=/elsewhere\n");
    // Read back from disk, since writing text through JUCE can change its line endings.
    const auto claim = claimed.loadFileAsString();
    ASSERT_TRUE (trash.moveToTrash (makeFile ("Mix.corvanepreset", "mine")));

    EXPECT_EQ (trashFolder().getChildFile ("files/Mix.2.corvanepreset").loadFileAsString(), juce::String ("mine"));
    EXPECT_EQ (claimed.loadFileAsString(), claim);
}

TEST_F (TrashTest, xdgDataHomeDecidesWhereTheTrashIs)
{
    const auto dataHome = home.home().getChildFile ("data");
    ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    // The fixture built this trash object before the variable was set, so the folder has to be
    // looked up when moving, not at construction.
    ASSERT_TRUE (trash.moveToTrash (makeFile ("x.corvanepreset", "x")));
    EXPECT_TRUE (dataHome.getChildFile ("Trash/files/x.corvanepreset").existsAsFile());
    EXPECT_TRUE (dataHome.getChildFile ("Trash/info/x.corvanepreset.trashinfo").existsAsFile());

    // A relative value is not a valid base directory and is ignored.
    ::setenv ("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ (corvane::FreedesktopTrash::homeTrashFolder(), trashFolder());
}

TEST_F (TrashTest, aMissingFileCountsAsTrashedAndAnUnusableTrashAsFailure)
{
    EXPECT_TRUE (trash.moveToTrash (home.home().getChildFile ("never-there")));
    EXPECT_FALSE (trashFolder().exists());

    const auto file = makeFile ("keep.corvanepreset", "keep");
    // A plain file called files makes it impossible to create the folder of that name.
    makeFile (".local/share/Trash/files", "a file where the folder belongs");

    EXPECT_FALSE (trash.moveToTrash (file));
    EXPECT_EQ (file.loadFileAsString(), juce::String ("keep"));
    // A failed move must not leave a record behind for a file that was never trashed.
    EXPECT_EQ (trashFolder().getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 0);
}

#else

TEST (RecycleBin, aDeletedPresetGoesToTheRecycleBinAndAMissingFileCountsAsTrashed)
{
    SandboxHome home;
    auto& trash = corvane::Trash::forThisPlatform();
    EXPECT_NE (dynamic_cast<corvane::SystemTrash*> (&trash), nullptr);

    const juce::String name (juce::CharPointer_UTF8 ("W\xc3\xa4rm 100%.corvanepreset"));
    const auto file = home.presets().getChildFile (name);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("first"));

    ASSERT_TRUE (trash.moveToTrash (file));

    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (home.isInTrash (name));
    // Same rule as for the freedesktop.org trash: a file that is already gone is a success.
    EXPECT_TRUE (trash.moveToTrash (home.home().getChildFile ("never-there")));
}

#endif
