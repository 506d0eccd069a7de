#pragma once

#include "MonitoringBadge.h"
#include "PresetBrowser.h"
#include "corvane/controls/IconButton.h"
#include "corvane/controls/ToggleChip.h"
#include "corvane/look/Accessibility.h"
#include "corvane/look/Palette.h"
#include "corvane/processor/CorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // The strip across the top of every editor: brand block, presets, undo/redo, A/B and settings. It owns
    // the preset browser and the save/rename prompt while they are open.
    class HeaderBar : public juce::Component,
                      public juce::ChangeListener,
                      public juce::Timer
    {
    public:
        HeaderBar (CorvaneProcessor& processor, const juce::String& productName);
        ~HeaderBar() override;

        // Set by the shell: the interface size chosen in the settings menu.
        std::function<void (float)> onScale;
        // Set by the product: adds its own entries to the settings menu.
        std::function<void (juce::PopupMenu&)> onSettingsMenu;
        // Set by the shell: the skin chosen in the settings menu.
        std::function<void (Skin)> onSkin;

        // The preset name with "*" when edited; a press opens or closes the browser.
        class PresetField : public juce::Component
        {
        public:
            PresetField();

            std::function<void()> onClick;
            juce::String name;
            bool edited = false;
            bool hovered = false;

            // The name as drawn: cut with "..." to the width left beside the chevron and the star.
            juce::String displayedName() const;

            void mouseEnter (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;
            void mouseDown (const juce::MouseEvent&) override;
            void paint (juce::Graphics&) override;
            bool keyPressed (const juce::KeyPress&) override;
            void focusGained (FocusChangeType) override { repaint(); }
            void focusLost (FocusChangeType) override { repaint(); }
            // Public, so the handler can be built and checked without a window.
            std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        private:
            float availableNameWidth() const;
        };

        // Brings every control up to date with the processor.
        void refresh();

        // Opens the browser with a search text, or closes it when it is open.
        void showPresetBrowser (const juce::String& initialSearchText);
        void closePresetBrowser();
        PresetBrowser* getPresetBrowser() const noexcept { return presetBrowser.get(); }

        // The settings menu; its items carry their own actions.
        juce::PopupMenu buildSettingsMenu();

        juce::AlertWindow* getTextPrompt() const noexcept { return textPrompt.get(); }
        // The reason shown in the open prompt when it asks again; empty for a first prompt.
        const juce::String& getPromptMessage() const noexcept { return promptMessage; }

        juce::Rectangle<int> getBrandArea() const noexcept { return brandArea; }
        PresetField& getPresetField() noexcept { return *presetField; }
        IconButton& getPrevButton() noexcept { return prevButton; }
        IconButton& getNextButton() noexcept { return nextButton; }
        IconButton& getSaveButton() noexcept { return saveButton; }
        IconButton& getUndoButton() noexcept { return undoButton; }
        IconButton& getRedoButton() noexcept { return redoButton; }
        ToggleChip& getAChip() noexcept { return aChip; }
        ToggleChip& getBChip() noexcept { return bChip; }
        IconButton& getCopyButton() noexcept { return copyButton; }
        IconButton& getSettingsButton() noexcept { return settingsButton; }
        MonitoringBadge& getMonitoringBadge() noexcept { return monitoringBadge; }

        //== juce::Component =========================================================================
        void paint (juce::Graphics&) override;
        void resized() override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return groupHandler (*this); }

        //== juce::ChangeListener ====================================================================
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        //== juce::Timer =============================================================================
        // The 4 Hz poll of the edited marker (parameter moves send no change messages) and of the
        // monitoring badge's changes from other threads.
        void timerCallback() override;

    private:
        void showSaveDialog();
        void showRenameDialog (int entryIndex);
        void savePresetNamed (const juce::String& name);
        void renamePresetTo (const juce::File& file, const juce::String& name);
        void showTextPrompt (const juce::String& title, const juce::String& text, const juce::String& okText,
                             std::function<void (const juce::String&)> onOk, const juce::String& message = {});
        void closeTextPrompt (juce::Component* prompt);
        void showSettingsMenu();
        void paintBrand (juce::Graphics&);
        // Where the brand block's product and maker lines go, right of the logo and the family word.
        juce::Rectangle<float> brandTextArea() const;
        void layoutMonitoringBadge();
        juce::Rectangle<int> presetCluster() const;

        CorvaneProcessor& processor;
        const juce::String productName;

        std::unique_ptr<PresetField> presetField;
        IconButton prevButton, nextButton, saveButton, undoButton, redoButton;
        ToggleChip aChip, bChip;
        IconButton copyButton, settingsButton;
        MonitoringBadge monitoringBadge;

        std::unique_ptr<PresetBrowser> presetBrowser;
        std::unique_ptr<juce::AlertWindow> textPrompt;
        juce::String promptMessage;

        juce::Rectangle<int> brandArea;
        juce::Image logo;
        bool logoLoaded = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (HeaderBar)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
    };
}
