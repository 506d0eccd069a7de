/*
 * Drives the editor's header bar through its buttons, menus and prompts and checks the result in
 * the processor, the preset manager and the files on disk. HeaderFixture puts a sandboxed preset
 * folder, a processor and the editor content together; tests that send clicks or keys open a
 * window first, the others call the header directly. Header updates that arrive by message or by
 * the poll timer need dispatchMessages() before they can be checked. linesOf() and find() turn a
 * popup menu into plain values, so its entries can be read and run without showing it.
 */
#include "EditorTestSupport.h"
#include "corvane/editor/ForcedSkin.h"
#include "corvane/look/Fonts.h"
#include "support/ReadOnlyFolder.h"

using namespace corvane;
using namespace corvane::test;
using namespace testing_support;

namespace
{
    class HeaderFixture : public testing::Test
    {
    protected:
        HeaderFixture()
        {
            // The file has to exist before the processor is built: tests find Beta in the preset
            // list without asking for a rescan.
            writeUserPreset (home.presets(), "Beta", 150.0f);
            processor = std::make_unique<width::WidthProcessor>();
            content = std::make_unique<EditorContent> (*processor);
        }

        ~HeaderFixture() override
        {
            // The window shows content and content uses the processor, so they go in that order.
            // Messages still queued by the teardown then run while the processor is alive.
            window.reset();
            content.reset();
            dispatchMessages();
        }

        void showWindow() { window = std::make_unique<DesktopWindow> (*content); }

        HeaderBar& header() { return content->header; }
        PresetManager& presets() { return processor->getPresetManager(); }

        // Gives the position of the first entry with that name, or -1. Saving, renaming or
        // rescanning can move entries, so look the index up again afterwards instead of keeping
        // it.
        int indexOf (const juce::String& name)
        {
            const auto& entries = presets().getEntries();

            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].name == name)
                    return (int) i;

            return -1;
        }

        // Needs an open prompt: EXPECT_NE only records a failure and does not stop the dereference
        // after it.
        juce::AlertWindow& prompt()
        {
            auto* p = header().getTextPrompt();
            EXPECT_NE (p, nullptr);
            return *p;
        }

        juce::TextEditor& promptText() { return *prompt().getTextEditor ("text"); }

        // Types into the prompt and answers with a key, the way the user does.
        void answerPrompt (const juce::String& text, int keyCode)
        {
            promptText().setText (text, true);
            // showWindow() must have been called, as the key goes in through the window. The loop
            // below ends as soon as the prompt is gone; a refused name leaves a prompt open, so
            // the wait can then run through all 100 turns.
            PeerInput::press (*content, juce::KeyPress (keyCode));

            // The prompt closes two message-loop turns later (its modal callback, then its removal), which
            // under Wine can take longer than one short dispatch.
            for (int turn = 0; turn < 100 && header().getTextPrompt() != nullptr; ++turn)
                dispatchMessages (20);
        }

        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor;
        std::unique_ptr<EditorContent> content;
        std::unique_ptr<DesktopWindow> window;
        PeerInput input;
    };

    // One menu entry as plain values. text and action are copies, but subMenu still belongs to the
    // menu it was read from and is valid only as long as that menu lives.
    struct MenuLine
    {
        juce::String text;
        bool ticked = false;
        bool header = false;
        const juce::PopupMenu* subMenu = nullptr;
        std::function<void()> action;
    };

    // Lists one level only; an entry that opens a submenu keeps it in subMenu, to be passed to
    // this function in turn.
    std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuLine> lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            lines.push_back ({ item.text, item.isTicked, item.isSectionHeader, item.subMenu.get(), item.action });
        }

        return lines;
    }

    const MenuLine* find (const std::vector<MenuLine>& lines, const juce::String& text)
    {
        for (const auto& line : lines)
            if (line.text == text)
                return &line;

        return nullptr;
    }
}

