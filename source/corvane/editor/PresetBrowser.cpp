/*
 * Shows the presets as a filtered list and passes what the user does there to the preset manager.
 * Each refresh asks the manager for rows matching the search text. Those rows mix headers with
 * presets, so selection and hover are kept as entry indices into the manager's list and turned
 * into row numbers when needed. Loading by click, Enter or screen reader meets in loadEntry, and
 * refusals appear as a notice that takes its height from the list. The panel does not delete
 * itself: it calls onClose and leaves the rest to the owner.
 */
#include "PresetBrowser.h"

#include "corvane/look/HelpHint.h"
#include "corvane/controls/LabelCaps.h"
#include "corvane/controls/PressHandler.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/MenuPlacement.h"
#include "corvane/look/Palette.h"

#include <cmath>

namespace corvane
{
    namespace
    {
        struct KeyText
        {
            const char* text;
            const char* hint;
        };

        // Indexed by KeyId, because the constructor gives keys[i] the text of keyTexts[i]. An
        // entry added or moved here needs the same change in the enum, or a key would show one
        // action and run another.
        constexpr KeyText keyTexts[] = {
            { "Default", "Default: your starting point (Init until you set one)" },
            { "Init", "Init: every parameter at its factory value" },
            { "Revert", "Revert: discard edits and reload the loaded preset" },
            { "Save...", "Save: store the current settings as a user preset" },
            { "More...", "More: favourite, rename, delete, default, presets folder" },
        };

        bool isInstrument() { return palette().skin == Skin::instrument; }

        // Keeps sizes from going below zero while a component is still tiny: a key of width 0
        // would otherwise ask for a rectangle of width -1 once the outline's inset is taken off.
        juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
        {
            return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
        }

        // Five points with an inner radius of 3.4 and an outer one of 7.2, so the star is about 14
        // pixels across, the size paintPresetRow reckons with when it places the centre.
        juce::Path starPath (juce::Point<float> centre)
        {
            juce::Path star;
            star.addStar (centre, 5, 3.4f, 7.2f);
            return star;
        }
    }

    //== SearchBox =====================================================================================

    PresetBrowser::SearchBox::SearchBox()
    {
        setMultiLine (false);
        setReturnKeyStartsNewLine (false);
        setTitle ("Search presets");
        setFont (interfaceFont (14.0f, weight::regular));
        setTextToShowWhenEmpty ("Search presets...", palette().text3);
        setJustification (juce::Justification::centredLeft);
        // The 30 pixels on the left keep the text clear of the magnifier, which paintOverChildren
        // draws from x 9 to 25. Change the two together.
        setIndents (30, 0);
    }

    void PresetBrowser::SearchBox::paintOverChildren (juce::Graphics& g)
    {
        // The editor draws its own outline at this stage, so the base call has to stay.
        juce::TextEditor::paintOverChildren (g);

        // A magnifier in the left indent, so the field reads as a search at a glance.
        juce::Path magnifier;
        magnifier.addEllipse (4.5f, 4.5f, 12.0f, 12.0f);
        magnifier.startNewSubPath (15.0f, 15.0f);
        magnifier.lineTo (20.0f, 20.0f);
        // At most 16 pixels, less in a lower field, and centred: a field 32 high puts the icon at
        // y = (32 - 16) / 2 = 8.
        const auto side = juce::jmin (16.0f, (float) getHeight());
        drawIcon (g, magnifier, { 9.0f, ((float) getHeight() - side) / 2.0f, side, side }, palette().text3, 1.6f);
    }

