#include "EditorScenes.h"

#include "support/EditorDriver.h"

#include "corvane/editor/PresetBrowser.h"
#include "corvane/look/FrameSource.h"

#include <iostream>

#if JUCE_LINUX
 #include <cstdlib>
#endif

namespace
{
    using testing_support::EditorDriver;
    using Signal = EditorDriver::Signal;

    // One picture of the table: the driver is built at windowScale, setUp runs on it once, and
    // whatever state it leaves is what the picture shows.
    struct Scene
    {
        // Also the file name, without ".png", so two scenes with one name would overwrite each
        // other.
        const char* name;
        float windowScale;
        std::function<void (EditorDriver&)> setUp;
    };

    // Moves, presses and drags by calling the target's handlers directly, so no window or real
    // pointer is needed. Both points are in the target's own coordinates. There is no mouseUp: the
    // target stays in its dragging state for the picture.
    void pressAndDrag (juce::Component& target, juce::Point<float> from, juce::Point<float> to)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto event = [&] (juce::Point<float> at)
        {
            // The last argument marks the event as dragged: false for the move and the press,
            // which are at the start point, true for the drag to any other point.
            return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &target, &target, now, from, now, 1, at != from);
        };

        target.mouseMove (event (from));
        target.mouseDown (event (from));
        target.mouseDrag (event (to));
    }

    constexpr auto longPresetName = "Extremely Wide Stereo Mastering Chain For Late Night Sessions";

    // A user preset with a long name, loaded and then edited: the field cuts it with "..." and shows "*".
    void editedLongPreset (EditorDriver& d)
    {
        auto& presets = d.processor.getPresetManager();
        presets.savePreset (longPresetName);
        presets.savePreset ("Bus Glue Wide");
        presets.rescan();

        const auto& entries = presets.getEntries();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].name == longPresetName)
                presets.loadPreset ((int) i);
            if (entries[i].name == "Mono Bass" || entries[i].name == "Bus Glue Wide")
                presets.setFavourite ((int) i, true);
        }

        d.setParameter ("midWidth", 130.0f);
        auto& header = d.editor->getHeader();
        header.refresh();
        header.timerCallback();
        // Music across the spectrum: the stereo spectrum behind the bands has something to show everywhere.
        d.play (Signal::padOverBass, 60);
    }

    // Builds on the edited long preset, then shows the browser with the given search text, one row
    // selected and another under the pointer. Without a browser the selection and hover steps are
    // skipped and the scene still plays on.
    void openBrowser (EditorDriver& d, const juce::String& search)
    {
        editedLongPreset (d);
        auto& header = d.editor->getHeader();
        header.showPresetBrowser (search);

        if (auto* browser = header.getPresetBrowser())
        {
            browser->moveSelection (2);
            auto& list = browser->getList();
            // Row 4 is the fifth, counted from zero. The position is relative to the list, which
            // is why the event names the list as its component although the browser's handler
            // receives it.
            const auto p = list.getRowPosition (4, true).getCentre().toFloat();
            browser->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                                  &list, &list, juce::Time::getCurrentTime(), p,
                                                  juce::Time::getCurrentTime(), 1, false));
        }

        d.play (Signal::wideMix, 10);
    }

    // The settings menu and its "Interface size" submenu drawn by the editor's look-and-feel, as JUCE lays
    // them out (a real popup needs a window).
    class MenuPicture : public juce::Component
    {
    public:
        explicit MenuPicture (juce::PopupMenu m) : menu (std::move (m)) { setSize (560, 300); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff050506));
            // A component can be painted more than once; rows kept from an earlier pass would pile
            // up here.
            positions.clear();
            // The main menu goes first, since drawing it records the row positions that the search
            // below needs to place the submenu.
            drawMenu (g, menuItems (menu), { 20, 20 }, 250);

            const auto opened = std::find_if (positions.begin(), positions.end(),
                                              [] (const auto& p) { return p.first->text == "Interface size" && p.first->subMenu != nullptr; });
            if (opened != positions.end())
            {
                // A copy, not a reference: drawMenu appends to positions, which can move the
                // vector's storage and leave the iterator dangling.
                const auto [item, y] = *opened;
                // The main menu ends at x 270, so 274 leaves a gap of 4. Raising the submenu by
                // its border puts its first row level with the parent row: with the row at y 100
                // and a border of 2, the origin is 98 and the first row starts at 100.
                drawMenu (g, menuItems (*item->subMenu), { 274, y - getLookAndFeel().getPopupMenuBorderSize() }, 150);
            }
        }

    private:
        static std::vector<const juce::PopupMenu::Item*> menuItems (const juce::PopupMenu& m)
        {
            // The pointers lead into the menu itself, so it must outlive them unchanged. The
            // iterator stays on one level and does not descend into submenus.
            std::vector<const juce::PopupMenu::Item*> items;
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
                items.push_back (&it.getItem());
            return items;
        }

        void drawMenu (juce::Graphics& g, const std::vector<const juce::PopupMenu::Item*>& items, juce::Point<int> origin, int width)
        {
            auto& laf = getLookAndFeel();
            const auto border = laf.getPopupMenuBorderSize();
            std::vector<int> heights;
            // Measured in a pass of its own, as the background needs the full height before any
            // row is drawn. With a border of 2 and rows of 24, 10 and 24 the height is 62, and the
            // rows start at 2, 26 and 36.
            auto height = 2 * border;

            for (const auto* item : items)
            {
                int w = 0, h = 0;
                laf.getIdealPopupMenuItemSize (item->text, item->isSeparator, 24, w, h);
                heights.push_back (item->isSectionHeader ? juce::jmax (h, 24) : h);
                height += heights.back();
            }

            // Restores origin and clip on return; otherwise the submenu's origin would be added to
            // the main menu's and its drawing clipped to that menu.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (origin);
            g.reduceClipRegion (0, 0, width, height);
            laf.drawPopupMenuBackground (g, width, height);

            auto y = border;
            for (size_t i = 0; i < items.size(); ++i)
            {
                const auto* item = items[i];
                const juce::Rectangle<int> area (0, y, width, heights[i]);

                // "Interface size" and "100%" are drawn highlighted, as if the pointer had gone
                // through the one to the other.
                if (item->isSectionHeader)
                    laf.drawPopupMenuSectionHeader (g, area, item->text);
                else
                    laf.drawPopupMenuItem (g, area, item->isSeparator, item->isEnabled, item->text == "Interface size" || item->text == "100%",
                                           item->isTicked, item->subMenu != nullptr, item->text, {}, nullptr, nullptr);

                // Rows are drawn relative to the origin, but the submenu is placed in component
                // coordinates, so the origin is added back.
                positions.push_back ({ item, origin.y + y });
                y += heights[i];
            }
        }

        juce::PopupMenu menu;
        std::vector<std::pair<const juce::PopupMenu::Item*, int>> positions;
    };

    // A wide pad over a mono bass with air on top, the bass kept mono, the pad widened and the air widened
    // past the point where its left and right turn out of phase.
    void spectrumScene (EditorDriver& d)
    {
        d.setParameter ("lowWidth", 0.0f);
        d.setParameter ("midWidth", 140.0f);
        d.setParameter ("highWidth", 190.0f);
        d.play (Signal::padOverBass, 120);
    }

    const Scene scenes[] = {
        { "editor-60", 0.6f, [] (EditorDriver& d) { d.play (Signal::wideMix, 90); } },
        { "editor-100", 1.0f, [] (EditorDriver& d) { d.play (Signal::wideMix, 90); } },
        { "editor-200", 2.0f, [] (EditorDriver& d) { d.play (Signal::wideMix, 90); } },
        { "editor-black", 1.0f, [] (EditorDriver& d)
            {
                d.processor.setMirelFinish ((int) mirel::Finish::black);
                d.play (Signal::wideMix, 90);
            } },
        { "editor-band-drag", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("lowWidth", 40.0f);
                d.setParameter ("highWidth", 160.0f);
                d.play (Signal::wideMix, 60);
                auto& screen = d.editor->getScreen();
                auto& bands = screen.getBands();
                // The mid band's handle: its top edge, right part; dragged up by 30 pixels.
                const auto handle = bands.getLocalPoint (&screen, juce::Point<float> (560.0f, 272.0f - 125.0f));
                pressAndDrag (bands, handle, handle.translated (0.0f, -30.0f));
                d.play (Signal::wideMix, 30);
            } },
        { "editor-spread-hover", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("midWidth", 170.0f);
                d.play (Signal::wideMix, 90);
                auto& bands = d.editor->getScreen().getBands();
                // The pointer on the mid band's measured mark: the mark names the input's and the output's spread.
                const auto at = bands.spreadMarkerArea (1).getCentre();
                bands.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                                   juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &bands, &bands,
                                                   juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
                d.play (Signal::wideMix, 2);
            } },
        { "editor-solo", 1.0f, [] (EditorDriver& d)
            {
                // Two bands heard alone: their S buttons lit, the low one dark.
                d.setParameter ("midSolo", 1.0f);
                d.setParameter ("highSolo", 1.0f);
                d.play (Signal::wideMix, 90);
            } },
        { "editor-linear-phase", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("phase", 1.0f);
                d.setParameter ("lowWidth", 0.0f);
                d.setParameter ("highWidth", 150.0f);
                d.play (Signal::wideMix, 90);
            } },
        { "editor-edited-100", 1.0f, editedLongPreset },
        { "editor-edited-200", 2.0f, editedLongPreset },
        { "editor-browser", 1.0f, [] (EditorDriver& d) { openBrowser (d, {}); } },
        { "editor-browser-search", 1.0f, [] (EditorDriver& d) { openBrowser (d, "wide"); } },
        { "editor-silence", 1.0f, [] (EditorDriver& d) { d.play (Signal::silence, 150); } },
        { "editor-clipped", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("output", 6.0f);
                d.play (Signal::overload, 60);
            } },
        { "editor-stereoize", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("stereoize", 80.0f);
                d.setParameter ("lowWidth", 0.0f);
                d.play (Signal::mono, 90);
            } },
        { "editor-spectrum-100", 1.0f, spectrumScene },
        { "editor-spectrum-200", 2.0f, spectrumScene },
        // The smallest size and the other finish: the columns, handles and labels still read over the traces.
        { "editor-spectrum-60", 0.6f, spectrumScene },
        { "editor-spectrum-300", 3.0f, spectrumScene },
        { "editor-spectrum-black", 1.0f, [] (EditorDriver& d)
            {
                d.processor.setMirelFinish ((int) mirel::Finish::black);
                spectrumScene (d);
            } },
        { "editor-spectrum-hover", 1.0f, [] (EditorDriver& d)
            {
                spectrumScene (d);
                auto& bands = d.editor->getScreen().getBands();
                // The pointer at 8 kHz, low in the high band's column: the tag names the spread and correlation there.
                const juce::Point<float> at { bands.xForFrequency (8000.0f), bands.getBaseline() - 20.0f };
                bands.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                                   juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &bands, &bands,
                                                   juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
                d.play (Signal::padOverBass, 2);
            } },
        { "editor-monitoring", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("highWidth", 150.0f);
                d.setParameter ("midSolo", 1.0f);
                d.setParameter ("listen", 2.0f);
                d.play (Signal::wideMix, 90);
            } },
    };
}