TEST_F (HeaderFixture, layoutOfTheImagersHeader)
{
    const ScopedMaterialLook look;
    header().setBounds (0, 0, 820, 52);
    // setBounds() calls resized() only when the size changes, so the explicit call lays the header
    // out under the material look even if it was 820 x 52 already.
    header().resized();

    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // The preset field sits 4 px from its arrows: 245 + 28 + 4 = 277, and 277 + 238 + 4 = 519.
    // Save touches the next arrow at 547, and the settings button ends at 778 + 30 = 808, 12 px
    // short of the right edge.
    const Case cases[] = {
        { &header().getPrevButton(), { 245, 8, 28, 34 } },
        { &header().getPresetField(), { 277, 8, 238, 34 } },
        { &header().getNextButton(), { 519, 8, 28, 34 } },
        { &header().getSaveButton(), { 547, 8, 28, 34 } },
        { &header().getUndoButton(), { 596, 8, 28, 34 } },
        { &header().getRedoButton(), { 626, 8, 28, 34 } },
        { &header().getAChip(), { 670, 11, 30, 28 } },
        { &header().getBChip(), { 704, 11, 30, 28 } },
        { &header().getCopyButton(), { 738, 8, 28, 34 } },
        { &header().getSettingsButton(), { 778, 8, 30, 34 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getTitle();

    EXPECT_EQ (header().getBrandArea(), juce::Rectangle<int> (12, 8, 300, 34));

    // Ten controls in focus order and the monitoring badge (hidden while nothing is monitored), each with its hint.
    EXPECT_EQ (header().getNumChildComponents(), 11);
    EXPECT_FALSE (header().getMonitoringBadge().isVisible());
    for (auto* child : header().getChildren())
        EXPECT_TRUE (child->getProperties()["corvaneHelp"].toString().isNotEmpty()) << child->getTitle();
    EXPECT_EQ (header().getUndoButton().getTitle(), juce::String ("Undo"));
    EXPECT_EQ (header().getSettingsButton().getTitle(), juce::String ("Settings"));
}

TEST_F (HeaderFixture, undoAndRedoFollowTheUndoManager)
{
    showWindow();
    auto& undo = header().getUndoButton();
    auto& redo = header().getRedoButton();
    EXPECT_FALSE (undo.isActive());
    EXPECT_FALSE (redo.isActive());

    // Inactive: visible and focusable, but a click does nothing.
    input.click (undo);
    EXPECT_TRUE (undo.isVisible());
    EXPECT_TRUE (undo.getWantsKeyboardFocus());

    editPlain (*processor, "midWidth", 160.0f);
    dispatchMessages();
    EXPECT_TRUE (undo.isActive());
    EXPECT_FALSE (redo.isActive());

    // The value is checked before any message is dispatched, so the click itself must undo the
    // edit. The button states are checked only after the dispatch.
    input.click (undo);
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 100.0f);
    dispatchMessages();
    EXPECT_FALSE (undo.isActive());
    EXPECT_TRUE (redo.isActive());

    input.click (redo);
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 160.0f);
    dispatchMessages();
    EXPECT_TRUE (undo.isActive());
    EXPECT_FALSE (redo.isActive());
}

TEST_F (HeaderFixture, theChipsFollowTheABStoreAndTheLitChipStaysLit)
{
    showWindow();
    auto& ab = processor->getABCompare();
    auto& a = header().getAChip();
    auto& b = header().getBChip();
    EXPECT_TRUE (a.isOn);
    EXPECT_FALSE (b.isOn);

    struct Step
    {
        ToggleChip* chip;
        int slot;
    };

    // Both chips are clicked twice in a row, since a click on the lit chip must keep its slot and
    // not switch to the other. The glides are read with no dispatch in between, so they have to
    // reach their end value within the click.
    for (const auto& step : { Step { &b, 1 }, Step { &b, 1 }, Step { &a, 0 }, Step { &a, 0 }, Step { &b, 1 } })
    {
        input.click (*step.chip);
        EXPECT_EQ (ab.activeSlot(), step.slot);
        EXPECT_EQ (a.isOn, step.slot == 0);
        EXPECT_EQ (b.isOn, step.slot == 1);
        EXPECT_FLOAT_EQ (a.stateGlide.current, step.slot == 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ (b.stateGlide.current, step.slot == 1 ? 1.0f : 0.0f);
    }

    // A switch made elsewhere (a host state load, another view) shows at its change message.
    ab.select (0);
    dispatchMessages();
    EXPECT_TRUE (a.isOn);
    EXPECT_FALSE (b.isOn);

    // Copy hands the live settings to the other slot.
    setPlain (*processor, "lowWidth", 30.0f);
    input.click (header().getCopyButton());
    // Slot 0 was live when 30 was set, so finding 30 after the move to slot 1 shows that Copy
    // wrote it there.
    ab.select (1);
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 30.0f);
}

TEST_F (HeaderFixture, presetNameAndEditedMarkerFollowThePresetManager)
{
    showWindow();
    auto& field = header().getPresetField();
    EXPECT_EQ (field.name, juce::String ("Default"));

    // No preset is loaded yet, so next goes to the first entry, and prev from there wraps to Beta,
    // the last one.
    input.click (header().getNextButton());
    dispatchMessages();
    EXPECT_EQ (field.name, juce::String ("Safe Master Widen"));
    input.click (header().getPrevButton()); // wraps round to the last entry
    dispatchMessages();
    EXPECT_EQ (field.name, juce::String ("Beta"));
    EXPECT_FALSE (field.edited);

    // Parameter moves send no message: the "*" shows at the next poll and goes when the value returns.
    setPlain (*processor, "midWidth", 90.0f);
    dispatchMessages();
    EXPECT_FALSE (field.edited);
    // 400 is longer than the 250 ms poll interval, so a poll falls within it. The shorter dispatch
    // above has to end before a poll for its check to hold.
    dispatchMessages (400);
    EXPECT_TRUE (field.edited);
    // 150 is the midWidth the fixture wrote into Beta. Calling timerCallback() runs the poll at
    // once instead of waiting for it.
    setPlain (*processor, "midWidth", 150.0f);
    header().timerCallback();
    EXPECT_FALSE (field.edited);
    EXPECT_TRUE (header().isTimerRunning());
    EXPECT_EQ (header().getTimerInterval(), 250);
}

TEST_F (HeaderFixture, longNamesAreCutWithAnEllipsis)
{
    const ScopedMaterialLook look;
    header().setBounds (0, 0, 820, 52);
    auto& field = header().getPresetField();
    const auto font = interfaceFont (14.0f, weight::medium);

    struct Case
    {
        const char* name;
        bool edited;
        const char* shown; // nullptr: cut, checked by the rules below
    };

    // The last case has a fixed result because the spaces before the cut are dropped: "Wide..." is
    // shorter than the longest prefix that fits, so the general rule would fail on it.
    const Case cases[] = {
        { "Beta", false, "Beta" },
        { "Beta", true, "Beta" },
        { "A preset name far too long to fit into the field at all", false, nullptr },
        { "A preset name far too long to fit into the field at all", true, nullptr },
        { "Wide                                                         spaces", false, "Wide..." },
    };

    for (const auto& c : cases)
    {
        field.name = c.name;
        field.edited = c.edited;
        const auto shown = field.displayedName();

        if (c.shown != nullptr)
        {
            EXPECT_EQ (shown, juce::String (c.shown));
            continue;
        }

        // The longest prefix that fits with "...": one more character would not.
        ASSERT_TRUE (shown.endsWith ("..."));
        const auto prefix = shown.dropLastCharacters (3);
        EXPECT_TRUE (juce::String (c.name).startsWith (prefix));
        // Unedited this is 238 - 20 - 12 - 4 = 202 px. An edited name also loses the star's
        // rounded-up width plus 3 px, taken twice.
        const auto available = 238.0f - 20.0f - 12.0f - 4.0f - (c.edited ? 2.0f * (float) (std::ceil (interfaceFont (15.0f, weight::bold).getStringWidthFloat ("*")) + 3.0f) : 0.0f);
        EXPECT_LE (font.getStringWidthFloat (shown), available);
        const auto longer = juce::String (c.name).substring (0, prefix.length() + 1) + "...";
        EXPECT_GT (font.getStringWidthFloat (longer), available);
    }

    // The edited star takes room from the name.
    field.name = cases[2].name;
    field.edited = false;
    const auto plainCut = field.displayedName();
    field.edited = true;
    EXPECT_LT (field.displayedName().length(), plainCut.length());
}

TEST_F (HeaderFixture, settingsMenuHasVersionSizesSkinProductEntriesAndDefault)
{
    float chosenScale = 0.0f;
    std::optional<Skin> chosenSkin;
    header().onScale = [&] (float s) { chosenScale = s; };
    header().onSkin = [&] (Skin s) { chosenSkin = s; };
    header().onSettingsMenu = [] (juce::PopupMenu& menu) { menu.addItem (99, "Product entry"); };

    // 1.24 is 0.01 away from 1.25, so 125% is ticked below although the stored scale is not
    // exactly that size.
    processor->setUiScale (1.24f);
    // A forced skin would remove the Skin entry and shift the indices used below.
    setForcedSkin (std::nullopt);
    const auto menu = header().buildSettingsMenu();
    const auto lines = linesOf (menu);

    ASSERT_EQ (lines.size(), 5u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "Stereo Imager  v" + juce::String (JucePlugin_VersionString));
    EXPECT_EQ (lines[1].text, juce::String ("Interface size"));
    EXPECT_EQ (lines[2].text, juce::String ("Skin"));
    EXPECT_EQ (lines[3].text, juce::String ("Product entry"));
    EXPECT_EQ (lines[4].text, juce::String ("Load Default preset"));

    const auto sizes = linesOf (*lines[1].subMenu);
    juce::StringArray texts, ticked;
    for (const auto& line : sizes)
    {
        texts.add (line.text);
        if (line.ticked)
            ticked.add (line.text);
    }
    EXPECT_EQ (texts, juce::StringArray ("75%", "100%", "125%", "150%", "175%", "200%"));
    EXPECT_EQ (ticked, juce::StringArray ("125%"));

    find (sizes, "175%")->action();
    EXPECT_FLOAT_EQ (chosenScale, 1.75f);

    const auto skins = linesOf (*lines[2].subMenu);
    ASSERT_EQ (skins.size(), 2u);
    EXPECT_EQ (skins[0].text, juce::String ("Instrument (light)"));
    EXPECT_EQ (skins[1].text, juce::String ("Studio (dark)"));
    skins[0].action();
    EXPECT_EQ (chosenSkin, Skin::instrument);

    setPlain (*processor, "output", -6.0f);
    // Moves to another preset first. The processor starts out as Default, so without this the name
    // check would pass even if the action did nothing.
    presets().loadPreset (0);
    lines[4].action();
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));
    EXPECT_FLOAT_EQ (plain (*processor, "output"), 0.0f);

    // The 0.02 rule on both sides of 1.25, and nothing ticked between two sizes.
    for (const auto& [stored, expected] : { std::pair { 1.27f, "" }, std::pair { 1.0f, "100%" }, std::pair { 1.981f, "200%" },
                                            std::pair { 0.7f, "" } })
    {
        // 1.27 sits at the 0.02 limit and gets no tick, 1.981 is 0.019 below 2 and does, and 0.7
        // is 0.05 below the smallest size. The temporary menu lives until linesOf() has copied the
        // submenu's lines, so the loop does not depend on it.
        processor->setUiScale (stored);
        juce::String tickedNow;
        for (const auto& line : linesOf (*linesOf (header().buildSettingsMenu())[1].subMenu))
            if (line.ticked)
                tickedNow = line.text;
        EXPECT_EQ (tickedNow, juce::String (expected)) << stored;
    }

    // A forced skin is not offered.
    setForcedSkin (Skin::material);
    const auto forced = linesOf (header().buildSettingsMenu());
    // Put back before the checks, as the setting is not tied to this header and would carry over.
    // The menu behind forced is already gone, so only its texts and its size may be used, not its
    // subMenu pointers.
    setForcedSkin (std::nullopt);
    EXPECT_EQ (find (forced, "Skin"), nullptr);
    EXPECT_EQ (forced.size(), 4u);
}

