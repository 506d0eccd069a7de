/*
 * Checks where the settings file lives, what a skin change writes to it and what opening a file
 * with unusual or damaged content does. The fixture's tests run against a sandboxed settings
 * folder: most put raw bytes at the expected path, open the settings, and then look at both the
 * returned values and the file itself. Closing the settings object before reopening makes the
 * second read come from disk. The last test uses the process-wide instance without a sandbox, so
 * it must stay read-only.
 */
#include "support/SandboxHome.h"

#include "corvane/settings/UserSettings.h"

using namespace testing_support;

namespace settings = corvane::settings;

namespace
{
    // GoogleTest builds a new fixture for each test, so each one gets its own SandboxHome for as
    // long as its body runs.
    class UserSettings : public testing::Test
    {
    protected:
        // Built from the sandbox rather than from settings::location(), so the two can be checked
        // against each other.
        juce::File expectedFile() const { return home.settingsFolder().getChildFile ("settings.xml"); }

        SandboxHome home;
    };
}

TEST_F (UserSettings, liveInTheXdgConfigFolderNotInTheHomeFolder)
{
    EXPECT_EQ (settings::location(), expectedFile());
    EXPECT_EQ (settings::open()->getFile(), expectedFile());

    // The application and folder names help decide the path, so changing either would leave
    // existing users' settings behind.
    const auto o = settings::options();
    EXPECT_EQ (o.applicationName, juce::String ("settings"));
    EXPECT_EQ (o.folderName, juce::String ("Ostrelle"));
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
}

