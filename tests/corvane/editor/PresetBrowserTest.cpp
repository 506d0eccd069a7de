#include "EditorTestSupport.h"
#include "support/PointerFocus.h"
#include "support/ReadOnlyFolder.h"

using namespace corvane;
using namespace corvane::test;
using namespace testing_support;

namespace
{
    class PresetBrowserFixture : public testing::Test
    {
    protected:
        PresetBrowserFixture()
        {
            for (auto* name : { "Alpha", "Beta", "Gamma" })
                writeUserPreset (home.presets(), name);

            processor = std::make_unique<width::WidthProcessor>();
            content = std::make_unique<EditorContent> (*processor);
            window = std::make_unique<DesktopWindow> (*content);
        }

        ~PresetBrowserFixture() override
        {
            window.reset();
            content.reset();
            dispatchMessages();
        }

        HeaderBar& header() { return content->header; }
        PresetManager& presets() { return processor->getPresetManager(); }

        PresetBrowser& open (const juce::String& search = {})
        {
            if (header().getPresetBrowser() == nullptr)
                header().showPresetBrowser (search);

            auto* browser = header().getPresetBrowser();
            EXPECT_NE (browser, nullptr);
            return *browser;
        }

        PresetBrowser* browser() { return header().getPresetBrowser(); }

        int indexOf (const juce::String& name)
        {
            const auto& entries = presets().getEntries();

            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].name == name)
                    return (int) i;

            return -1;
        }

        juce::String selectedName()
        {
            const auto i = browser()->getSelectedIndex();
            return i < 0 ? juce::String ("(none)") : presets().getEntries()[(size_t) i].name;
        }

        // The first list row that shows a preset of that name (or the header of that text).
        int rowOf (const juce::String& text)
        {
            const auto& rows = browser()->getRows();

            for (size_t r = 0; r < rows.size(); ++r)
                if (rows[r].text == text)
                    return (int) r;

            ADD_FAILURE() << "no row " << text;
            return -1;
        }

        // A point in a row of the list, x measured from the row's left edge (negative: from its right edge).
        juce::Point<int> pointInRow (int row, int x)
        {
            auto& list = browser()->getList();
            list.scrollToEnsureRowIsOnscreen (row);
            const auto area = list.getRowPosition (row, true);
            return { x >= 0 ? area.getX() + x : area.getRight() + x, area.getCentreY() };
        }

        void clickRow (const juce::String& text, int x = 40)
        {
            const auto row = rowOf (text);
            input.click (browser()->getList(), pointInRow (row, x));
        }

        bool press (const juce::KeyPress& key) { return PeerInput::press (*content, key); }

        void type (const juce::String& text)
        {
            for (auto c : text)
                press (juce::KeyPress (0, {}, c));

            dispatchMessages();
        }

        std::vector<juce::String> menuTexts()
        {
            std::vector<juce::String> texts;
            const auto menu = browser()->buildActionsMenu();

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                texts.push_back (it.getItem().isSeparator ? juce::String ("--") : it.getItem().text);

            return texts;
        }

        void chooseMenuItem (int item)
        {
            const auto i = presets().getCurrentIndex();
            browser()->handleActionsMenuResult (item, i, presets().favouriteKey (i));
            dispatchMessages();
        }


        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor;
        std::unique_ptr<EditorContent> content;
        std::unique_ptr<DesktopWindow> window;
        PeerInput input;
    };
}

