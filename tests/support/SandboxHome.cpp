/*
 * Gives a test its own documents, settings and trash by changing state outside the object, and
 * undoes that in the destructor. On Linux the constructor points HOME at a scratch folder and
 * clears XDG_DATA_HOME, which affects the whole process. On Windows it renames the existing
 * folders and notes what the trash holds, so that isInTrash() can compare later. The folder
 * getters serve both the tests and the set-up and clean-up code.
 */
#include "SandboxHome.h"

#include <cstdlib>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace testing_support
{
    namespace
    {
        // Keeps an unset variable apart from an empty one, so restore() can unset it again. The
        // copy matters: a later setenv may invalidate getenv's pointer.
        std::optional<std::string> read (const char* name)
        {
            if (auto* value = std::getenv (name))
                return std::string (value);

            return std::nullopt;
        }

       #if JUCE_WINDOWS
        // Wine puts the recycle bin into the Unix desktop's trash, which its ntdll can tell us about.
        bool runsUnderWine()
        {
            // Only Wine's ntdll exports this function, so the lookup gives null on Windows itself.
            juce::DynamicLibrary ntdll ("ntdll.dll");
            return ntdll.getFunction ("wine_get_version") != nullptr;
        }

        // HOME and XDG_DATA_HOME stay on the Unix side of Wine: read them from the process's Unix environment.
        juce::String unixVariable (const juce::String& name)
        {
            juce::FileInputStream in (juce::File ("Z:/proc/self/environ"));
            juce::MemoryBlock data;
            char chunk[4096];

            // Read in chunks until nothing more comes, since files under /proc report no useful
            // size.
            for (int n; in.openedOk() && (n = in.read (chunk, (int) sizeof (chunk))) > 0;)
                data.append (chunk, (size_t) n);

            data.append ("", 1); // entries end with NUL; make sure the last one does

            // Each step skips one entry and its NUL: "HOME=/root" has 10 characters, so the next
            // entry starts 11 bytes on. Matching on the name plus "=" keeps HOME from finding a
            // longer name that begins the same way.
            for (auto* entry = (const char*) data.getData(); entry < (const char*) data.getData() + data.getSize(); entry += std::strlen (entry) + 1)
                if (const auto text = juce::String::fromUTF8 (entry); text.startsWith (name + "="))
                    return text.fromFirstOccurrenceOf ("=", false, false);

            return {};
        }

        juce::File wineHostTrashFiles()
        {
            // An unset or relative XDG_DATA_HOME falls back to the default below HOME: /home/user
            // gives Z:/home/user/.local/share/Trash/files.
            const auto dataHome = unixVariable ("XDG_DATA_HOME");
            const auto base = dataHome.startsWithChar ('/') ? dataHome : unixVariable ("HOME") + "/.local/share";
            return juce::File ("Z:" + base + "/Trash/files");
        }

        int recycleBinItems()
        {
            // The structure size must be set before the call. A null path asks for the bins of all
            // drives together, and -1 reports a failed query.
            SHQUERYRBINFO info {};
            info.cbSize = sizeof (info);
            return SUCCEEDED (SHQueryRecycleBinW (nullptr, &info)) ? (int) info.i64NumItems : -1;
        }
       #else
        void restore (const char* name, const std::optional<std::string>& value)
        {
            if (value.has_value())
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }
       #endif
    }

    // The initialisers save both variables before the body changes them.
    SandboxHome::SandboxHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("vornel-home-" + juce::Uuid().toString())),
          savedHome (read ("HOME")),
          savedDataHome (read ("XDG_DATA_HOME"))
    {
        folder.createDirectory();

       #if JUCE_WINDOWS
        for (const auto& maker : { documents().getChildFile ("Ostrelle"), settingsFolder() })
        {
            if (! maker.exists())
                continue;

            // A sibling name keeps the folder under the same parent, so setting it aside is a
            // plain rename.
            const auto aside = maker.getSiblingFile ("Ostrelle.test-" + juce::Uuid().toString());

            if (! maker.moveFileTo (aside))
            {
                ADD_FAILURE() << "cannot set aside " << maker.getFullPathName();
                std::abort(); // never run a test over the user's own presets
            }

            // Noted only after the move succeeded, so the destructor puts back just what was
            // really moved.
            setAside.emplace_back (maker, aside);
        }

        if (runsUnderWine())
            wineHostTrashFiles().findChildFiles (trashBefore, juce::File::findFilesAndDirectories, false);
        else
            recycledBefore = recycleBinItems();
       #else
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DATA_HOME");
       #endif
    }

    SandboxHome::~SandboxHome()
    {
       #if JUCE_WINDOWS
        // The test's own folders go first, because the originals return to the same paths.
        documents().getChildFile ("Ostrelle").deleteRecursively();
        settingsFolder().deleteRecursively();

        for (const auto& [maker, aside] : setAside)
            aside.moveFileTo (maker);
       #else
        // HOME is put back before the folder it pointed to is deleted.
        restore ("HOME", savedHome);
        restore ("XDG_DATA_HOME", savedDataHome);
       #endif
        folder.deleteRecursively();
    }

    juce::File SandboxHome::documents() const
    {
       #if JUCE_WINDOWS
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
       #else
        return folder.getChildFile ("Documents");
       #endif
    }

    juce::File SandboxHome::settingsFolder() const
    {
       #if JUCE_WINDOWS
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Ostrelle");
       #else
        return folder.getChildFile (".config/Ostrelle");
       #endif
    }

    // On Windows itself the name plays no part: a bin that held 3 items at construction and holds
    // 4 now answers true.
    bool SandboxHome::isInTrash (const juce::String& fileName) const
    {
       #if JUCE_WINDOWS
        if (! runsUnderWine())
            return recycleBinItems() > recycledBefore;

        // Wine keeps the name, adding a suffix when the trash already holds one of that name.
        juce::Array<juce::File> now;
        wineHostTrashFiles().findChildFiles (now, juce::File::findFiles, false);

        // Entries that were there at construction do not count. The rest are compared by the start
        // of the name: "Warm.xml" is looked up as "Warm", so "Warm 2.xml" matches too.
        for (const auto& f : now)
            if (! trashBefore.contains (f) && f.getFileName().startsWith (juce::File (fileName).getFileNameWithoutExtension()))
                return true;

        return false;
       #else
        // With XDG_DATA_HOME cleared, the trash lies in its default place below the scratch home.
        // A trashed folder does not count, only a file.
        return folder.getChildFile (".local/share/Trash/files/" + fileName).existsAsFile();
       #endif
    }
}
