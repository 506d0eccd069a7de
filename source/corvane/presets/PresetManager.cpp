/*
 * Keeps one plug-in's preset list, merged from a compiled-in table and a folder of user files, and
 * moves sounds between that list and the parameters. rescan rebuilds the entries, and an index is
 * just a position in them, so an index held across a rescan may point at another preset. The
 * current preset is identified by a name stored in the parameter state; currentIndex is derived
 * from it or set on loading. Saving, renaming and deleting change the disk first and then rescan.
 * The edited marker compares the parameters with reference values that are read on demand and
 * dropped when the files may have changed.
 */
#include "PresetManager.h"

#include "AtomicFile.h"
#include "corvane/state/GestureUndo.h"
#include "corvane/state/SafeText.h"
#include "corvane/state/SafeXml.h"
#include "corvane/state/Snapshot.h"
#include "corvane/state/StateTree.h"

#include <algorithm>

namespace corvane
{
    namespace
    {
        constexpr const char* initName = "Init";
        constexpr const char* defaultName = "Default";
        constexpr const char* userCategory = "User";

        // Gives an invalid tree when the file cannot be parsed. Callers that apply values test for
        // that; rescan just reads the description, which is then empty.
        juce::ValueTree readPresetTree (const juce::File& file)
        {
            if (auto xml = xml::parseFile (file))
                return xml::toTree (*xml);

            return {};
        }

        // Resets to Init, then overlays the user's Default when its file can be read.
        void applyDefault (juce::AudioProcessorValueTreeState& parameters, const juce::File& defaultFile)
        {
            resetToDefaults (parameters);

            if (const auto tree = readPresetTree (defaultFile); tree.isValid())
                applySnapshot (parameters, tree);
        }
    }

    PresetManager::PresetManager (juce::AudioProcessorValueTreeState& p,
                                  juce::UndoManager* um,
                                  const juce::String& name,
                                  std::vector<FactoryPreset> presets,
                                  Trash& trashToUse)
        : parameters (p),
          undoManager (um),
          pluginName (name),
          factoryPresets (std::move (presets)),
          trash (trashToUse)
    {
        rescan();
        loadFavourites();

        if (hasUserDefault())
        {
            applyDefault (parameters, defaultFile());

            // Drops whatever applying the Default may have recorded, so the first undo cannot take
            // a new instance back to the sound before it.
            if (undoManager != nullptr)
                undoManager->clearUndoHistory();
        }
    }

    //== Store =======================================================================================