TEST_F (PresetBrowserFixture, opensUnderThePresetClusterWithFocusInTheSearchBox)
{
    auto& b = open();

    EXPECT_EQ (b.getParentComponent(), content.get());
    // Top at the header's bottom - 4; centred under prev..save (245..575); 400 wide, at most 430 high.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (210, 48, 400, 430));
    EXPECT_TRUE (b.getSearchBox().hasKeyboardFocus (false));
    EXPECT_FALSE (b.getWantsKeyboardFocus());

    // Groups in order of first appearance, the user files last; with nothing loaded the first preset is selected.
    const auto& rows = b.getRows();
    ASSERT_GE (rows.size(), 4u);
    EXPECT_EQ (rows[0], (BrowserRow { true, "Mastering", -1 }));
    EXPECT_EQ (rows[rows.size() - 4], (BrowserRow { true, "User", -1 }));
    EXPECT_EQ (rows.back().text, juce::String ("Gamma"));
    EXPECT_EQ (selectedName(), juce::String ("Safe Master Widen"));

    // A file added elsewhere shows up the next time the browser opens.
    writeUserPreset (home.presets(), "Delta");
    header().showPresetBrowser ({});
    EXPECT_EQ (browser(), nullptr);
    open();
    EXPECT_GE (rowOf ("Delta"), 0);
}

TEST_F (PresetBrowserFixture, theLoadedPresetIsSelectedWhenTheBrowserOpens)
{
    presets().loadPreset (indexOf ("Beta"));
    open();
    EXPECT_EQ (selectedName(), juce::String ("Beta"));
}

TEST_F (PresetBrowserFixture, arrowsAndPagesMoveTheSelectionWithoutWrapping)
{
    open();

    struct Step
    {
        int keyCode;
        const char* expected;
    };

    // 17 presets: 14 factory in their groups, then Alpha, Beta, Gamma.
    const Step steps[] = {
        { juce::KeyPress::upKey, "Safe Master Widen" },
        { juce::KeyPress::downKey, "Master Widen" },
        { juce::KeyPress::pageDownKey, "Mono Source Widen" },
        { juce::KeyPress::pageDownKey, "Gamma" },
        { juce::KeyPress::downKey, "Gamma" },
        { juce::KeyPress::pageUpKey, "Airy Top" },
        { juce::KeyPress::upKey, "Focus Centre" },
        { juce::KeyPress::pageUpKey, "Safe Master Widen" },
    };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (press (juce::KeyPress (step.keyCode)));
        EXPECT_EQ (selectedName(), juce::String (step.expected)) << "after key " << step.keyCode;
        EXPECT_EQ (browser()->getHoveredIndex(), -1);
    }

    // Nothing was loaded by moving, and the text field kept its (empty) text.
    EXPECT_EQ (presets().getCurrentIndex(), -1);
    EXPECT_TRUE (browser()->getSearchBox().getText().isEmpty());

    // The selected row is scrolled into view.
    press (juce::KeyPress (juce::KeyPress::pageDownKey));
    press (juce::KeyPress (juce::KeyPress::pageDownKey));
    auto& list = browser()->getList();
    const auto row = rowOf ("Gamma");
    EXPECT_TRUE (list.getViewport()->getViewArea().contains (list.getRowPosition (row, false)));
}

TEST_F (PresetBrowserFixture, returnLoadsTheSelectionAndClosesEscapeOnlyCloses)
{
    open();
    press (juce::KeyPress (juce::KeyPress::downKey));
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    dispatchMessages();
    EXPECT_EQ (browser(), nullptr);
    EXPECT_EQ (presets().getCurrentIndex(), -1);

    open();
    press (juce::KeyPress (juce::KeyPress::downKey));
    press (juce::KeyPress (juce::KeyPress::returnKey));
    dispatchMessages();
    EXPECT_EQ (browser(), nullptr);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Master Widen"));
}