TEST_F (HeaderFixture, menuActionsOutliveNothing)
{
    const auto menu = header().buildSettingsMenu();
    auto lines = linesOf (menu);
    auto sizeAction = linesOf (*lines[1].subMenu)[0].action;
    auto loadDefault = lines.back().action;

    // Loading a preset makes a late Default load visible in the name. Both actions then run after
    // the header was destroyed, as from a menu that outlived the editor, and must return without
    // touching it.
    presets().loadPreset (0);
    content.reset();
    sizeAction();
    loadDefault();
    EXPECT_NE (processor->getPresetName(), juce::String ("Default"));
}

TEST_F (HeaderFixture, savePromptTrimsIgnoresEmptyNamesAndCancels)
{
    showWindow();

    struct Case
    {
        const char* typed;
        int key;
        const char* savedFile; // nullptr: nothing saved
    };

    const Case cases[] = {
        { "  Bright Mix  ", juce::KeyPress::returnKey, "Bright Mix" },
        { "   ", juce::KeyPress::returnKey, nullptr },
        { "", juce::KeyPress::returnKey, nullptr },
        { "Cancelled", juce::KeyPress::escapeKey, nullptr },
    };

    // The cases build on each other: the first saves Bright Mix, which becomes the current name
    // that the later prompts start from. Blank input must save nothing rather than fall back to
    // that name.
    for (const auto& c : cases)
    {
        const auto before = home.presets().findChildFiles (juce::File::findFiles, false).size();
        input.click (header().getSaveButton());
        ASSERT_NE (header().getTextPrompt(), nullptr);
        EXPECT_EQ (prompt().getName(), juce::String ("Save preset"));
        EXPECT_EQ (promptText().getText(), processor->getPresetName()) << "starts from the current name";
        EXPECT_EQ (promptText().getHighlightedText(), processor->getPresetName());
        EXPECT_TRUE (promptText().hasKeyboardFocus (false));

        answerPrompt (c.typed, c.key);
        EXPECT_EQ (header().getTextPrompt(), nullptr) << c.typed;

        const auto after = home.presets().findChildFiles (juce::File::findFiles, false).size();

        if (c.savedFile == nullptr)
        {
            EXPECT_EQ (after, before) << c.typed;
            continue;
        }

        EXPECT_TRUE (home.presets().getChildFile (juce::String (c.savedFile) + ".corvanepreset").existsAsFile());
        EXPECT_EQ (processor->getPresetName(), juce::String (c.savedFile));
        EXPECT_EQ (header().getPresetField().name, juce::String (c.savedFile));
    }
}