    // Takes the keys that drive the list before the editor can use them for its caret. A handled
    // key returns true even when its callback is not set, so it goes no further. A key held with a
    // modifier does not match these bare key codes and falls through to the editor, as typed
    // characters do.
    bool PresetBrowser::SearchBox::keyPressed (const juce::KeyPress& key)
    {
        const auto move = [this] (int delta)
        {
            if (onMove)
                onMove (delta);

            return true;
        };

        if (key == juce::KeyPress::returnKey)
        {
            if (onEnter)
                onEnter();

            return true;
        }

        if (key == juce::KeyPress::escapeKey)
        {
            if (onEscape)
                onEscape();

            return true;
        }

        if (key == juce::KeyPress::pageUpKey)   return move (-pageStep);
        if (key == juce::KeyPress::pageDownKey) return move (pageStep);
        if (key == juce::KeyPress::upKey)       return move (-1);
        if (key == juce::KeyPress::downKey)     return move (1);

        return juce::TextEditor::keyPressed (key);
    }

    //== Key ===========================================================================================

    PresetBrowser::Key::Key (const juce::String& keyText, const juce::String& hint)
        : text (keyText)
    {
        setTitle (keyText);
        setHelpHint (*this, hint);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Neither tabbing nor clicking moves the focus here, so typing keeps filtering after a key
        // was pressed.
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    // Uses the key's own flag, not the component's enabled state, so mouseUp, paint and the
    // accessibility press each have to test it. The early return matters because updateRevertKey
    // may be called often with an unchanged value: no repaint then.
    void PresetBrowser::Key::setKeyEnabled (bool shouldBeEnabled)
    {
        if (enabled == shouldBeEnabled)
            return;

        enabled = shouldBeEnabled;
        setMouseCursor (enabled ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }

    void PresetBrowser::Key::mouseEnter (const juce::MouseEvent&)
    {
        // Tracked while the key is disabled too; paint combines it with enabled, so a key that
        // becomes enabled under the mouse lights up without a new mouseEnter.
        hovered = true;
        repaint();
    }

    void PresetBrowser::Key::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    void PresetBrowser::Key::mouseUp (const juce::MouseEvent& e)
    {
        // Acts on release and only inside the key, so a press can be called off by dragging away
        // first.
        if (enabled && onClick != nullptr && getLocalBounds().contains (e.getPosition()))
            onClick();
    }

    std::unique_ptr<juce::AccessibilityHandler> PresetBrowser::Key::createAccessibilityHandler()
    {
        // A screen reader's press carries no mouse position, so it skips the bounds test of
        // mouseUp but keeps the enabled one.
        return pressHandler (*this, juce::AccessibilityRole::button, [this]
        {
            if (enabled && onClick != nullptr)
                onClick();
        });
    }

    void PresetBrowser::Key::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto b = getLocalBounds().toFloat();
        // Half a pixel in on each side, so the one pixel outline falls on whole pixels within the
        // bounds.
        const auto r = nonNegative (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1.0f, b.getHeight() - 1.0f);

        g.setColour (hovered && enabled ? p.surface6 : p.surface5);
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (p.line0);
        g.drawRoundedRectangle (r, 5.0f, 1.0f);

        g.setColour (enabled ? p.text1 : p.text4);
        g.setFont (interfaceFont (12.5f, weight::medium));
        g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
    }

    //== PresetBrowser =================================================================================

    PresetBrowser::PresetBrowser (CorvaneProcessor& p, juce::Component& anchorComponent)
        : processor (p), presets (p.getPresetManager()), anchor (anchorComponent)
    {
        setOpaque (false);
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
        setTitle ("Preset browser");
        setHelpHint (*this, "Presets: type to filter, Up/Down + Enter, click loads, star = favourite");

        // A new filter makes the notice out of date, so it goes before the rows are built again.
        searchBox.onTextChange = [this]
        {
            setNotice ({});
            refreshRows();
        };
        searchBox.onMove = [this] (int delta) { moveSelection (delta); };
        // Enter loads the selected entry and then closes the panel. With no preset in the filtered
        // list selectedIndex is -1, and Enter just closes.
        searchBox.onEnter = [this]
        {
            if (selectedIndex >= 0)
            {
                loadEntry (selectedIndex);

                // A refused load stays open to show why.
                if (notice.isNotEmpty())
                    return;
            }

            if (onClose)
                onClose();
        };
        searchBox.onEscape = [this]
        {
            if (onClose)
                onClose();
        };
        addAndMakeVisible (searchBox);

        list.setModel (this);
        list.setRowHeight (rowHeight);
        list.setOutlineThickness (0);
        list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list.getViewport()->setScrollBarThickness (8);
        list.setWantsKeyboardFocus (false);
        list.setMouseClickGrabsKeyboardFocus (false);
        // The row components inside the list receive the mouse, not this panel. Listening to the
        // list and its children is what brings their moves and exits to mouseMove and mouseExit.
        list.addMouseListener (this, true);
        list.setTitle ("Presets");
        list.getVerticalScrollBar().setTitle ("Scroll presets");
        list.getHorizontalScrollBar().setTitle ("Scroll presets sideways");
        addAndMakeVisible (list);

        for (size_t i = 0; i < keys.size(); ++i)
        {
            keys[i] = std::make_unique<Key> (keyTexts[i].text, keyTexts[i].hint);
            addAndMakeVisible (*keys[i]);
        }

        // Wraps an action so that an old notice goes before it runs. The action is moved into the
        // returned function, because that outlives this constructor's local variables.
        const auto clearing = [this] (std::function<void()> action)
        {
            return [this, action = std::move (action)]
            {
                setNotice ({});
                action();
            };
        };

        getKey (defaultKey).onClick = clearing ([this] { presets.loadDefault(); });
        getKey (initKey).onClick = clearing ([this] { presets.loadInit(); });
        getKey (revertKey).onClick = clearing ([this] { presets.revert(); });
        getKey (saveKey).onClick = [this]
        {
            // Closing deletes this panel later; the copy outlives it either way.
            auto save = onSave;

            if (onClose)
                onClose();

            if (save)
                save();
        };
        getKey (moreKey).onClick = [this] { showActionsMenu(); };

        // The folder is read first, so that the current index and the rows below come from the
        // same up-to-date list. The selection is set before refreshRows, which keeps it if it has
        // a row and scrolls to it, so the panel opens at the loaded preset.
        presets.rescan();
        presets.addChangeListener (this);
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        selectedIndex = presets.getCurrentIndex();
        refreshRows();
    }

    // The desktop and the preset manager outlive this panel and would go on calling it, so both
    // registrations end here. The list is a member, destroyed only after this body, and must not
    // reach its model in between.
    PresetBrowser::~PresetBrowser()
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        presets.removeChangeListener (this);
        list.removeMouseListener (this);
        list.setModel (nullptr);
    }

