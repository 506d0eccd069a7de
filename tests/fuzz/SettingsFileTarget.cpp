// The user settings file every instance reads at start.
#include "FuzzTarget.h"

#include "corvane/settings/UserSettings.h"

namespace fuzz
{
    namespace
    {
        // Looks only beside the settings file, not in subfolders, for names containing ".damaged".
        juce::Array<juce::File> setAside()
        {
            return corvane::settings::location().getParentDirectory()
                .findChildFiles (juce::File::findFiles, false, "*.damaged*");
        }

        // Deletes the whole settings folder, so set-aside copies go too. One left over would break
        // the next input's count of exactly one, or of none.
        void clear()
        {
            corvane::settings::location().getParentDirectory().deleteRecursively();
        }

        // The seeds are the bytes the settings code itself saves, one file per skin, so mutation
        // starts from well-formed input.
        std::vector<Input> seeds()
        {
            std::vector<Input> all;

            for (auto* skin : { corvane::settings::studioSkin, corvane::settings::instrumentSkin })
            {
                auto settings = corvane::settings::open();
                settings->setValue (corvane::settings::skinKey, skin);
                expect (settings->save(), "the settings save");
                all.push_back (contentsOf (corvane::settings::location()));
            }

            clear();
            return all;
        }

        // The input must be on disk before open() reads it. Then either the file has gone from its
        // place and must have one exact copy aside, or it stayed and must survive a save and
        // reload.
        void run (const Input& input)
        {
            const auto location = corvane::settings::location();
            writeFile (location, input);

            {
                auto settings = corvane::settings::open();

                if (! location.existsAsFile())
                {
                    const auto kept = setAside();
                    expect (kept.size() == 1 && sameBytes (contentsOf (kept.getFirst()), input), "a damaged settings file is kept aside as it was");
                    expect (settings->getAllProperties().size() == 0, "settings start empty beside a damaged file");
                    clear();
                    return;
                }

                // What the product reads it also writes, as when the skin is switched.
                settings->setValue (corvane::settings::skinKey, corvane::settings::instrumentSkin);
                // Taken after the skin is set, so the comparison covers the new value as well as
                // those read from the input.
                const auto values = settings->getAllProperties();
                expect (settings->save(), "read settings save");

                // Opened after the save, to compare what reached the disk with the values held in
                // memory.
                auto reopened = corvane::settings::open();
                expect (location.existsAsFile() && setAside().isEmpty(), "the settings we write are not set aside");
                expect (reopened->getAllProperties() == values, "settings save and load back the same");
            }

            clear();
        }

        const Registration registration ({ "settings-file", seeds, run });
    }
}
