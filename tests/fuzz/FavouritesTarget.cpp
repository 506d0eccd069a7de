// The favourites file, and the preset names its lines hold.
#include "FuzzTarget.h"

namespace fuzz
{
    namespace
    {
        constexpr const char* userPrefix = "U:";
        // Each name tried costs saves, a rename and folder deletions, so one input tries at most
        // this many.
        constexpr int namesTried = 3;

        std::vector<Input> seeds()
        {
            auto& presets = processor().getPresetManager();
            presets.savePreset (juce::String::fromUTF8 ("Vocal Bus \xe2\x80\x94 wider"));
            presets.savePreset (juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e"));
            const auto count = (int) presets.getEntries().size();

            // With five entries, 0, 2 and 4 become favourites while 1 and 3 stay out.
            for (int i = 0; i < count; i += 2)
                presets.setFavourite (i, true);

            std::vector<Input> all { contentsOf (presets.favouritesFile()) };
            restoreBaseline();
            return all;
        }

        // Saved under the name and renamed to it, a preset stays in the presets folder under its legal name.
        void expectPresetsCanBeNamed (const juce::String& name)
        {
            auto& presets = processor().getPresetManager();
            const auto legal = corvane::PresetManager::legalName (name);
            const auto folder = presets.presetsFolder();

            // With no legal name there is no file to look for, so the refusal is the whole promise
            // and the rename part is skipped.
            if (legal.isEmpty())
            {
                expect (! presets.savePreset (name), "a name with nothing legal in it is refused");
                return;
            }

            // The entries are fetched on each call because saving and renaming change the list.
            // The parent folder is compared as well as the name, so a name such as "../x" that led
            // the file elsewhere would fail here.
            auto isListedInFolder = [&]
            {
                const auto& entries = presets.getEntries();
                return std::any_of (entries.begin(), entries.end(), [&] (const corvane::PresetEntry& e)
                {
                    return ! e.isFactory && e.name == legal && e.file.getParentDirectory() == folder && e.file.existsAsFile();
                });
            };

            expect (presets.savePreset (name), "a preset saves under any name with something legal in it");
            expect (isListedInFolder(), "a saved preset is listed from the presets folder under its legal name");
            // The file just saved would otherwise already hold the name that the rename below asks
            // for.
            folder.deleteRecursively();

            constexpr const char* sourceName = "Rename Source";

            if (legal == sourceName)
                return;

            expect (presets.savePreset (sourceName), "a preset saves");
            const auto& entries = presets.getEntries();
            // Favouriting and renaming take a position in the list, so it is looked up after the
            // save that added the preset.
            const auto source = (int) std::distance (entries.begin(), std::find_if (entries.begin(), entries.end(),
                                                                                   [] (const corvane::PresetEntry& e) { return e.name == sourceName; }));
            presets.setFavourite (source, true);
            expect (presets.renamePreset (source, name), "a preset renames to any name with something legal in it");
            expect (isListedInFolder(), "a renamed preset stays in the presets folder under its legal name");
            // The favourite is matched by name: "U:Rename Source" has to have become "U:" and the
            // legal name.
            expect (presets.getFavourites().contains (userPrefix + legal), "a renamed favourite stays a favourite");
            folder.deleteRecursively();
        }

        void run (const Input& input)
        {
            auto& presets = processor().getPresetManager();
            writeFile (presets.favouritesFile(), input);
            presets.loadFavourites();
            // A copy, because the reload and the presets named below work on the manager's own
            // list.
            const auto loaded = presets.getFavourites();

            presets.saveFavourites();
            presets.loadFavourites();
            expect (presets.getFavourites() == loaded, "favourites save and load back the same");
            presets.buildRows ({});

            int tried = 0;

            // The counter moves only for user lines, so other lines use up none of the tries.
            // "U:Bass" is tried as "Bass".
            for (const auto& line : loaded)
                if (line.startsWith (userPrefix) && tried++ < namesTried)
                    expectPresetsCanBeNamed (line.substring (2));

            restoreBaseline();
        }

        const Registration registration ({ "favourites", seeds, run });
    }
}