    //== Rows ==========================================================================================

    bool PresetBrowser::isPresetRow (int row) const noexcept
    {
        // Also the bounds check for callers about to index rows: -1, the list's answer for a
        // position without a row, comes out as false.
        return row >= 0 && row < (int) rows.size() && ! rows[(size_t) row].isHeader;
    }

    // Turns an entry index into a row number, or -1 when the filter hides the entry. The two
    // differ by the headers: with rows header, entry 0, entry 1, header, entry 7, entry 7 is row
    // 4. If an entry has several rows, the first one counts.
    int PresetBrowser::rowOfEntry (int entryIndex) const noexcept
    {
        if (entryIndex < 0)
            return -1;

        for (size_t row = 0; row < rows.size(); ++row)
            if (! rows[row].isHeader && rows[row].entryIndex == entryIndex)
                return (int) row;

        return -1;
    }

    // Builds the rows again from the search text and repairs what depended on the old ones. The
    // selection stays if its entry still has a row; otherwise it goes to the loaded preset, then
    // to the first preset shown, then to -1. Call it after anything that changes the entries or
    // the filter.
    void PresetBrowser::refreshRows()
    {
        rows = presets.buildRows (searchBox.getText());

        if (rowOfEntry (selectedIndex) < 0)
        {
            if (rowOfEntry (presets.getCurrentIndex()) >= 0)
            {
                selectedIndex = presets.getCurrentIndex();
            }
            else
            {
                const auto first = std::find_if (rows.begin(), rows.end(), [] (const BrowserRow& r) { return ! r.isHeader; });
                selectedIndex = first != rows.end() ? first->entryIndex : -1;
            }
        }

        // Another preset may now lie under the mouse, so the highlight waits for the next
        // mouseMove.
        hoveredIndex = -1;
        list.updateContent();
        list.repaint();

        if (const auto row = rowOfEntry (selectedIndex); row >= 0)
            list.scrollToEnsureRowIsOnscreen (row);

        updateRevertKey();
    }