    juce::File PresetManager::rootFolder() const
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile (makerName())
            .getChildFile (pluginName);
    }

    // The Default and the favourites lie one level above this folder, and the scan does not
    // recurse, so neither can turn up as a preset.
    juce::File PresetManager::presetsFolder() const { return rootFolder().getChildFile ("Presets"); }
    juce::File PresetManager::defaultFile() const { return rootFolder().getChildFile (defaultName + juce::String (fileExtension)); }
    juce::File PresetManager::favouritesFile() const { return rootFolder().getChildFile ("Favourites.txt"); }

    void PresetManager::rescan()
    {
        entries.clear();
        // The files may have changed on disk, so the next isEdited reads its reference values
        // again.
        referenceValid = false;

        for (size_t i = 0; i < factoryPresets.size(); ++i)
        {
            const auto& preset = factoryPresets[i];
            // The position in the factory table is kept with the entry, because the values
            // themselves stay in factoryPresets and are looked up on loading.
            entries.push_back ({ preset.name, preset.category, true, (int) i, {}, preset.description });
        }

        if (const auto folder = presetsFolder(); folder.isDirectory())
        {
            // Sorted by name ignoring case, then exactly; the keys are made once, not in every comparison.
            struct Found
            {
                juce::String lowerName, name;
                juce::DirectoryEntry entry;
            };

            std::vector<Found> files;

            for (const auto& file : juce::RangedDirectoryIterator (folder, false, "*" + juce::String (fileExtension), juce::File::findFiles))
            {
                const auto name = file.getFile().getFileName();
                files.push_back ({ name.toLowerCase(), name, file });
            }

            std::sort (files.begin(), files.end(), [] (const Found& a, const Found& b)
            {
                // The exact comparison settles names that differ only in case: "Bass" comes before
                // "bass" whatever order the file system lists them in.
                const auto order = a.lowerName.compare (b.lowerName);
                return order != 0 ? order < 0 : a.name < b.name;
            });

            // Takes over only the records of files found in this pass. Swapping it in at the end
            // forgets deleted and renamed files, so the cache cannot grow beyond the folder's
            // content.
            ScannedFiles scanned;
            scanned.reserve (files.size());

            for (const auto& [lowerName, fileName, found] : files)
            {
                const auto file = found.getFile();
                const auto path = file.getFullPathName();
                auto known = scannedFiles.find (path);

                // A file is parsed only when its path is new or its time or size differs from the
                // record. Parsing serves the description alone, so an unreadable file is still
                // listed, with an empty one.
                if (known == scannedFiles.end() || known->second.modified != found.getModificationTime()
                    || known->second.size != found.getFileSize())
                {
                    const auto tree = readPresetTree (file);
                    known = scannedFiles.insert_or_assign (path, ScannedFile { found.getModificationTime(), found.getFileSize(),
                                                                               tree["description"].toString() }).first;
                }

                scanned.insert (*known);
                entries.push_back ({ file.getFileNameWithoutExtension(), userCategory, false, -1, file, known->second.description });
            }

            scannedFiles = std::move (scanned);
        }
        else
        {
            scannedFiles.clear();
        }

        currentIndex = -1;
        const auto name = currentPresetName();

        // Walks from the end, where the user's presets are, so a user preset that shares its name
        // with a factory one becomes current. No match leaves -1, which step treats as having no
        // position.
        for (int i = (int) entries.size(); --i >= 0;)
        {
            if (entries[(size_t) i].name == name)
            {
                currentIndex = i;
                break;
            }
        }

        // JUCE delivers change messages later on the message thread, so listeners run after the
        // list is complete.
        sendChangeMessage();
    }

    // Each line is one key as favouriteKey builds it. Keys are not checked against the entries, so
    // the mark of a preset whose file is absent for now survives.
    void PresetManager::loadFavourites()
    {
        // Unreadable text is no favourites: the file stays as it is until the user marks one.
        juce::StringArray lines;
        lines.addLines (xml::readFileText (favouritesFile()).value_or (juce::String()));

        favourites.clear();

        // Only keys: anything else (a stray byte-order mark, a note) would not come back as it was read.
        for (const auto& line : lines)
            if (line.startsWith ("F:") || line.startsWith ("U:"))
                favourites.add (line);
    }

    void PresetManager::saveFavourites()
    {
        const auto file = favouritesFile();

        // Without the folder the change stays in memory and is not stored; the caller is not told.
        if (! file.getParentDirectory().createDirectory())
            return;

        const auto text = favourites.joinIntoString ("\n") + "\n";
        // The two false arguments choose UTF-8 without a byte-order mark. A mark would stand
        // before the first key, and loadFavourites would then drop that line.
        replaceAtomically (file, [&text] (juce::OutputStream& out) { out.writeText (text, false, false, "\r\n"); });
    }

    bool PresetManager::hasUserDefault() const
    {
        return defaultFile().existsAsFile();
    }

    // Does not create the folder; callers do so first. The preset's name is not written either: it
    // is the file name, which is why a rename needs no more than a move.
    bool PresetManager::writePresetFile (const juce::File& file, const juce::String& description)
    {
        auto tree = buildSnapshot (parameters);
        auto xml = tree.createXml();

        // Attributes in file order, ahead of the "PARAM" children.
        xml->setAttribute ("plugin", pluginName);
        // The "plugin" attribute set just before is what problemWithPresetFile checks to tell this
        // product's presets from another's.
        xml->setAttribute ("formatVersion", 1);

        // Leaving the attribute out loses nothing, as a missing one reads back as empty text.
        if (description.isNotEmpty())
            xml->setAttribute ("description", description);

        xml->setAttribute (stateIds::savedBy, productVersion());

        return replaceAtomically (file, [&xml] (juce::OutputStream& out) { xml->writeTo (out, {}); });
    }

    // Returns the reason as a sentence fragment, or empty text when there is none. Existence is
    // tested before size because JUCE gives size 0 for a missing file, which would then be
    // reported as empty.
    juce::String PresetManager::problemWithPresetFile (const juce::File& file) const
    {
        if (! file.existsAsFile())
            return "the file does not exist";

        if (file.getSize() == 0)
            return "the file is empty";

        const auto xml = xml::parseFile (file);

        if (xml == nullptr)
            return "the file is not a readable preset (damaged, truncated or not XML)";

        if (const auto plugin = xml->getStringAttribute ("plugin"); plugin != pluginName)
            return plugin.isEmpty() ? juce::String ("the file is not a preset of this plug-in")
                                    : "the preset was written by another product (\"" + plugin + "\")";

        return {};
    }

    bool PresetManager::saveAsDefault()
    {
        if (! defaultFile().getParentDirectory().createDirectory() || ! writePresetFile (defaultFile(), {}))
            return false;

        // If the current name is Default, its edited marker must now be measured against the new
        // file.
        referenceValid = false;
        return true;
    }

    bool PresetManager::resetDefault()
    {
        // Dropped even if the move fails, which costs one extra read. Once the file is gone, the
        // name Default is compared with Init.
        referenceValid = false;
        return trash.moveToTrash (defaultFile());
    }

    // Returns false for a name with no legal characters, a folder that cannot be made, an old file
    // that cannot go to the trash, or a failed write. The current name changes only after the
    // write has succeeded.
    bool PresetManager::savePreset (const juce::String& name, const juce::String& description)
    {
        const auto legal = legalName (name);

        if (legal.isEmpty() || ! presetsFolder().createDirectory())
            return false;

        const auto file = userPresetFile (presetsFolder(), legal);

        // Saving over a preset keeps the older file restorable from the trash; when it cannot go there,
        // nothing is overwritten.
        if (file.existsAsFile() && ! trash.moveToTrash (file))
            return false;

        if (! writePresetFile (file, description))
        {
            // The older file may already be in the trash, so the list has to be rebuilt on failure
            // too.
            rescan();
            return false;
        }

        // Must come before rescan, which finds currentIndex by this name.
        setPresetName (legal);
        rescan();
        return true;
    }

    juce::String PresetManager::legalName (const juce::String& name)
    {
        // Line breaks and other control characters would split a favourites line in two.
        juce::String printable;

        for (const auto c : name)
            if (c >= 32 && c != 127)
                printable << c;

        return juce::File::createLegalFileName (printable.trim()).trim();
    }

    juce::File PresetManager::userPresetFile (const juce::File& folder, const juce::String& legal)
    {
        // Joined by hand: getChildFile takes a name starting with "~" for a path from a home folder, and the
        // file would land wherever that leads (the host's working folder when no such user exists).
        return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + legal + fileExtension);
    }

    //== Operations ==================================================================================

    bool PresetManager::isValidIndex (int index) const noexcept
    {
        return index >= 0 && index < (int) entries.size();
    }

    void PresetManager::setPresetName (const juce::String& name)
    {
        instance::setPresetName (parameters.state, name);
    }

    juce::String PresetManager::currentPresetName() const
    {
        return instance::presetName (parameters.state);
    }

    void PresetManager::loadPreset (int index)
    {
        if (! isValidIndex (index))
            return;

        // A copy, because a reference into entries would dangle if anything set off by the
        // parameter changes rebuilt the list.
        const auto entry = entries[(size_t) index];
        {
            // Groups the reset and all the values that follow under one undo name. The inner block
            // closes the step before the name is set and listeners are told.
            const ScopedUndoStep step (undoManager, "Load preset");

            if (entry.isFactory)
            {
                // A factory preset lists only some settings; the reset gives the others their
                // defaults instead of leaving them from the previous sound.
                resetToDefaults (parameters);

                for (const auto& value : factoryPresets[(size_t) entry.factoryIndex].values)
                    if (auto* p = parameters.getParameter (value.parameterId); p != nullptr && isSoundParameter (*p))
                        setAsGesture (*p, normalisedFromStored (*p, value.value));
            }
            else if (const auto tree = readPresetTree (entry.file); tree.isValid())
            {
                // The file has been parsed by now, so one that cannot be read never causes a
                // reset.
                resetToDefaults (parameters);
                applySnapshot (parameters, tree);
            }
        }

        currentIndex = index;
        setPresetName (entry.name);
        sendChangeMessage();
    }

    // Without a readable Default file this gives the Init sound, still under the name Default. The
    // index becomes -1 because Default is not a position in the list.
    void PresetManager::loadDefault()
    {
        {
            const ScopedUndoStep step (undoManager, "Load default");
            applyDefault (parameters, defaultFile());
        }

        currentIndex = -1;
        setPresetName (defaultName);
        sendChangeMessage();
    }

    void PresetManager::loadInit()
    {
        {
            const ScopedUndoStep step (undoManager, "Load init");
            resetToDefaults (parameters);
        }

        currentIndex = -1;
        setPresetName (initName);
        sendChangeMessage();
    }

    // Loads again what the current name stands for. Init is tested before the list, so an entry of
    // that name cannot take its place. A name that no entry bears, such as that of a deleted
    // preset, falls back to the default, and the current name changes with it.
    void PresetManager::revert()
    {
        const auto name = currentPresetName();

        if (name == initName)
        {
            loadInit();
            return;
        }

        const auto found = std::find_if (entries.begin(), entries.end(), [&name] (const PresetEntry& e) { return e.name == name; });

        if (found != entries.end())
            loadPreset ((int) std::distance (entries.begin(), found));
        else
            loadDefault();
    }

    void PresetManager::step (int delta)
    {
        const auto count = (int) entries.size();

        if (count == 0)
            return;

        // With no current position, stepping forward starts at the first entry and stepping back
        // at the last.
        if (currentIndex < 0)
            loadPreset (delta <= 0 ? count - 1 : 0);
        else
            loadPreset (((currentIndex + delta) % count + count) % count);
    }

    bool PresetManager::deletePreset (int index)
    {
        if (! isValidIndex (index) || entries[(size_t) index].isFactory)
            return false;

        // Built before the rescan, after which the index may stand for another entry.
        const auto key = favouriteKey (index);
        const auto moved = trash.moveToTrash (entries[(size_t) index].file);

        if (moved && favourites.contains (key))
        {
            favourites.removeString (key);
            saveFavourites();
        }

        // Runs even when the move failed, so the list matches the disk either way. The parameters
        // and the current name are not touched; if the name is now found nowhere, currentIndex
        // becomes -1.
        rescan();
        return moved;
    }

    bool PresetManager::renamePreset (int index, const juce::String& name)
    {
        if (! isValidIndex (index) || entries[(size_t) index].isFactory)
            return false;

        const auto entry = entries[(size_t) index];
        const auto legal = legalName (name);

        if (legal.isEmpty())
            return false;

        const auto target = userPresetFile (entry.file.getParentDirectory(), legal);

        // JUCE's moveFileTo replaces an existing target, so without the exists test a rename could
        // destroy another preset.
        if (target.exists() || ! entry.file.moveFileTo (target))
            return false;

        // The entries still hold the old name here, as rescan has not run yet, so this yields the
        // key stored so far.
        const auto oldKey = favouriteKey (index);

        if (favourites.contains (oldKey))
        {
            // Replaces the key in place, which keeps its position in the favourites file.
            for (auto& key : favourites)
                if (key == oldKey)
                    key = "U:" + legal;

            saveFavourites();
        }

        // The current name has to follow the file before rescan looks it up; otherwise the renamed
        // preset would no longer be current.
        if (currentPresetName() == entry.name)
            setPresetName (legal);

        rescan();
        return true;
    }

    // The prefix keeps a factory and a user preset of the same name apart, as in "F:Bass" and
    // "U:Bass". An invalid index gives an empty key, which setFavourite and isFavourite treat as
    // no preset.
    juce::String PresetManager::favouriteKey (int index) const
    {
        if (! isValidIndex (index))
            return {};

        const auto& entry = entries[(size_t) index];
        return (entry.isFactory ? "F:" : "U:") + entry.name;
    }

    void PresetManager::setFavourite (int index, bool on)
    {
        const auto key = favouriteKey (index);

        // Setting a mark that is already as wanted writes no file and sends no message.
        if (key.isEmpty() || on == favourites.contains (key))
            return;

        if (on)
            favourites.add (key);
        else
            favourites.removeString (key);

        saveFavourites();
        sendChangeMessage();
    }

    bool PresetManager::isFavourite (int index) const
    {
        const auto key = favouriteKey (index);
        return key.isNotEmpty() && favourites.contains (key);
    }

    //== Edited marker ===============================================================================

    bool PresetManager::readReference (const juce::File& file)
    {
        const auto tree = readPresetTree (file);

        if (! tree.isValid())
            return false;

        // Values stay in stored units; isEdited converts them, since it has the parameter and thus
        // its range at hand.
        for (const auto& child : tree)
            referenceValues[child[stateIds::id].toString()] = child[stateIds::value];

        return true;
    }

    // Collects the values a preset name stands for. Parameters missing from the map count as being
    // at their defaults, so Init is simply an empty map. If no source can be read, referenceValid
    // stays false and the next isEdited tries again.
    void PresetManager::captureReference (const juce::String& name)
    {
        referenceName = name;
        referenceValues.clear();
        referenceValid = false;

        if (name == initName)
        {
            referenceValid = true;
            return;
        }

        if (name == defaultName)
        {
            readReference (defaultFile()); // a missing Default means Init
            referenceValid = true;
            return;
        }

        for (const auto& entry : entries)
        {
            if (entry.name != name)
                continue;

            if (entry.isFactory)
            {
                // IDs are not checked here: isEdited looks up only the parameters that exist, so
                // an unknown one has no effect.
                for (const auto& value : factoryPresets[(size_t) entry.factoryIndex].values)
                    referenceValues[value.parameterId] = value.value;

                referenceValid = true;
                return;
            }

            // An unreadable file does not end the search; a later entry with the same name may
            // still supply the values.
            if (readReference (entry.file))
            {
                referenceValid = true;
                return;
            }
        }
    }

    bool PresetManager::isEdited()
    {
        const auto name = currentPresetName();

        // The name is compared on every call because it lives in the parameter state, not in this
        // class. While name and files stay the same, no file is read.
        if (name != referenceName || ! referenceValid)
            captureReference (name);

        // With nothing to compare against, the sound counts as unedited.
        if (! referenceValid)
            return false;

        for (auto* p : snapshotParameters (parameters))
        {
            const auto found = referenceValues.find (p->paramID);
            const auto expected = found != referenceValues.end() ? normalisedFromStored (*p, found->second)
                                                                 : p->getDefaultValue();

            // Both sides are normalised, so the tolerance is 0.05 % of the range and absorbs
            // rounding from storing and converting. With 0.5 expected, 0.5004 counts as unchanged
            // and 0.5006 as edited.
            if (std::abs (p->getValue() - expected) > 5.0e-4f)
                return true;
        }

        return false;
    }

    //== Search and rows =============================================================================

    juce::String PresetManager::categoryOf (const PresetEntry& entry)
    {
        return entry.category.isEmpty() ? juce::String ("Factory") : entry.category;
    }

    // Returns positions in entries, in list order. Every word of the query must occur somewhere in
    // the name, category or description, in any order and ignoring case. A blank query matches
    // nothing rather than everything.
    std::vector<int> PresetManager::search (const juce::String& query) const
    {
        juce::StringArray tokens;
        tokens.addTokens (query.trim(), " ", "\"");

        std::vector<int> matches;

        if (tokens.isEmpty())
            return matches;

        for (int i = 0; i < (int) entries.size(); ++i)
        {
            const auto& entry = entries[(size_t) i];
            // The spaces between the fields stop a word from matching across two of them: for the
            // name "Warm" in the category "Pad", "warm pad" matches but "warmpad" does not.
            const auto text = entry.name + " " + entry.category + " " + entry.description;

            // Two spaces in a row produce an empty token, which must not rule an entry out.
            if (std::all_of (tokens.begin(), tokens.end(), [&text] (const juce::String& token)
                             { return token.isEmpty() || text.containsIgnoreCase (token); }))
                matches.push_back (i);
        }

        return matches;
    }

    // Builds either one flat result list for a query or groups under headings without one. A
    // heading carries index -1; other rows carry a position in entries, so the rows must be built
    // again after a rescan.
    std::vector<BrowserRow> PresetManager::buildRows (const juce::String& query) const
    {
        std::vector<BrowserRow> rows;

        auto addEntries = [this, &rows] (const juce::String& heading, auto&& include)
        {
            std::vector<int> indices;

            for (int i = 0; i < (int) entries.size(); ++i)
                if (include (i))
                    indices.push_back (i);

            // A group without members gets no heading, so Favourites is absent until something is
            // marked.
            if (indices.empty())
                return;

            rows.push_back ({ true, heading, -1 });

            for (auto i : indices)
                rows.push_back ({ false, entries[(size_t) i].name, i });
        };

        if (query.trim().isNotEmpty())
        {
            auto matches = search (query);
            // Moves favourites to the front while both halves keep their list order, which an
            // ordinary partition would not promise.
            std::stable_partition (matches.begin(), matches.end(), [this] (int i) { return isFavourite (i); });

            rows.push_back ({ true,
                              matches.empty() ? juce::String ("No presets match")
                                              : juce::String ((int) matches.size()) + (matches.size() == 1 ? " preset" : " presets"),
                              -1 });

            for (auto i : matches)
                rows.push_back ({ false, entries[(size_t) i].name, i });

            return rows;
        }

        // Favourites are shown in addition to their category, so a marked preset has two rows with
        // the same index.
        addEntries ("Favourites", [this] (int i) { return isFavourite (i); });

        juce::StringArray categories;

        // Categories appear in the order of their first entry, so the factory table's order
        // decides how its groups are arranged.
        for (const auto& entry : entries)
            categories.addIfNotAlreadyThere (categoryOf (entry));

        for (const auto& category : categories)
            addEntries (category, [this, &category] (int i) { return categoryOf (entries[(size_t) i]) == category; });

        return rows;
    }
}
