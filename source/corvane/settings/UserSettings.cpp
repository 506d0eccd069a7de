/*
 * Opens one XML properties file and hands the same object to each caller in the process. The first
 * call to userSettings runs open, which finds the file through location, screens it with
 * isReadable and moves a rejected one aside before JUCE's reader sees it. The options set how the
 * file is saved and, outside Linux and BSD, where it lives.
 */
#include "UserSettings.h"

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
            // JUCE's reader matches "PROPERTIES" and "VALUE" ignoring case but asserts when only the case differs.
            bool isReadable (const juce::File& file)
            {
                auto matchesExactlyOrNotAtAll = [] (const juce::String& tag, const char* name)
                {
                    // Against "PROPERTIES", the tags "PROPERTIES" and "Other" pass and
                    // "properties" fails: only a difference in case alone is refused.
                    return tag == name || ! tag.equalsIgnoreCase (name);
                };

                const auto xml = xml::parseFile (file);

                if (xml == nullptr || ! matchesExactlyOrNotAtAll (xml->getTagName(), "PROPERTIES"))
                    return false;

                for (auto* child : xml->getChildIterator())
                    if (! child->isTextElement() && ! matchesExactlyOrNotAtAll (child->getTagName(), "VALUE"))
                        return false;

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