    void PresetBrowser::updateRevertKey()
    {
        getKey (revertKey).setKeyEnabled (presets.isEdited());
    }

    // Moves by presets, not rows, so headers are stepped over and do not count towards a page. The
    // ends stop the movement rather than wrapping: with 5 presets and the fourth selected, a page
    // down aims at position 3 + 8 = 11 and lands on 4, the last.
    void PresetBrowser::moveSelection (int delta)
    {
        std::vector<int> presetRows;

        for (size_t row = 0; row < rows.size(); ++row)
            if (! rows[row].isHeader)
                presetRows.push_back ((int) row);

        const auto n = (int) presetRows.size();

        if (n == 0)
            return;

        const auto selectedRow = rowOfEntry (selectedIndex);
        const auto found = std::find (presetRows.begin(), presetRows.end(), selectedRow);
        // Without a visible selection the start lies just outside the list: moving up begins at n,
        // so -1 gives the last preset, and moving down begins at -1, so +1 gives the first.
        const auto position = found != presetRows.end() ? (int) std::distance (presetRows.begin(), found)
                                                        : (delta <= 0 ? n : -1);
        const auto row = presetRows[(size_t) juce::jlimit (0, n - 1, position + delta)];

        selectedIndex = rows[(size_t) row].entryIndex;
        hoveredIndex = -1;
        list.scrollToEnsureRowIsOnscreen (row);
        list.repaint();
    }

    // The common way to load a row's preset. An index out of range does nothing. A user preset
    // whose file is gone is not loaded; it leaves a notice instead, which is how onEnter knows to
    // keep the panel open.
    void PresetBrowser::loadEntry (int entryIndex)
    {
        const auto& entries = presets.getEntries();

        if (entryIndex < 0 || entryIndex >= (int) entries.size())
            return;

        // A file removed behind our back would otherwise be "loaded" without changing anything.
        if (const auto& entry = entries[(size_t) entryIndex]; ! entry.isFactory && ! entry.file.existsAsFile())
        {
            // A copy, because the rescan may replace the entries that this reference points into.
            const auto name = entry.name;
            presets.rescan();
            setNotice ("\"" + name + "\" is no longer in the presets folder.");
            return;
        }

        setNotice ({});
        presets.loadPreset (entryIndex);
    }

    void PresetBrowser::setNotice (const juce::String& text)
    {
        if (notice == text)
            return;

        notice = text;
        // The panel's bounds have not changed, so nothing else would lay it out again. The list
        // has to give up or take back the notice's height.
        resized();
        repaint();
    }

    //== Actions menu ==================================================================================

    juce::PopupMenu PresetBrowser::buildActionsMenu() const
    {
        juce::PopupMenu menu;
        const auto i = presets.getCurrentIndex();
        const auto name = presets.currentPresetName();

        if (i >= 0 && i < (int) presets.getEntries().size())
        {
            menu.addItem (favouriteItem, presets.isFavourite (i) ? "Remove \"" + name + "\" from favourites"
                                                                 : "Add \"" + name + "\" to favourites");

            if (! presets.getEntries()[(size_t) i].isFactory)
            {
                menu.addItem (renameItem, "Rename \"" + name + "\"...");
                menu.addItem (deleteItem, "Delete \"" + name + "\" (to Recycle Bin)");
            }
        }

        menu.addSeparator();
        menu.addItem (useAsDefaultItem, "Use current settings as Default");

        if (presets.hasUserDefault())
            menu.addItem (resetDefaultItem, "Reset Default to Init");

        menu.addItem (showFolderItem, "Show presets folder");
        return menu;
    }

