#pragma once

#include "FactoryPreset.h"
#include "Trash.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace corvane
{
    // One element of the preset list: factory presets first, then the user's files.
    struct PresetEntry
    {
        juce::String name;
        juce::String category; // "User" for user files
        bool isFactory = false;
        int factoryIndex = -1;
        juce::File file; // user files only
        juce::String description;
    };

    // One line of the browser: a heading or status line, or an entry.
    struct BrowserRow
    {
        bool isHeader = false;
        juce::String text;
        int entryIndex = -1;

        bool operator== (const BrowserRow&) const = default;
    };

    // Factory presets, user preset files, favourites, the user's Default and Init. Message thread only;
    // listeners are told asynchronously.
    class PresetManager : public juce::ChangeBroadcaster
    {
    public:
        static constexpr const char* fileExtension = ".corvanepreset";

        PresetManager (juce::AudioProcessorValueTreeState& parameters,
                       juce::UndoManager* undoManager,
                       const juce::String& pluginName,
                       std::vector<FactoryPreset> factoryPresets,
                       Trash& trash = Trash::forThisPlatform());
        ~PresetManager() override = default;

        //== Store ===================================================================================
        juce::File rootFolder() const;
        juce::File presetsFolder() const;
        juce::File defaultFile() const;
        juce::File favouritesFile() const;

        void rescan();
        void loadFavourites();
        void saveFavourites();

        bool hasUserDefault() const;
        bool saveAsDefault();
        bool resetDefault();
        bool savePreset (const juce::String& name, const juce::String& description = {});

        // Trimmed, without the characters file systems refuse or that would break the favourites file;
        // empty when nothing is left.
        static juce::String legalName (const juce::String& name);

        // The file of a user preset with that legal name: always directly inside the folder, whatever the
        // name starts with.
        static juce::File userPresetFile (const juce::File& folder, const juce::String& legalName);

        // Why a user preset or Default file is not one of this product's presets (missing, empty, not
        // readable XML, written by another product); empty when it is. Loading such a file changes nothing,
        // so a caller that must not carry on silently (a batch render) asks first.
        juce::String problemWithPresetFile (const juce::File& file) const;

        //== Operations ==============================================================================
        void loadPreset (int index);
        void loadDefault();
        void loadInit();
        void revert();
        void step (int delta);

        bool deletePreset (int index);
        bool renamePreset (int index, const juce::String& name);

        void setFavourite (int index, bool on);
        bool isFavourite (int index) const;
        juce::String favouriteKey (int index) const;

        bool isEdited();
        juce::String currentPresetName() const;
        int getCurrentIndex() const noexcept { return currentIndex; }

        std::vector<int> search (const juce::String& query) const;
        std::vector<BrowserRow> buildRows (const juce::String& query) const;

        const std::vector<PresetEntry>& getEntries() const noexcept { return entries; }
        const juce::StringArray& getFavourites() const noexcept { return favourites; }
        static juce::String categoryOf (const PresetEntry& entry);

    private:
        bool isValidIndex (int index) const noexcept;
        bool writePresetFile (const juce::File& file, const juce::String& description);
        void setPresetName (const juce::String& name);
        void captureReference (const juce::String& name);
        bool readReference (const juce::File& file);

        juce::AudioProcessorValueTreeState& parameters;
        juce::UndoManager* const undoManager;
        const juce::String pluginName;
        const std::vector<FactoryPreset> factoryPresets;
        Trash& trash;

        // What a scan read from each user file, kept while the file's size and time stay the same, so that
        // reopening the browser over thousands of presets does not parse every file again.
        struct ScannedFile
        {
            juce::Time modified;
            juce::int64 size = 0;
            juce::String description;
        };

        struct PathHash
        {
            size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
        };

        using ScannedFiles = std::unordered_map<juce::String, ScannedFile, PathHash>;
        ScannedFiles scannedFiles;

        std::vector<PresetEntry> entries;
        int currentIndex = -1;
        juce::StringArray favourites;

        juce::String referenceName;
        bool referenceValid = false;
        std::map<juce::String, juce::var> referenceValues; // as stored: read as a load reads them

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
    };
}
