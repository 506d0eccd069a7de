// A user preset file in the presets folder, and the user's Default file.
#include "FuzzTarget.h"

#include "corvane/state/SafeXml.h"
#include "corvane/state/Snapshot.h"

namespace fuzz
{
    namespace
    {
        // The input's file and the copy saved from it have different names, so saving the copy
        // leaves the input's file in place.
        constexpr const char* fuzzedName = "Fuzzed";
        constexpr const char* copyName = "Fuzzed Copy";

        // Gives the position of a user preset, or -1 when there is none; a factory preset of the
        // same name is passed over. Positions can shift when a preset is saved, so callers look
        // them up again afterwards.
        int indexOf (const corvane::PresetManager& presets, const juce::String& name)
        {
            const auto& entries = presets.getEntries();

            for (int i = 0; i < (int) entries.size(); ++i)
                if (! entries[(size_t) i].isFactory && entries[(size_t) i].name == name)
                    return i;

            return -1;
        }

        // Plain values of the parameters that snapshotParameters() picks, in its order, so two
        // results can be compared item by item. The callers compare them exactly, with no
        // tolerance.
        std::vector<float> soundValues()
        {
            std::vector<float> values;

            for (auto* p : corvane::snapshotParameters (processor().getParameterTree()))
                values.push_back (p->convertFrom0to1 (p->getValue()));

            return values;
        }

        // Every factory preset as the store writes it to one of the user's files.
        std::vector<Input> factoryPresetsSavedBy (const std::function<juce::File (const corvane::PresetEntry&)>& save)
        {
            auto& presets = processor().getPresetManager();
            std::vector<Input> all;
            // Counted before the loop, since the saves inside it can add user presets to the list.
            const auto factoryCount = (int) presets.getEntries().size();

            for (int i = 0; i < factoryCount; ++i)
            {
                presets.loadPreset (i);
                // The bytes are read at once, because the next round replaces the file that save()
                // points to.
                all.push_back (contentsOf (save (presets.getEntries()[(size_t) i])));
            }

            restoreBaseline();
            return all;
        }

        std::vector<Input> presetSeeds()
        {
            return factoryPresetsSavedBy ([] (const corvane::PresetEntry& entry)
            {
                auto& presets = processor().getPresetManager();
                // Each round saves under the same name, so the file from the round before is
                // cleared first.
                presets.presetsFolder().deleteRecursively();
                expect (presets.savePreset (copyName, entry.description), "a factory preset saves as a user preset");
                return presets.presetsFolder().getChildFile (juce::String (copyName) + corvane::PresetManager::fileExtension);
            });
        }

        // Puts the input in the presets folder as a user's file and loads it through the preset
        // manager. XML that cannot be parsed has to leave the sound alone; anything that parses
        // has to survive a save under another name and a reload.
        void runPresetFile (const Input& input)
        {
            auto& presets = processor().getPresetManager();
            const auto file = presets.presetsFolder().getChildFile (juce::String (fuzzedName) + corvane::PresetManager::fileExtension);
            writeFile (file, input);
            // The file was written without the manager's knowledge, so only a new scan can list
            // it.
            presets.rescan();

            const auto index = indexOf (presets, fuzzedName);
            expect (index >= 0, "a preset file in the folder is listed");
            // The browser lists and searches what the scan read from the file.
            presets.buildRows ({});
            // Searching for the file's own description sends text from the input through the
            // search as well.
            presets.buildRows (presets.getEntries()[(size_t) index].description);

            const auto before = soundValues();
            // Parsed separately from the load, so that the test itself decides which of the two
            // promises below applies.
            const auto readable = corvane::xml::parseFile (file) != nullptr;
            presets.loadPreset (index);
            const auto loaded = soundValues();

            if (! readable)
            {
                expect (loaded == before, "a preset that cannot be read changes no sound");
            }
            else
            {
                expect (! presets.isEdited(), "a preset just loaded is not marked as edited");

                // A copy, since the save below changes the list that holds the entry.
                const auto description = presets.getEntries()[(size_t) index].description;
                expect (presets.savePreset (copyName, description), "a loaded preset saves under a new name");
                // Moves the sound away from the loaded one, so a reload that did nothing would not
                // pass unnoticed unless the preset sounds like Init.
                presets.loadInit();
                presets.loadPreset (indexOf (presets, copyName));
                expect (soundValues() == loaded, "a loaded preset saves and loads back the same sound");
                expect (presets.getEntries()[(size_t) indexOf (presets, copyName)].description == description,
                        "a preset's description saves and loads back the same");
                expect (presets.problemWithPresetFile (presets.getEntries()[(size_t) indexOf (presets, copyName)].file).isEmpty(),
                        "a preset we write is one of ours");
            }

            expectSaneParametersAndAudio (processor());
            restoreBaseline();
        }

        std::vector<Input> defaultSeeds()
        {
            return factoryPresetsSavedBy ([] (const corvane::PresetEntry&)
            {
                // The entry is not needed: factoryPresetsSavedBy() has just loaded it, and the
                // current sound is what gets saved.
                auto& presets = processor().getPresetManager();
                expect (presets.saveAsDefault(), "a factory preset saves as the Default");
                return presets.defaultFile();
            });
        }

        // Works like runPresetFile() but with another outcome for a file that cannot be parsed:
        // the sound falls back to Init, where a broken preset would have left it as it was.
        void runDefaultFile (const Input& input)
        {
            auto& presets = processor().getPresetManager();
            writeFile (presets.defaultFile(), input);

            const auto readable = corvane::xml::parseFile (presets.defaultFile()) != nullptr;
            presets.loadDefault();
            const auto loaded = soundValues();

            if (! readable)
            {
                // The loaded values were captured above, so the parameters can now be reset to
                // produce the values to compare them with.
                corvane::resetToDefaults (processor().getParameterTree());
                expect (soundValues() == loaded, "a Default that cannot be read loads as Init");
            }
            else
            {
                expect (! presets.isEdited(), "the Default just loaded is not marked as edited");
                expect (presets.saveAsDefault(), "a loaded Default saves");
                // As with presets, the sound is changed first so that the second load has
                // something to do.
                presets.loadInit();
                presets.loadDefault();
                expect (soundValues() == loaded, "a loaded Default saves and loads back the same sound");
            }

            expectSaneParametersAndAudio (processor());
            restoreBaseline();
        }

        // Two separate targets, each with its own seeds, because the two files promise different
        // things when they cannot be read.
        const Registration presetFile ({ "preset-file", presetSeeds, runPresetFile });
        const Registration defaultFile ({ "default-file", defaultSeeds, runDefaultFile });
    }
}