    void PresetBrowser::showActionsMenu()
    {
        const auto i = presets.getCurrentIndex();
        const auto key = presets.favouriteKey (i);
        // While this is set, mouseDown ignores presses, so one that picks from or dismisses the
        // menu does not also close the panel.
        menuOpen = true;

        // The menu returns at once and answers later, when the panel may be gone, hence the weak
        // reference. The index and key are taken now, so the answer applies to the preset the menu
        // named, even if another is loaded by then. Dismissing the menu answers 0 and still resets
        // menuOpen.
        buildActionsMenu().showMenuAsync (menuBeside (getKey (moreKey)),
                                          [weak = juce::WeakReference<PresetBrowser> (this), i, key] (int result)
                                          {
                                              if (auto* browser = weak.get())
                                              {
                                                  browser->menuOpen = false;
                                                  browser->handleActionsMenuResult (result, i, key);
                                              }
                                          });
    }

    void PresetBrowser::handleActionsMenuResult (int result, int entryIndex, const juce::String& entryKey)
    {
        if (result == 0)
            return;

        setNotice ({});

        // The list may have been rescanned while the menu was open: act on the same preset, never on
        // whatever moved into its place.
        if (result == favouriteItem || result == renameItem || result == deleteItem)
        {
            // For example, the menu opened for entry 4 and a rescan put a new file before it:
            // entry 4 now has another key, and the search finds the wanted preset at 5. No match
            // leaves -1, which ends in the notice below.
            if (presets.favouriteKey (entryIndex) != entryKey)
            {
                entryIndex = -1;

                for (int j = 0; j < (int) presets.getEntries().size(); ++j)
                    if (presets.favouriteKey (j) == entryKey)
                        entryIndex = j;
            }

            if (entryIndex < 0)
            {
                setNotice ("That preset is no longer in the list.");
                return;
            }
        }

        switch (result)
        {
            case favouriteItem:
                presets.setFavourite (entryIndex, ! presets.isFavourite (entryIndex));
                break;

            case renameItem:
            {
                // Copied before onClose for the same reason as in the save key: the owner may drop
                // the panel and its callbacks. From here on only locals and the index are used.
                auto rename = onRename;

                if (onClose)
                    onClose();

                if (rename)
                    rename (entryIndex);

                break;
            }

            case deleteItem:
            {
                // Taken before the deletion, after which this index may belong to another preset
                // or to none.
                const auto name = presets.getEntries()[(size_t) entryIndex].name;

                if (! presets.deletePreset (entryIndex))
                    setNotice ("Could not move \"" + name + "\" to the trash: the presets folder cannot be changed.");

                break;
            }

            case useAsDefaultItem:
                // Loading the old Default after a failed save would throw the current settings away.
                if (presets.saveAsDefault())
                    presets.loadDefault();
                else
                    setNotice ("Could not save the Default: the presets folder cannot be written.");

                break;

            case resetDefaultItem:
                if (! presets.resetDefault())
                    setNotice ("Could not move the Default to the trash.");

                break;

            case showFolderItem:
            {
                const auto folder = presets.presetsFolder();

                // createDirectory also succeeds when the folder is already there, so this fails
                // only if it cannot be made. Starting a folder as a process opens it in the
                // system's file manager.
                if (folder.createDirectory())
                    folder.startAsProcess();
                else
                    setNotice ("Could not create the presets folder.");

                break;
            }

            default:
                break;
        }
    }

    //== Mouse =========================================================================================

