#pragma once

#include <juce_core/juce_core.h>

// Windows has no folder permission that stops a writer, so the read-only tests exist on Linux only.
#if ! JUCE_WINDOWS

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support
{
    // Makes a folder refuse new, removed and renamed entries for the object's lifetime. Permission bits do
    // not stop root, so where the file system allows it the folder is also marked immutable.
    class ReadOnlyFolder
    {
    public:
        explicit ReadOnlyFolder (juce::File f) : folder (std::move (f))
        {
            const auto path = folder.getFullPathName();
            ::chmod (path.toRawUTF8(), 0555);

            if (! refusesWrites())
                immutable = setImmutable (true);
        }

        ~ReadOnlyFolder()
        {
            if (immutable)
                setImmutable (false);

            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        }

        // False when neither way works here (then the test cannot show a refusal).
        bool isEffective() const { return refusesWrites(); }

    private:
        bool refusesWrites() const
        {
            const auto probe = folder.getChildFile (".probe-" + juce::Uuid().toString());

            if (! probe.create().wasOk())
                return true;

            probe.deleteFile();
            return false;
        }

        bool setImmutable (bool on) const
        {
            const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

            if (fd < 0)
                return false;

            int flags = 0;
            auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;

            if (ok)
            {
                flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
                ok = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
            }

            ::close (fd);
            return ok;
        }

        juce::File folder;
        bool immutable = false;

        JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
    };
}

#endif
