/*
 * Moves files to the trash, through the system's own on most platforms and through a
 * freedesktop.org home trash on Linux and BSD. There each file needs a free name, an info record
 * holding its original path and then the move itself, in that order. If the record or the move
 * fails, the record is removed again.
 */
#include "Trash.h"

#include <cstring>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace corvane
{
    Trash& Trash::forThisPlatform()
    {
       #if JUCE_LINUX || JUCE_BSD
        static FreedesktopTrash trash;
       #else
        static SystemTrash trash;
       #endif
        return trash;
    }

    juce::File FreedesktopTrash::homeTrashFolder()
    {
        const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

        // A relative or unset value is ignored in favour of the folder under the user's home.
        if (juce::File::isAbsolutePath (dataHome))
            return juce::File (dataHome).getChildFile ("Trash");

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
    }

    juce::String FreedesktopTrash::encodePath (const juce::String& absolutePath)
    {
        juce::String encoded;

        for (auto* c = absolutePath.toRawUTF8(); *c != 0; ++c)
        {
            // Works on UTF-8 bytes, unsigned so that those above 127 do not turn negative: a space
            // becomes %20 and "é" becomes %C3%A9. Slashes stay as they are.
            const auto byte = (unsigned char) *c;

            const auto unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                                 || byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~';

            if (unreserved)
                encoded << (char) byte;
            else
                encoded << '%' << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
        }

        return encoded;
    }

    bool FreedesktopTrash::moveToTrash (const juce::File& file)
    {
        // A missing file counts as success, because nothing is left to remove.
        if (! file.exists())
            return true;

       #if JUCE_LINUX || JUCE_BSD
        const auto trash = homeTrashFolder();
        const auto filesFolder = trash.getChildFile ("files");
        const auto infoFolder = trash.getChildFile ("info");

        if (! filesFolder.createDirectory() || ! infoFolder.createDirectory())
            return false;

        const auto info = "[Trash Info]\nPath=" + encodePath (file.getFullPathName())
                        + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        for (int attempt = 1; attempt < 10000; ++attempt)
        {
            // The first try keeps the name; later ones put a number before the extension, so
            // "Lead.corvanepreset" is followed by "Lead.2.corvanepreset".
            const auto name = attempt == 1 ? file.getFileName()
                                           : file.getFileNameWithoutExtension() + "." + juce::String (attempt)
                                                 + file.getFileExtension();
            const auto target = filesFolder.getChildFile (name);
            const auto infoFile = infoFolder.getChildFile (name + ".trashinfo");

            if (target.exists())
                continue;

            // Creating the info file exclusively claims the name against other programs trashing at once.
            const auto fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

            if (fd < 0)
            {
                // Another program holds this name, so the next is tried. Any other error, such as
                // missing permission, would recur with each name and ends the attempt.
                if (errno == EEXIST)
                    continue;

                return false;
            }

            const auto* text = info.toRawUTF8();
            const auto length = (ssize_t) std::strlen (text);
            const auto written = ::write (fd, text, (size_t) length);
            const auto closed = ::close (fd);

            // A short write or a failed close also counts as failure, so the file is not moved
            // without a complete record of where it came from.
            if (written == length && closed == 0 && file.moveFileTo (target))
                return true;

            infoFile.deleteFile();
            return false;
        }

        return false;
       #else
        return file.moveToTrash();
       #endif
    }
}