TEST_F (HeaderFixture, savingOverAUserPresetKeepsTheOlderFileInTheTrash)
{
    showWindow();
    const auto file = home.presets().getChildFile ("Beta.corvanepreset");
    const auto older = file.loadFileAsString();

    setPlain (*processor, "midWidth", 190.0f);
    input.click (header().getSaveButton());
    answerPrompt ("Beta", juce::KeyPress::returnKey);

    // The documented overwrite...
    presets().loadInit();
    // Init has just replaced the live settings, so 190 can only come out of the rewritten file.
    presets().loadPreset (indexOf ("Beta"));
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 190.0f);

    // ...with the older file restorable from the trash, where it came from.
    EXPECT_TRUE (home.isInTrash ("Beta.corvanepreset"));
   #if ! JUCE_WINDOWS // the desktop trash can be read back; the recycle bin only tells that it holds the file
    const auto trash = home.home().getChildFile (".local/share/Trash");
    EXPECT_EQ (trash.getChildFile ("files/Beta.corvanepreset").loadFileAsString(), older);
    EXPECT_TRUE (trash.getChildFile ("info/Beta.corvanepreset.trashinfo").loadFileAsString()
                     .contains ("Path=" + FreedesktopTrash::encodePath (file.getFullPathName())));

    // A second overwrite keeps both older versions.
    setPlain (*processor, "midWidth", 10.0f);
    ASSERT_TRUE (presets().savePreset ("Beta"));
    // The plain name is taken in the trash by the first overwrite, so the second version gets .2
    // before its extension.
    EXPECT_TRUE (trash.getChildFile ("files/Beta.2.corvanepreset").existsAsFile());
   #else
    juce::ignoreUnused (older);
   #endif
}

