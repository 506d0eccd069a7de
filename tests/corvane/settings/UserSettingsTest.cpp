/*
 * Checks where the shared settings file lives, how it is saved and what happens when its contents
 * can't be used. The fixture's sandboxed home keeps these tests off the user's real settings. They
 * write the file directly as text, open it through the settings functions, then look at the disk
 * again, so both the stored format and the in-memory values are covered. The last test runs
 * without the sandbox and therefore only reads.
 */
#include "support/SandboxHome.h"

#include "corvane/settings/UserSettings.h"

using namespace testing_support;

namespace settings = corvane::settings;

namespace
{
    class UserSettings : public testing::Test
    {
    protected:
        juce::File expectedFile() const { return home.settingsFolder().getChildFile ("settings.xml"); }

        // Being a fixture member, it is set up before each test body and outlives the settings
        // objects opened there.
        SandboxHome home;
    };
}

TEST_F (UserSettings, liveInTheXdgConfigFolderNotInTheHomeFolder)
{
    EXPECT_EQ (settings::location(), expectedFile());
    EXPECT_EQ (settings::open()->getFile(), expectedFile());

    const auto o = settings::options();
    EXPECT_EQ (o.applicationName, juce::String ("settings"));
    EXPECT_EQ (o.folderName, juce::String ("Ostrelle"));
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    // A changed value may wait up to three seconds before it is written, so code that needs it on
    // disk at once has to call saveIfNeeded().
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
}

TEST_F (UserSettings, aSkinChoiceIsOnDiskAtOnceAndOtherProductsKeysSurvive)
{
    // The folder has to exist before the test can place its own file there.
    expectedFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (expectedFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"otherProduct\" val=\"keep me\"/></PROPERTIES>\n"));

    {
        auto file = settings::open();
        EXPECT_EQ (file->getValue (settings::skinKey, settings::instrumentSkin), juce::String ("instrument"));

        file->setValue (settings::skinKey, settings::studioSkin);
        // setValue alone only marks the file as changed; without this call the parse below would
        // still find the old contents.
        file->saveIfNeeded();

        // Read from disk, not through the open object, which would return the new value even if
        // nothing had been saved.
        auto xml = juce::parseXML (expectedFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
        auto* skin = xml->getChildByAttribute ("name", "skin");
        ASSERT_NE (skin, nullptr);
        EXPECT_TRUE (skin->hasTagName ("VALUE"));
        // Literals instead of the constants, because key and value are a stored format: changing
        // either constant would lose the choice in existing files.
        EXPECT_EQ (skin->getStringAttribute ("val"), juce::String ("dark"));
        EXPECT_NE (xml->getChildByAttribute ("name", "otherProduct"), nullptr);
    }

    // No temporary files left next to it.
    EXPECT_EQ (expectedFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    // Opened afresh, so the foreign key must have survived the save on disk and not just in the
    // first object's memory.
    EXPECT_EQ (settings::open()->getValue ("otherProduct"), juce::String ("keep me"));
}

TEST_F (UserSettings, aFileJuceCannotReadSafelyIsSetAsideAndTheSettingsStartEmpty)
{
    // The first two aren't well-formed XML: an element name starting with a digit, and a root
    // never closed. The other two parse, but a tag differs in case from PROPERTIES or VALUE. Each
    // contains a dark skin, so getting the default back proves nothing was salvaged.
    const char* damaged[] = {
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><1broken/>",
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/>",
        "<properties><VALUE name=\"skin\" val=\"dark\"/></properties>",
        "<PROPERTIES><Value name=\"skin\" val=\"dark\"/></PROPERTIES>",
    };

    expectedFile().getParentDirectory().createDirectory();

    for (auto* text : damaged)
    {
        ASSERT_TRUE (expectedFile().replaceWithText (text));

        auto file = settings::open();

        EXPECT_EQ (file->getValue (settings::skinKey, settings::instrumentSkin), juce::String ("instrument")) << text;
        // Opening moves the damaged file away and doesn't write a new one; that happens only with
        // the first save.
        EXPECT_FALSE (expectedFile().exists()) << text;

        const auto setAside = expectedFile().getSiblingFile ("settings.damaged.xml");
        EXPECT_EQ (setAside.loadFileAsString(), juce::String (text));
        // Removed so that the next round can't pass on a copy left by this one.
        setAside.deleteFile();

        file->setValue (settings::skinKey, settings::studioSkin);
        file->saveIfNeeded();
        EXPECT_TRUE (expectedFile().existsAsFile());
    }
}

TEST_F (UserSettings, aDifferentSkinValueIsKeptAsItIs)
{
    expectedFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (expectedFile().replaceWithText ("<PROPERTIES><VALUE name=\"skin\" val=\"Dark\"/></PROPERTIES>"));

    // Tag names are checked for case, values are not: an unfamiliar skin comes back unchanged, and
    // the file isn't treated as damaged.
    EXPECT_EQ (settings::open()->getValue (settings::skinKey, settings::instrumentSkin), juce::String ("Dark"));
    EXPECT_TRUE (expectedFile().existsAsFile());
}

TEST (UserSettingsInstance, isOneObjectForTheWholeProcess)
{
    // Only looked at, never written: outside a sandbox this is the real settings file.
    auto& first = corvane::userSettings();
    EXPECT_EQ (&first, &corvane::userSettings());
    // A PropertiesFile keeps the path it was built with, so this matches only if the shared object
    // was first created under the home folder in force now.
    EXPECT_EQ (first.getFile(), settings::location());
}