TEST_F (PresetBrowserFixture, typingFiltersWithCountTagsAndNoPresetsMatch)
{
    open();
    type ("gam");

    ASSERT_EQ (browser()->getRows().size(), 2u);
    EXPECT_EQ (browser()->getRows()[0], (BrowserRow { true, "1 preset", -1 }));
    EXPECT_EQ (selectedName(), juce::String ("Gamma"));

    type ("zz");
    EXPECT_EQ (browser()->getRows(), (std::vector<BrowserRow> { { true, "No presets match", -1 } }));
    EXPECT_EQ (browser()->getSelectedIndex(), -1);

    // Arrows find nothing to move to; Return loads nothing and closes.
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (browser()->getSelectedIndex(), -1);
    press (juce::KeyPress (juce::KeyPress::returnKey));
    dispatchMessages();
    EXPECT_EQ (browser(), nullptr);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));

    // An initial search text from the opener filters at once.
    open ("wide guitars");
    EXPECT_EQ (browser()->getRows().size(), 2u);
    EXPECT_EQ (selectedName(), juce::String ("Wide Guitars"));
}

TEST_F (PresetBrowserFixture, clicksLoadOrStarAndTheBrowserStaysOpen)
{
    open();

    struct Case
    {
        const char* row;
        int x; // from the left, or from the right when negative
        const char* loaded; // preset name afterwards
        bool favourite;     // of that row afterwards
    };

    const Case cases[] = {
        { "Beta", 40, "Beta", false },          // the name loads
        { "Alpha", -12, "Beta", true },         // the rightmost 30 px toggle the star and do not load
        { "Alpha", -29, "Beta", false },        // still inside the star column
        { "Gamma", -31, "Gamma", false },       // just left of it loads
        { "Mono Bass", 14, "Mono Bass", false },
    };

    for (const auto& c : cases)
    {
        clickRow (c.row, c.x);
        dispatchMessages();
        ASSERT_NE (browser(), nullptr) << c.row;
        EXPECT_EQ (selectedName(), juce::String (c.row));
        EXPECT_EQ (processor->getPresetName(), juce::String (c.loaded)) << c.row << " at " << c.x;
        EXPECT_EQ (presets().isFavourite (indexOf (c.row)), c.favourite) << c.row << " at " << c.x;
    }

    // Headers do nothing.
    clickRow ("User");
    dispatchMessages();
    EXPECT_EQ (selectedName(), juce::String ("Mono Bass"));
    EXPECT_NE (browser(), nullptr);

    // Focus never left the search box.
    EXPECT_TRUE (browser()->getSearchBox().hasKeyboardFocus (false));
}