#if ! JUCE_WINDOWS // a read-only folder needs Unix permissions
TEST_F (HeaderFixture, aSaveThatCannotGoThroughAsksAgainWithTheReason)
{
    showWindow();
    const auto file = home.presets().getChildFile ("Beta.corvanepreset");
    const auto older = file.loadFileAsString();

    {
        ReadOnlyFolder readOnly (home.presets());

        // A user who may write regardless of permissions, such as root, would let the saves
        // succeed and make the checks below meaningless, so the test stops here.
        ASSERT_TRUE (readOnly.isEffective()) << "this file system lets the test user write anyway";

        setPlain (*processor, "midWidth", 190.0f);
        input.click (header().getSaveButton());
        answerPrompt ("Beta", juce::KeyPress::returnKey);

        // Nothing overwritten, nothing moved, and the prompt is back with the name and the reason.
        EXPECT_EQ (file.loadFileAsString(), older);
        ASSERT_NE (header().getTextPrompt(), nullptr);
        EXPECT_EQ (promptText().getText(), juce::String ("Beta"));
        EXPECT_TRUE (header().getPromptMessage().contains ("cannot be written")) << header().getPromptMessage();

        // A new name cannot help while the folder is read-only: no file appears and the prompt
        // comes back, until Escape gives up.
        answerPrompt ("New One", juce::KeyPress::returnKey);
        EXPECT_FALSE (home.presets().getChildFile ("New One.corvanepreset").exists());
        ASSERT_NE (header().getTextPrompt(), nullptr);
        answerPrompt ("", juce::KeyPress::escapeKey);
    }

    EXPECT_EQ (header().getTextPrompt(), nullptr);
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 190.0f) << "the settings are still there to save elsewhere";
    // The failed save must not have moved the older file away before finding out that the new one
    // could not be written.
    EXPECT_FALSE (home.home().getChildFile (".local/share/Trash/files/Beta.corvanepreset").exists());
}
#endif