    bool PresetBrowser::isListEvent (const juce::MouseEvent& e) const
    {
        // The event may come from the list itself or from a row or scroll bar inside it.
        return e.eventComponent == &list || list.isParentOf (e.eventComponent);
    }

    void PresetBrowser::setHovered (int entryIndex)
    {
        if (hoveredIndex != entryIndex)
        {
            hoveredIndex = entryIndex;
            list.repaint();
        }
    }

    void PresetBrowser::mouseMove (const juce::MouseEvent& e)
    {
        if (! isListEvent (e))
            return;

        // The position is relative to whichever child got the event, so it is converted to the
        // list's coordinates before asking for the row.
        const auto position = e.getEventRelativeTo (&list).getPosition();
        const auto row = list.getRowContainingPosition (position.x, position.y);
        setHovered (isPresetRow (row) ? rows[(size_t) row].entryIndex : -1);
    }

    void PresetBrowser::mouseExit (const juce::MouseEvent& e)
    {
        // Going from one row to the next also sends an exit, although the mouse is still over the
        // list. Only a position outside the list clears the highlight; otherwise mouseMove sets
        // the new row.
        if (isListEvent (e) && ! list.getLocalBounds().contains (e.getEventRelativeTo (&list).getPosition()))
            setHovered (-1);
    }

    void PresetBrowser::mouseDown (const juce::MouseEvent& e)
    {
        // Also called for every press in the application's windows: this panel is a global mouse listener.
        auto* pressed = e.eventComponent;

        if (menuOpen || pressed == nullptr)
            return;

        // Presses in the panel are not outside presses, and those on the anchor are left to the
        // anchor itself.
        if (pressed == this || isParentOf (pressed) || pressed == &anchor || anchor.isParentOf (pressed))
            return;

        // The global listener also hears presses in other windows of the same process, such as
        // another editor's. Only those in this panel's own window close it.
        if (pressed->getTopLevelComponent() == getTopLevelComponent() && onClose)
            onClose();
    }

    //== ListBoxModel ==================================================================================

    int PresetBrowser::getNumRows()
    {
        return (int) rows.size();
    }

    juce::MouseCursor PresetBrowser::getMouseCursorForRow (int row)
    {
        return isPresetRow (row) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
    }

    // A click left of the star column loads the preset, one inside it toggles the favourite, and
    // both select the row. In a row 300 wide the column starts at 300 - 30 = 270.
    void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
    {
        if (! isPresetRow (row))
            return;

        // Read before loading or starring, either of which may lead to the rows being built again.
        const auto entry = rows[(size_t) row].entryIndex;
        const auto rowWidth = e.eventComponent != nullptr ? e.eventComponent->getWidth() : list.getVisibleRowWidth();
        selectedIndex = entry;

        if (e.x < rowWidth - starColumn)
        {
            loadEntry (entry);
        }
        else
        {
            setNotice ({});
            presets.setFavourite (entry, ! presets.isFavourite (entry));
        }

        list.repaint();
    }

    juce::String PresetBrowser::getNameForRow (int row)
    {
        if (row < 0 || row >= (int) rows.size())
            return {};

        const auto& r = rows[(size_t) row];

        if (r.isHeader)
            return r.text;

        auto name = r.text;

        if (presets.isFavourite (r.entryIndex))
            name << ", favourite";

        if (r.entryIndex == presets.getCurrentIndex())
            name << ", loaded";

        return name;
    }

    // Unlike Enter in the search box, this loads without closing the panel.
    void PresetBrowser::returnKeyPressed (int row)
    {
        if (! isPresetRow (row))
            return;

        selectedIndex = rows[(size_t) row].entryIndex;
        loadEntry (selectedIndex);
        list.repaint();
    }

    // The list's own selection flag goes unused: the highlight follows selectedIndex, which the
    // search box moves without telling the list. The list can ask for rows past the end, so those
    // are left blank.
    void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
    {
        if (row < 0 || row >= (int) rows.size())
            return;

        const auto& r = rows[(size_t) row];

        if (r.isHeader)
            paintHeaderRow (g, r, width, height);
        else
            paintPresetRow (g, r, width, height);
    }