TEST_F (PresetBrowserFixture, hoverFollowsPresetRowsOnly)
{
    auto& b = open();
    auto& list = b.getList();

    input.moveTo (list, pointInRow (rowOf ("Beta"), 60));
    EXPECT_EQ (b.getHoveredIndex(), indexOf ("Beta"));

    input.moveTo (list, pointInRow (rowOf ("Mastering"), 60));
    EXPECT_EQ (b.getHoveredIndex(), -1);

    input.moveTo (list, pointInRow (rowOf ("Alpha"), 60));
    EXPECT_EQ (b.getHoveredIndex(), indexOf ("Alpha"));

    input.moveTo (*content, { 700, 500 });
    EXPECT_EQ (b.getHoveredIndex(), -1);

    EXPECT_EQ (b.getMouseCursorForRow (rowOf ("Alpha")), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (b.getMouseCursorForRow (rowOf ("User")), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (b.getMouseCursorForRow (999), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (PresetBrowserFixture, closesOnAClickElsewhereInTheWindowOnly)
{
    juce::Component otherWindow;
    otherWindow.setSize (100, 100);
    DesktopWindow other (otherWindow, { 1000, 0 });

    open();

    // The browser itself, its keys and the preset field's own toggle do not count as "elsewhere".
    input.click (browser()->getSearchBox());
    input.click (browser()->getKey (PresetBrowser::initKey));
    input.click (otherWindow);
    dispatchMessages();
    ASSERT_NE (browser(), nullptr);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Init"));

    input.click (header().getPresetField());
    dispatchMessages();
    EXPECT_EQ (browser(), nullptr) << "the field toggles the browser";
    input.click (header().getPresetField());
    dispatchMessages();
    ASSERT_NE (browser(), nullptr) << "and opens it again";

    input.click (content->plate, { 20, 400 });
    dispatchMessages();
    EXPECT_EQ (browser(), nullptr);

    // A click on another header control also closes it.
    open();
    input.click (header().getUndoButton());
    dispatchMessages();
    EXPECT_EQ (browser(), nullptr);
}

TEST_F (PresetBrowserFixture, anOpenActionsMenuKeepsTheBrowserOpen)
{
    // A menu stays open only while its process has the focus: an ordinary window, as a host gives the
    // editor, and the pointer brought into it (a temporary window never gets the focus under Wine).
    // The suite runs this test alone on its display; should another window still take the focus, a menu
    // that closed because the focus went elsewhere is opened again; one that closed with the focus held fails.
    content->addToDesktop (0);
    PresetBrowser* b = nullptr;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ASSERT_TRUE (testing_support::focusByPointer (*content)) << "the window manager did not give the window the focus";
        content->grabKeyboardFocus();
        b = &open();
        b->showActionsMenu();
        dispatchMessages (50);

        if (b->isMenuOpen() || juce::Process::isForegroundProcess())
            break;
    }

    ASSERT_TRUE (b->isMenuOpen());

    ASSERT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the test display closed the menu at once";

    dispatchMessages (50);
    EXPECT_FALSE (b->isMenuOpen()) << "dismissing clears the flag";

    // The flag alone decides: a click elsewhere while the menu shows is the menu's own.
    b->showActionsMenu();
    input.click (content->plate, { 20, 400 });
    dispatchMessages (50);
    ASSERT_NE (browser(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    dispatchMessages (50);
}

TEST_F (PresetBrowserFixture, theActionsMenuOffersWhatTheLoadedPresetAllows)
{
    // A separator with nothing above it is left out.
    const std::vector<juce::String> tail { "Use current settings as Default", "Show presets folder" };

    open();
    EXPECT_EQ (menuTexts(), tail) << "nothing loaded";

    presets().loadInit();
    EXPECT_EQ (menuTexts(), tail) << "Init";

    presets().loadPreset (indexOf ("Mono Bass"));
    EXPECT_EQ (menuTexts(), (std::vector<juce::String> { "Add \"Mono Bass\" to favourites", "--",
                                                         "Use current settings as Default", "Show presets folder" }));

    presets().loadPreset (indexOf ("Beta"));
    presets().setFavourite (indexOf ("Beta"), true);
    ASSERT_TRUE (presets().saveAsDefault());
    EXPECT_EQ (menuTexts(), (std::vector<juce::String> { "Remove \"Beta\" from favourites", "Rename \"Beta\"...",
                                                         "Delete \"Beta\" (to Recycle Bin)", "--",
                                                         "Use current settings as Default", "Reset Default to Init",
                                                         "Show presets folder" }));

    presets().loadDefault();
    const std::vector<juce::String> withReset { "Use current settings as Default", "Reset Default to Init", "Show presets folder" };
    EXPECT_EQ (menuTexts(), withReset) << "Default";
    ASSERT_TRUE (presets().resetDefault());
    EXPECT_EQ (menuTexts(), tail) << "Default";
}

TEST_F (PresetBrowserFixture, menuActionsFavouriteDefaultAndReset)
{
    open();
    presets().loadPreset (indexOf ("Beta"));
    dispatchMessages();

    chooseMenuItem (PresetBrowser::favouriteItem);
    EXPECT_TRUE (presets().isFavourite (indexOf ("Beta")));
    EXPECT_EQ (browser()->getRows()[0], (BrowserRow { true, "Favourites", -1 }));
    chooseMenuItem (PresetBrowser::favouriteItem);
    EXPECT_FALSE (presets().isFavourite (indexOf ("Beta")));

    setPlain (*processor, "lowWidth", 40.0f);
    chooseMenuItem (PresetBrowser::useAsDefaultItem);
    EXPECT_TRUE (presets().hasUserDefault());
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 40.0f);

    chooseMenuItem (PresetBrowser::resetDefaultItem);
    EXPECT_FALSE (presets().hasUserDefault());
    EXPECT_TRUE (home.isInTrash ("Default.corvanepreset"));

    // Dismissing does nothing.
    chooseMenuItem (0);
    EXPECT_NE (browser(), nullptr);
    EXPECT_TRUE (browser()->getNotice().isEmpty());
}

TEST_F (PresetBrowserFixture, deletingTheLoadedPresetMovesItToTheTrashAndKeepsTheSettings)
{
    open();
    clickRow ("Beta");
    presets().setFavourite (indexOf ("Beta"), true);
    setPlain (*processor, "highWidth", 170.0f);
    dispatchMessages();

    chooseMenuItem (PresetBrowser::deleteItem);

    EXPECT_FALSE (home.presets().getChildFile ("Beta.corvanepreset").exists());
    EXPECT_TRUE (home.isInTrash ("Beta.corvanepreset"));
    EXPECT_EQ (indexOf ("Beta"), -1);
    EXPECT_FALSE (presets().getFavourites().contains ("U:Beta"));

    // The sound stays; the name stays in the header; the list moved on to a preset that exists.
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 170.0f);
    EXPECT_EQ (processor->getPresetName(), juce::String ("Beta"));
    EXPECT_EQ (presets().getCurrentIndex(), -1);
    EXPECT_NE (selectedName(), juce::String ("Beta"));
    EXPECT_EQ (header().getPresetField().name, juce::String ("Beta"));
    for (const auto& row : browser()->getRows())
        EXPECT_NE (row.text, juce::String ("Beta"));
}

TEST_F (PresetBrowserFixture, aMenuChoiceActsOnThePresetItWasOpenedFor)
{
    open();
    presets().loadPreset (indexOf ("Beta"));
    const auto i = presets().getCurrentIndex();
    const auto key = presets().favouriteKey (i);

    // A new file sorts in ahead of Beta while the menu is open: Beta's index now belongs to another preset.
    writeUserPreset (home.presets(), "Aardvark");
    presets().rescan();
    ASSERT_NE (presets().favouriteKey (i), key);

    browser()->handleActionsMenuResult (PresetBrowser::deleteItem, i, key);
    EXPECT_FALSE (home.presets().getChildFile ("Beta.corvanepreset").exists());
    EXPECT_TRUE (home.presets().getChildFile ("Alpha.corvanepreset").existsAsFile());
    EXPECT_TRUE (home.presets().getChildFile ("Aardvark.corvanepreset").existsAsFile());

    // Gone altogether: nothing happens and the browser says so.
    browser()->handleActionsMenuResult (PresetBrowser::deleteItem, i, key);
    EXPECT_TRUE (browser()->getNotice().isNotEmpty());
    EXPECT_EQ (home.presets().findChildFiles (juce::File::findFiles, false).size(), 3);
}

TEST_F (PresetBrowserFixture, theKeysLoadDefaultInitAndRevertFollowsTheEditedTest)
{
    auto& b = open();
    clickRow ("Alpha");
    dispatchMessages();
    auto& revert = b.getKey (PresetBrowser::revertKey);
    EXPECT_FALSE (revert.isKeyEnabled());

    setPlain (*processor, "midWidth", 20.0f);
    input.click (revert);
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 20.0f) << "a disabled key ignores clicks";

    // The header's poll finds the edit and lights the key; a click reverts.
    header().timerCallback();
    EXPECT_TRUE (revert.isKeyEnabled());
    EXPECT_EQ (revert.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    input.click (revert);
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 150.0f);
    dispatchMessages();
    EXPECT_FALSE (revert.isKeyEnabled());
    EXPECT_EQ (revert.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    input.click (b.getKey (PresetBrowser::initKey));
    EXPECT_EQ (processor->getPresetName(), juce::String ("Init"));
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 100.0f);

    input.click (b.getKey (PresetBrowser::defaultKey));
    EXPECT_EQ (processor->getPresetName(), juce::String ("Default"));
    dispatchMessages();
    EXPECT_NE (browser(), nullptr) << "only Save... closes the browser";

    EXPECT_EQ (b.getKey (PresetBrowser::moreKey).getTitle(), juce::String ("More..."));
    EXPECT_EQ (b.getKey (PresetBrowser::saveKey).getProperties()["corvaneHelp"].toString(),
               juce::String ("Save: store the current settings as a user preset"));
}

TEST_F (PresetBrowserFixture, saveKeyClosesTheBrowserAndOpensThePrompt)
{
    open();
    input.click (browser()->getKey (PresetBrowser::saveKey));
    dispatchMessages();

    EXPECT_EQ (browser(), nullptr);
    ASSERT_NE (header().getTextPrompt(), nullptr);
    EXPECT_EQ (header().getTextPrompt()->getName(), juce::String ("Save preset"));
}

TEST_F (PresetBrowserFixture, aPresetFolderThatDisappearsIsRefusedClearlyAndLosesNothing)
{
    open();
    clickRow ("Alpha");
    setPlain (*processor, "midWidth", 60.0f);
    dispatchMessages();

    ASSERT_TRUE (home.presets().deleteRecursively());

    clickRow ("Gamma");
    dispatchMessages();
    ASSERT_NE (browser(), nullptr);
    EXPECT_TRUE (browser()->getNotice().contains ("Gamma")) << browser()->getNotice();
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 60.0f) << "the settings were not touched";
    EXPECT_EQ (processor->getPresetName(), juce::String ("Alpha"));
    EXPECT_EQ (indexOf ("Gamma"), -1) << "the list was read again";

    EXPECT_EQ (presets().getEntries().size(), width::factoryPresets().size());

    // Deleting what is already gone just tidies the list.
    chooseMenuItem (PresetBrowser::deleteItem);
    EXPECT_NE (browser(), nullptr);
}

#if ! JUCE_WINDOWS // a read-only folder needs Unix permissions
TEST_F (PresetBrowserFixture, aReadOnlyPresetFolderRefusesDeletionAndKeepsTheFile)
{
    open();
    clickRow ("Beta");
    dispatchMessages();

    ReadOnlyFolder readOnly (home.presets());

    ASSERT_TRUE (readOnly.isEffective()) << "this file system lets the test user write anyway";

    chooseMenuItem (PresetBrowser::deleteItem);
    EXPECT_TRUE (home.presets().getChildFile ("Beta.corvanepreset").existsAsFile());
    EXPECT_GE (indexOf ("Beta"), 0);
    EXPECT_TRUE (browser()->getNotice().startsWith ("Could not move \"Beta\"")) << browser()->getNotice();

    // The notice goes with the next thing the user does.
    type ("b");
    EXPECT_TRUE (browser()->getNotice().isEmpty());
}
#endif

#if ! JUCE_WINDOWS // a read-only folder needs Unix permissions
TEST_F (PresetBrowserFixture, aFailedDefaultSaveKeepsTheCurrentSettings)
{
    open();
    setPlain (*processor, "balance", 30.0f);
    home.widthRoot().createDirectory();

    {
        ReadOnlyFolder readOnly (home.widthRoot());

        ASSERT_TRUE (readOnly.isEffective()) << "this file system lets the test user write anyway";

        chooseMenuItem (PresetBrowser::useAsDefaultItem);
    }

    EXPECT_FALSE (presets().hasUserDefault());
    EXPECT_FLOAT_EQ (plain (*processor, "balance"), 30.0f);
    EXPECT_TRUE (browser()->getNotice().isNotEmpty());
}
#endif
