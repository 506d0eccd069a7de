#include "UserSettings.h"

#include "corvane/state/SafeText.h"
#include "corvane/state/SafeXml.h"
#include "corvane/state/StateTree.h"

namespace corvane
{
    namespace settings
    {
        juce::PropertiesFile::Options options()
        {
            juce::PropertiesFile::Options o;
            // With the suffix below this gives settings.xml, the name location spells out for
            // Linux and BSD, so change the two together.
            o.applicationName = "settings";
            o.filenameSuffix = ".xml";
            o.folderName = makerName();
            o.osxLibrarySubFolder = "Application Support";
            o.storageFormat = juce::PropertiesFile::storeAsXML;
            o.commonToAllUsers = false;
            o.ignoreCaseOfKeyNames = false;
            o.millisecondsBeforeSaving = 3000;
            o.processLock = nullptr;
            return o;
        }

        juce::File location()
        {
           #if JUCE_LINUX || JUCE_BSD
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile (makerName())
                .getChildFile ("settings.xml");
           #else
            return options().getDefaultFile();
           #endif
        }

        namespace
        {
            bool isUtf16 (const juce::File& file)
            {
                juce::FileInputStream in (file);
                char head[2] {};
                return in.openedOk() && in.read (head, 2) == 2 && text::hasUtf16ByteOrderMark (head, 2);
            }

            // JUCE's properties file reads the file again itself, as raw bytes, so it gets only what passes here:
            // text by our one rule, which JUCE then reads the same way.
            bool isReadable (const juce::File& file)
            {
                const auto text = xml::readFileText (file);

                if (! text.has_value())
                    return false;

                // JUCE takes UTF-16 a unit at a time: a character beyond the first 65536 would come back as
                // two halves, written out as references that no reader accepts.
                if (isUtf16 (file))
                    for (const auto c : *text)
                        if (c > 0xffff)
                            return false;

                const auto xml = xml::parse (*text);

                // JUCE's reader matches "PROPERTIES" and "VALUE" ignoring case but asserts when only the case differs.
                const auto matchesExactlyOrNotAtAll = [] (const juce::String& tag, const char* name)
                {
                    return tag == name || ! tag.equalsIgnoreCase (name);
                };

                if (xml == nullptr || ! matchesExactlyOrNotAtAll (xml->getTagName(), "PROPERTIES"))
                    return false;

                for (auto* child : xml->getChildIterator())
                {
                    if (child->isTextElement())
                        continue;

                    if (! matchesExactlyOrNotAtAll (child->getTagName(), "VALUE"))
                        return false;

                    // Saving, JUCE parses every value that starts as XML does, unscreened, and keeps it as an
                    // element, which reads back in JUCE's own layout: such a value must pass the screen (one
                    // holding escaped, broken XML would trip its assertions) and be in that layout already,
                    // or it would not come back as it was read (" <a/>" comes back as "<a/>").
                    if (const auto value = child->getStringAttribute ("val"); value.trimStart().startsWithChar ('<'))
                    {
                        const auto element = xml::parse (value);

                        if (element == nullptr
                            || element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) != value)
                            return false;
                    }
                }

                return true;
            }
        }

        std::unique_ptr<juce::PropertiesFile> open()
        {
            auto file = location();

            // JUCE asserts on some damaged files; keep such a file for the user and start afresh.
            if (file.existsAsFile() && ! isReadable (file))
            {
                // A name already taken gets a number, so an earlier damaged copy is not
                // overwritten.
                const auto damaged = file.getSiblingFile (file.getFileNameWithoutExtension() + ".damaged.xml")
                                         .getNonexistentSibling (false);

                if (! file.moveFileTo (damaged))
                    file = juce::File(); // nothing is read, nothing saved over it
            }

            return std::make_unique<juce::PropertiesFile> (file, options());
        }
    }

    juce::PropertiesFile& userSettings()
    {
        // The first caller opens the file; callers arriving meanwhile on other threads wait for
        // it.
        static const std::unique_ptr<juce::PropertiesFile> instance = settings::open();
        return *instance;
    }
}
