#pragma once

#include "corvane/processor/CorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // The floating preset list under the header's preset field: search, favourites, keyboard selection and
    // the preset actions. Keyboard focus stays in the search box; the owner deletes the panel on onClose.
    class PresetBrowser : public juce::Component,
                          public juce::ChangeListener,
                          public juce::ListBoxModel
    {
    public:
        // The filter field: arrows, pages, Return and Escape drive the list instead of the caret.
        class SearchBox : public juce::TextEditor
        {
        public:
            SearchBox();

            std::function<void (int)> onMove;
            std::function<void()> onEnter;
            std::function<void()> onEscape;

            bool keyPressed (const juce::KeyPress&) override;
            void paintOverChildren (juce::Graphics&) override;
        };

        // A flat text key of the bottom row.
        class Key : public juce::Component
        {
        public:
            Key (const juce::String& text, const juce::String& hint);

            std::function<void()> onClick;
            juce::String text;
            bool hovered = false;

            void setKeyEnabled (bool shouldBeEnabled);
            bool isKeyEnabled() const noexcept { return enabled; }

            void mouseEnter (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;
            void mouseUp (const juce::MouseEvent&) override;
            void paint (juce::Graphics&) override;
            // Public, so the handler can be built and checked without a window.
            std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        private:
            bool enabled = true;
        };

        enum KeyId { defaultKey, initKey, revertKey, saveKey, moreKey, numKeys };

        // IDs of the "More..." menu.
        enum MenuItem { favouriteItem = 1, renameItem, deleteItem, useAsDefaultItem, resetDefaultItem, showFolderItem };

        static constexpr int rowHeight = 28;
        static constexpr int starColumn = 30;
        static constexpr int pageStep = 8;

        PresetBrowser (CorvaneProcessor& processor, juce::Component& anchor);
        ~PresetBrowser() override;

        // Set by the owner: close (and later delete) the panel; open the save prompt; open the rename prompt
        // for an entry index.
        std::function<void()> onClose;
        std::function<void()> onSave;
        std::function<void (int)> onRename;

        void refreshRows();
        void moveSelection (int delta);

        // The Revert key follows the edited test; the header's poll calls this between refreshes too.
        void updateRevertKey();

        // The "More..." menu for the loaded preset, its items as IDs of MenuItem, and what choosing one does.
        void showActionsMenu();
        juce::PopupMenu buildActionsMenu() const;
        void handleActionsMenuResult (int result, int entryIndex, const juce::String& entryKey);

        // A refusal or a missing file, shown above the keys until the next change of the list.
        void setNotice (const juce::String& text);
        const juce::String& getNotice() const noexcept { return notice; }

        SearchBox& getSearchBox() noexcept { return searchBox; }
        juce::ListBox& getList() noexcept { return list; }
        Key& getKey (KeyId id) noexcept { return *keys[(size_t) id]; }
        const std::vector<BrowserRow>& getRows() const noexcept { return rows; }
        int getSelectedIndex() const noexcept { return selectedIndex; }
        int getHoveredIndex() const noexcept { return hoveredIndex; }
        bool isMenuOpen() const noexcept { return menuOpen; }

        //== juce::Component =========================================================================
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        //== juce::ChangeListener ====================================================================
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        //== juce::ListBoxModel ======================================================================
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        juce::MouseCursor getMouseCursorForRow (int row) override;
        // What a screen reader reads of a row ("Wide Master, favourite, loaded"), and its press: load it.
        juce::String getNameForRow (int row) override;
        void returnKeyPressed (int lastRowSelected) override;

    private:
        bool isPresetRow (int row) const noexcept;
        int rowOfEntry (int entryIndex) const noexcept;
        bool isListEvent (const juce::MouseEvent&) const;
        void setHovered (int entryIndex);
        void loadEntry (int entryIndex);
        void paintHeaderRow (juce::Graphics&, const BrowserRow&, int width, int height);
        void paintPresetRow (juce::Graphics&, const BrowserRow&, int width, int height);

        CorvaneProcessor& processor;
        PresetManager& presets;
        juce::Component& anchor;

        std::vector<BrowserRow> rows;
        int selectedIndex = -1;
        int hoveredIndex = -1;
        bool menuOpen = false;
        juce::String notice;
        juce::Rectangle<int> noticeArea;

        SearchBox searchBox;
        juce::ListBox list;
        std::array<std::unique_ptr<Key>, numKeys> keys;

        JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowser)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
    };
}
