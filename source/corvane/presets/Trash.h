#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
    // Where deleted presets go, so that the desktop can restore them. Nothing is ever deleted outright.
    class Trash
    {
    public:
        virtual ~Trash() = default;

        // True when the file is in the trash, or did not exist.
        virtual bool moveToTrash (const juce::File& file) = 0;

        static Trash& forThisPlatform();
    };

    // The freedesktop.org home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash): the file goes to
    // files/, and info/<name>.trashinfo records where it came from. JUCE's own call on Linux gives up when
    // the folder does not exist yet and writes no info file.
    class FreedesktopTrash final : public Trash
    {
    public:
        bool moveToTrash (const juce::File& file) override;

        static juce::File homeTrashFolder();
        static juce::String encodePath (const juce::String& absolutePath);
    };

    // The platform's recycle bin through JUCE (Windows, macOS).
    class SystemTrash final : public Trash
    {
    public:
        bool moveToTrash (const juce::File& file) override { return file.moveToTrash(); }
    };
}