    void PresetBrowser::paintHeaderRow (juce::Graphics& g, const BrowserRow& r, int width, int height)
    {
        const auto& p = palette();
        const auto text = labelCaps (r.text);
        const auto font = interfaceFont (11.5f, weight::semiBold);
        const auto textArea = juce::Rectangle<int> (12, 0, width - 24, height - 5);

        g.setFont (font);
        g.setColour (p.text2);
        g.drawText (text, textArea, juce::Justification::bottomLeft, true);

        const auto tw = textWidth (font, text);
        // The caption starts at 12, so the line begins 8 pixels after its end: a caption 60 wide
        // runs to 72 and the line from 80 to the right margin. A caption that leaves no space gets
        // no line.
        const auto ruleLeft = (float) (tw + 20);
        const auto ruleRight = (float) (width - 12);

        if (ruleRight > ruleLeft)
        {
            g.setColour (p.text4.withAlpha (0.6f));
            // 0.4 of the ascent above the text's lower edge brings the line to about the middle of
            // the capitals.
            g.fillRect (juce::Rectangle<float> (ruleLeft, (float) (height - 5) - 0.4f * font.getAscent(), ruleRight - ruleLeft, 1.0f));
        }
    }

    void PresetBrowser::paintPresetRow (juce::Graphics& g, const BrowserRow& r, int width, int height)
    {
        const auto& p = palette();
        const auto entry = r.entryIndex;
        // Worked example for a row 300 by 28: w = 292, h = 26, a = 272, s = 20 and t0 = 252. The
        // highlight spans 4 to 296, and the text starts at 14 and may run to 14 + 252 = 266, short
        // of the star. The clamps keep narrow rows from giving negative sizes.
        const auto w = (float) juce::jmax (width - 8, 0);
        const auto h = (float) juce::jmax (height - 2, 0);
        const auto a = juce::jmax (w - 20.0f, 0.0f);
        const auto s = juce::jmin (a, 20.0f);
        const auto t0 = a - s;
        const auto selected = entry == selectedIndex;
        const auto hovered = entry == hoveredIndex;

        if (selected || hovered)
        {
            g.setColour (selected ? accentColour().withAlpha (isInstrument() ? 0.16f : 0.22f) : p.surface6);
            g.fillRoundedRectangle ({ 4.0f, 1.0f, w, h }, 5.0f);
        }

        if (selected)
        {
            g.setColour (accentColour());
            g.fillRoundedRectangle (nonNegative (4.0f, 5.0f, 3.0f, h - 8.0f), 1.5f);
        }

        // In the same example the centre is at x = 272 + 14 - 20 + 3 + 7 = 276 and y = 6 + 8 = 14.
        // That lies in the column from 270 on where listBoxItemClicked toggles the favourite, so a
        // change here must agree with starColumn.
        const auto star = starPath ({ a + 14.0f - s + (s - 14.0f) / 2.0f + 7.0f, (h - 14.0f) / 2.0f + 8.0f });

        if (presets.isFavourite (entry))
        {
            g.setColour (accentColour());
            g.fillPath (star);
        }
        else
        {
            g.setColour (hovered ? p.text2 : p.text4);
            g.strokePath (star, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        auto nameWidth = t0;

        if (searchBox.getText().trim().isNotEmpty() && entry >= 0 && entry < (int) presets.getEntries().size())
        {
            const auto tagFont = interfaceFont (11.5f, weight::regular);
            const auto tag = PresetManager::categoryOf (presets.getEntries()[(size_t) entry]);
            // The tag ends where the name's space ends and takes its width from the name: a tag 60
            // wide covers 206 to 266 and leaves the name 252 - 60 = 192. The limit of t0 keeps the
            // rest from going negative.
            const auto tagWidth = juce::jmin ((float) textWidth (tagFont, tag) + 6.0f, t0);

            g.setFont (tagFont);
            g.setColour (p.text3);
            g.drawText (tag, juce::roundToInt (t0 + 14.0f - tagWidth), 1, juce::roundToInt (tagWidth), juce::roundToInt (h),
                        juce::Justification::centredRight, true);
            nameWidth = t0 - tagWidth;
        }

        // The loaded preset is marked by its text, separately from the selection, since the arrow
        // keys move the selection without loading.
        const auto current = entry == presets.getCurrentIndex();
        g.setColour (current ? accentColour() : p.text1);
        g.setFont (interfaceFont (13.5f, current ? weight::semiBold : weight::regular));
        g.drawText (r.text, 14, 1, juce::roundToInt (nameWidth), juce::roundToInt (h), juce::Justification::centredLeft, true);
    }

    //== Component =====================================================================================

    void PresetBrowser::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        const auto instrument = isInstrument();
        const auto b = getLocalBounds().toFloat();
        const auto panel = nonNegative (2.0f, 2.0f, b.getWidth() - 4.0f, b.getHeight() - 4.0f);
        const auto corner = instrument ? 4.0f : 12.0f;

        juce::Path outline;
        outline.addRoundedRectangle (panel, corner);
        // Drawn before the fill, which then covers the shadow inside the panel and leaves only its
        // outer edge.
        juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 10, { 0, 3 }).drawForPath (g, outline);

        g.setColour (instrument ? p.surface3 : p.surface4);
        g.fillPath (outline);

        g.setColour (instrument ? p.text1 : p.line1);
        g.drawRoundedRectangle (panel.reduced (0.5f), corner, instrument ? 1.5f : 1.0f);

        if (notice.isNotEmpty())
        {
            const auto area = noticeArea.toFloat();
            g.setColour (p.alert.withAlpha (0.12f));
            g.fillRoundedRectangle (area, 5.0f);
            g.setColour (p.alert);
            g.setFont (interfaceFont (12.0f, weight::medium));
            drawFittedText (g, notice, noticeArea.reduced (8, 0), juce::Justification::centredLeft, 2, 0.9f);
        }
    }

