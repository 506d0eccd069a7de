/*
 * Builds a processor, its header and its preset browser in a fixed, interesting state and renders
 * them to images for pixel checks. The constructor prepares presets, an edit and favourites;
 * openBrowser() then adds a search, a selection and a hover, and the image methods draw whatever
 * state is current. Timer and mouse handlers are called by hand, so no window or running message
 * loop is needed.
 */
#pragma once

#include "EditorTestSupport.h"
#include "corvane/controls/ControlTestSupport.h"

namespace corvane::test
{
    // A header and its browser in the states worth looking at, drawn without a window.
    struct HeaderScene
    {
        static constexpr const char* longName = "Extremely Wide Stereo Mastering Chain For Late Night Sessions";

        // A user preset with a long name, loaded and then edited, so the field shows "..." and "*".
        explicit HeaderScene (const juce::File& presetsFolder)
        {
            // The files are written before the processor exists, since nothing here asks for a
            // rescan before the names are looked up.
            writeUserPreset (presetsFolder, longName);
            writeUserPreset (presetsFolder, "Alpha");
            writeUserPreset (presetsFolder, "Beta");
            processor = std::make_unique<width::WidthProcessor>();
            content = std::make_unique<EditorContent> (*processor);

            auto& presets = processor->getPresetManager();
            presets.loadPreset (entryNamed (longName));
            // The preset file holds the helper's default midWidth of 150, so 120 counts as an
            // edit; setting 150 again clears it.
            testing_support::editPlain (*processor, "midWidth", 120.0f);
            presets.setFavourite (entryNamed ("Mono Bass"), true);
            presets.setFavourite (entryNamed ("Beta"), true);
            content->header.refresh();
            content->header.timerCallback();
        }

        // Returns the index of the first match in the preset manager's list, not a browser row, or
        // -1 when there is none.
        int entryNamed (const juce::String& name) const
        {
            const auto& entries = processor->getPresetManager().getEntries();

            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].name == name)
                    return (int) i;

            return -1;
        }

        juce::Image header (float scale)
        {
            return content->header.createComponentSnapshot (content->header.getLocalBounds(), true, scale);
        }

        // Opens the browser with a search text, selects a preset and hovers over another one (rows in view only).
        PresetBrowser& openBrowser (const juce::String& search, const juce::String& selectedName, const juce::String& hoveredName)
        {
            auto& header = content->header;

            if (header.getPresetBrowser() != nullptr)
                header.closePresetBrowser();

            header.showPresetBrowser (search);
            auto& browser = *header.getPresetBrowser();
            const auto& entries = processor->getPresetManager().getEntries();

            // Far more than the list's length, to start from the top whatever was selected.
            browser.moveSelection (-1000);

            // Gives up after 64 steps, or when nothing is selected, without reporting it, so the
            // caller should check the selection.
            for (int i = 0; i < 64 && browser.getSelectedIndex() >= 0
                            && entries[(size_t) browser.getSelectedIndex()].name != selectedName; ++i)
                browser.moveSelection (1);

            auto& list = browser.getList();
            // Stepping the selection may have scrolled the list, so it goes back to the top before
            // row positions are read.
            list.scrollToEnsureRowIsOnscreen (0);
            const auto& rows = browser.getRows();

            for (size_t r = 0; r < rows.size(); ++r)
            {
                if (! rows[r].isHeader && rows[r].text == hoveredName)
                {
                    const auto p = list.getRowPosition ((int) r, true).getCentre().toFloat();
                    // The point is relative to the list, so the event names the list as its
                    // component although the browser's handler receives it.
                    browser.mouseMove (mouseAt (list, p, {}, p));
                    break;
                }
            }

            return browser;
        }

        // The open browser with the header above it and some room around its shadow.
        juce::Image browserView (float scale)
        {
            auto* browser = content->header.getPresetBrowser();
            // Adds 16 px around the browser, stretches the top up to the header and cuts the rest
            // at the content's edges. With no browser open the whole content is drawn.
            const auto area = browser == nullptr ? content->getLocalBounds()
                                                 : browser->getBounds().expanded (16).withTop (0).getIntersection (content->getLocalBounds());
            return content->createComponentSnapshot (area, true, scale);
        }

        // Declared before content, whose header refers to the processor, so that content is
        // destroyed first.
        std::unique_ptr<width::WidthProcessor> processor;
        std::unique_ptr<EditorContent> content;
    };
}