TEST_F (HeaderFixture, renamePromptRenamesTheRequestedPresetOrSaysWhyNot)
{
    showWindow();
    writeUserPreset (home.presets(), "Other");
    presets().rescan();
    // Beta is loaded and starred so that the end of the test can check that both the current name
    // and the favourite key follow the rename.
    presets().loadPreset (indexOf ("Beta"));
    presets().setFavourite (indexOf ("Beta"), true);

    header().showPresetBrowser ({});
    auto* browser = header().getPresetBrowser();
    ASSERT_NE (browser, nullptr);
    // Takes the place of a click on the rename entry: the handler gets the index and the key of
    // the preset the menu was opened for.
    browser->handleActionsMenuResult (PresetBrowser::renameItem, indexOf ("Beta"), "U:Beta");
    dispatchMessages();
    EXPECT_EQ (header().getPresetBrowser(), nullptr) << "renaming closes the browser";
    ASSERT_NE (header().getTextPrompt(), nullptr);
    EXPECT_EQ (prompt().getName(), juce::String ("Rename preset"));
    EXPECT_EQ (promptText().getText(), juce::String ("Beta"));

    // Taken name: refused with the reason, the prompt keeps the text.
    answerPrompt ("Other", juce::KeyPress::returnKey);
    ASSERT_NE (header().getTextPrompt(), nullptr);
    EXPECT_TRUE (header().getPromptMessage().contains ("already exists")) << header().getPromptMessage();
    EXPECT_EQ (promptText().getText(), juce::String ("Other"));

    // The spaces are trimmed, as when saving. A favourite's key is U: plus the preset name, so the
    // star has to move from U:Beta to U:Beta Two.
    answerPrompt ("  Beta Two ", juce::KeyPress::returnKey);
    EXPECT_EQ (header().getTextPrompt(), nullptr);
    EXPECT_TRUE (home.presets().getChildFile ("Beta Two.corvanepreset").existsAsFile());
    EXPECT_FALSE (home.presets().getChildFile ("Beta.corvanepreset").exists());
    EXPECT_EQ (processor->getPresetName(), juce::String ("Beta Two"));
    EXPECT_TRUE (presets().getFavourites().contains ("U:Beta Two"));
    EXPECT_EQ (header().getPresetField().name, juce::String ("Beta Two"));
}

TEST_F (HeaderFixture, theBrowserAndThePromptCloseWithTheHeader)
{
    showWindow();
    header().showPresetBrowser ("wide");
    input.click (header().getSaveButton());
    ASSERT_NE (header().getTextPrompt(), nullptr);
    ASSERT_NE (header().getPresetBrowser(), nullptr);

    // These pointers turn null when their component is deleted, so they can be read after the
    // header is gone. They are taken before the toggle below, so browser follows the first browser
    // and not the fresh one.
    juce::Component::SafePointer<juce::Component> browser (header().getPresetBrowser());
    juce::Component::SafePointer<juce::Component> prompt (header().getTextPrompt());
    auto& field = header().getPresetField();
    field.onClick(); // closes the browser...
    field.onClick(); // ...and opens a fresh one

    // Nothing here answers the prompt: destroying content has to take it down, and the dispatch
    // lets a deferred removal finish before the pointers are read.
    window.reset();
    content.reset();
    dispatchMessages (20);
    EXPECT_EQ (browser, nullptr);
    EXPECT_EQ (prompt, nullptr);
}