    // Takes the search box from the top and the keys, then the notice, from the bottom; the list
    // gets what is left. At 420 by 500 the inner area is 400 by 480, so the list is 480 - 32 - 8 -
    // 28 - 8 = 404 high, or 362 while a notice takes 36 and its gap of 6.
    void PresetBrowser::resized()
    {
        auto area = getLocalBounds();
        area = area.withSizeKeepingCentre (juce::jmax (0, area.getWidth() - 20), juce::jmax (0, area.getHeight() - 20));

        searchBox.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 32)));
        area.removeFromTop (juce::jmin (area.getHeight(), 8));

        auto keyRow = area.removeFromBottom (juce::jmin (area.getHeight(), 28));
        area.removeFromBottom (juce::jmin (area.getHeight(), 8));

        noticeArea = {};

        if (notice.isNotEmpty())
        {
            noticeArea = area.removeFromBottom (juce::jmin (area.getHeight(), 36));
            area.removeFromBottom (juce::jmin (area.getHeight(), 6));
        }

        list.setBounds (area);

        // The 24 are the four gaps of 6 between five keys: a row of 400 gives (400 - 24) / 5 = 75
        // each, with the odd pixel left at the right.
        const auto keyWidth = juce::jmax (0, (keyRow.getWidth() - 24) / numKeys);

        for (auto& key : keys)
        {
            key->setBounds (keyRow.removeFromLeft (juce::jmin (keyWidth, keyRow.getWidth())));
            keyRow.removeFromLeft (juce::jmin (6, keyRow.getWidth()));
        }
    }

    // Entry indices may have shifted, so everything is built again. The notice is left alone, so
    // one that loadEntry sets after its rescan survives a refresh arriving later.
    void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        refreshRows();
    }
}