namespace
{
    bool writePicture (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::cout << file.getFullPathName() << "\n";
            return true;
        }

        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return false;
    }

    // The scenes save presets: they do it in a home of their own, never in the user's.
    struct PrivateHome
    {
        PrivateHome()
        {
           #if JUCE_LINUX
            // Copied into a string, because the setenv below may invalidate what getenv returned.
            if (const auto* home = std::getenv ("HOME"))
                saved = home;
            folder.createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
           #endif
        }

        ~PrivateHome()
        {
           #if JUCE_LINUX
            ::setenv ("HOME", saved.toRawUTF8(), 1);
           #endif
            folder.deleteRecursively();
        }

        // The random part keeps runs at the same time apart, so the deletion at the end removes
        // only this run's folder.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("vornel-gallery-" + juce::Uuid().toString());
        juce::String saved;
    };
}

int renderEditorScenes (const juce::File& folder)
{
    const PrivateHome home;
    int failed = 0;

    for (const auto& scene : scenes)
    {
        EditorDriver driver (scene.windowScale);
        scene.setUp (driver);
        // The header polls whether the preset is edited on a timer, which has run by the time anyone looks.
        driver.editor->getHeader().timerCallback();

        if (! writePicture (driver.snapshot(), folder.getChildFile (juce::String (scene.name) + ".png")))
            ++failed;
    }

    {
        EditorDriver driver (1.0f);
        MenuPicture menu (driver.editor->getHeader().buildSettingsMenu());
        menu.setLookAndFeel (&driver.editor->getLookAndFeel());
        if (! writePicture (menu.createComponentSnapshot (menu.getLocalBounds(), true, 2.0f), folder.getChildFile ("settings-menu.png")))
            ++failed;
        menu.setLookAndFeel (nullptr);
    }

    // The save prompt is a real window of its own: only where there is a display.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        EditorDriver driver (1.0f);
        auto& editor = *driver.editor;
        editor.addToDesktop (0);
        editor.setVisible (true);

        // The prompt's text shows its focus, which the window takes once the window manager has mapped it.
        // Waited for before the scene plays: while the loop runs the display's own frames animate the editor
        // on the wall clock, as many as the machine's load lets through.
        const auto windowHasFocus = [&editor]
        {
            auto* peer = editor.getPeer();
            if (peer != nullptr && ! peer->isFocused())
                peer->grabFocus();
            return peer != nullptr && peer->isFocused();
        };

        for (int turn = 0; turn < 2000 && ! windowHasFocus(); ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // The scene's frames then run on a clock past every frame the display gave, one frame apart: a
        // first one at rest, so that each animation has seen a frame before the scene starts.
        driver.time = corvane::FrameSource::now() + 1.0;
        driver.frame();
        editedLongPreset (driver);
        editor.getHeader().getSaveButton().onClick();

        auto* prompt = editor.getHeader().getTextPrompt();
        auto* text = prompt != nullptr ? prompt->getTextEditor ("text") : nullptr;

        if (text == nullptr || ! text->hasKeyboardFocus (false))
        {
            std::cerr << "editor-save-prompt: the prompt's text has no keyboard focus (no window focus on this display)\n";
            ++failed;
        }
        else if (! writePicture (driver.snapshot(), folder.getChildFile ("editor-save-prompt.png")))
            ++failed;

        editor.removeFromDesktop();
    }

    return failed;
}