TEST_F (UserSettings, aSkinChoiceIsOnDiskAtOnceAndOtherProductsKeysSurvive)
{
    expectedFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (expectedFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"otherProduct\" val=\"keep me\"/></PROPERTIES>\n"));

    {
        auto file = settings::open();
        // The seeded file has no skin key, so this is the fallback passed in.
        EXPECT_EQ (file->getValue (settings::skinKey, settings::instrumentSkin), juce::String ("instrument"));

        file->setValue (settings::skinKey, settings::studioSkin);
        file->saveIfNeeded();

        // Read while the settings object is still open, so the explicit save wrote this, not the
        // destructor or the delayed save. The literal names below pin the stored format: the
        // studio skin is "dark" on disk.
        auto xml = juce::parseXML (expectedFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
        auto* skin = xml->getChildByAttribute ("name", "skin");
        ASSERT_NE (skin, nullptr);
        EXPECT_TRUE (skin->hasTagName ("VALUE"));
        EXPECT_EQ (skin->getStringAttribute ("val"), juce::String ("dark"));
        EXPECT_NE (xml->getChildByAttribute ("name", "otherProduct"), nullptr);
    }

    // No temporary files left next to it.
    EXPECT_EQ (expectedFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (settings::open()->getValue ("otherProduct"), juce::String ("keep me"));
}

TEST_F (UserSettings, aFileJuceCannotReadSafelyIsSetAsideAndTheSettingsStartEmpty)
{
    // Where an entry holds a skin it is "dark", so getting "instrument" back shows that nothing
    // was salvaged. The UTF-16 entry needs its length of 56 because its zero bytes would otherwise
    // end the string at the first one.
    const std::string damaged[] = {
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><1broken/>",
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/>",
        "<properties><VALUE name=\"skin\" val=\"dark\"/></properties>",
        "<PROPERTIES><Value name=\"skin\" val=\"dark\"/></PROPERTIES>",
        // Not UTF-8: JUCE's own reader takes the raw bytes and reads past them.
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><VALUE name=\"x\" val=\"caf\xe9\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><VALUE name=\"x\" val=\"\xf4\xb4\xb4\xb4\"/></PROPERTIES>",
        "\xef\xbb\xbf", // only a byte order mark
        // Broken XML inside a value: JUCE parses it, unscreened, when it saves.
        "<PROPERTIES><VALUE name=\"skin\" val=\"dark\"/><VALUE name=\"x\" val=\" &lt;1a/&gt;\"/></PROPERTIES>",
        // UTF-16 that JUCE would read as two halves of a character and write back as references to them.
        std::string ("\xff\xfe<\0P\0R\0O\0P\0E\0R\0T\0I\0E\0S\0>\0\x3c\xd8\xa7\xdf<\0/\0P\0R\0O\0P\0E\0R\0T\0I\0E\0S\0>\0", 56),
    };

    expectedFile().getParentDirectory().createDirectory();

    for (const auto& bytes : damaged)
    {
        // Hex, because the bytes may hold zeros or invalid UTF-8 that a failure message could not
        // show.
        const auto shown = juce::String::toHexString (bytes.data(), (int) bytes.size());
        ASSERT_TRUE (expectedFile().replaceWithData (bytes.data(), bytes.size()));

        auto file = settings::open();

        EXPECT_EQ (file->getValue (settings::skinKey, settings::instrumentSkin), juce::String ("instrument")) << shown;
        EXPECT_FALSE (expectedFile().exists()) << shown;

        const auto setAside = expectedFile().getSiblingFile ("settings.damaged.xml");
        juce::MemoryBlock kept;
        setAside.loadFileAsData (kept);
        EXPECT_EQ (kept, juce::MemoryBlock (bytes.data(), bytes.size())) << shown;
        // Removed so that a copy found in the next round can only come from that round's open.
        setAside.deleteFile();

        // The object that started empty must still be able to save to the original path.
        file->setValue (settings::skinKey, settings::studioSkin);
        file->saveIfNeeded();
        EXPECT_TRUE (expectedFile().existsAsFile());
    }
}

// What JUCE writes for any value it read, we read back: a skin switch never gets the file set aside.
TEST_F (UserSettings, whatASkinSwitchWritesIsReadBackWhateverTheOtherValuesHold)
{
    // The first literal is split because "\x9f" followed by "e" would be read as one longer hex
    // escape. Its last character is U+10FFFF, the highest code point there is.
    const std::string values[] = {
        "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x8e\xa7 \xf4\x8f\xbf\xbf",   // written as numeric references
        "&#1;&#x1F3A7;",                                           // and read back from them
        "&lt;safe a=&quot;1&quot;/&gt;",                           // XML in a value, stored as an element
        "a &lt; b &amp; c",
    };

    for (const auto& value : values)
    {
        const auto document = "<PROPERTIES><VALUE name=\"skin\" val=\"instrument\"/><VALUE name=\"other\" val=\"" + value
                            + "\"/></PROPERTIES>";
        expectedFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (expectedFile().replaceWithData (document.data(), document.size()));

        juce::String before;
        {
            auto file = settings::open();
            ASSERT_TRUE (expectedFile().existsAsFile()) << value;
            // Taken through JUCE, since the literal still has its entities escaped.
            before = file->getValue ("other");
            file->setValue (settings::skinKey, settings::studioSkin);
            file->saveIfNeeded();
        }

        auto reopened = settings::open();
        EXPECT_TRUE (expectedFile().existsAsFile()) << value;
        EXPECT_FALSE (expectedFile().getSiblingFile ("settings.damaged.xml").exists()) << value;
        EXPECT_EQ (reopened->getValue (settings::skinKey), juce::String (settings::studioSkin)) << value;
        // Spaces are ignored because XML held in a value is written out again as an element, which
        // may change its spacing.
        EXPECT_EQ (reopened->getValue ("other").removeCharacters (" "), before.removeCharacters (" ")) << value;
    }
}

TEST_F (UserSettings, aDifferentSkinValueIsKeptAsItIs)
{
    expectedFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (expectedFile().replaceWithText ("<PROPERTIES><VALUE name=\"skin\" val=\"Dark\"/></PROPERTIES>"));

    // "Dark" differs from the known value only in case. The fallback is for a missing key, not an
    // unfamiliar value.
    EXPECT_EQ (settings::open()->getValue (settings::skinKey, settings::instrumentSkin), juce::String ("Dark"));
    EXPECT_TRUE (expectedFile().existsAsFile());
}

TEST (UserSettingsInstance, isOneObjectForTheWholeProcess)
{
    // Only looked at, never written: outside a sandbox this is the real settings file.
    auto& first = corvane::userSettings();
    // Compares addresses, so two equal copies would fail.
    EXPECT_EQ (&first, &corvane::userSettings());
    EXPECT_EQ (first.getFile(), settings::location());
}
