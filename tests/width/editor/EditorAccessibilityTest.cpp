// The editor as a screen reader and a keyboard user meet it: the accessibility tree JUCE builds from the
// real editor in a window on the test display (JUCE hands out handlers only to components in a window).
#include "EditorTestSupport.h"

#include "corvane/look/AccessibleReading.h"
#include "width/WidthParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Role = juce::AccessibilityRole;
using Action = juce::AccessibilityActionType;

namespace
{
    void dispatchMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // The imager's editor shown in a window, its processor prepared so audio can play through it.
    struct ShownEditor : width::test::OpenEditor
    {
        ShownEditor()
        {
            processor.prepareToPlay (48000.0, blockSize);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            dispatchMessages (50);
        }

        ~ShownEditor()
        {
            editor->removeFromDesktop();
        }

        juce::AccessibilityHandler& root() { return *editor->getAccessibilityHandler(); }

        // Every handler below the editor's, depth first in the order a screen reader walks them.
        std::vector<juce::AccessibilityHandler*> tree()
        {
            std::vector<juce::AccessibilityHandler*> handlers;
            const std::function<void (juce::AccessibilityHandler&)> walk = [&] (juce::AccessibilityHandler& h)
            {
                for (auto* child : h.getChildren())
                {
                    handlers.push_back (child);
                    walk (*child);
                }
            };
            walk (root());
            return handlers;
        }

        juce::AccessibilityHandler* find (const juce::String& title)
        {
            for (auto* h : tree())
                if (h->getTitle() == title)
                    return h;
            return nullptr;
        }

        // Wide stereo noise, one block and then the display's frames and the readings' timers, until done()
        // holds once at least minBlocks have played; a loaded machine slows the frames, not how much the
        // editor hears. Returns the seconds it took.
        double play (int minBlocks, const std::function<bool()>& done, float level = 0.3f)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto deadline = start + 60000.0;

            for (int played = 0; played < minBlocks || (! done() && juce::Time::getMillisecondCounterHiRes() < deadline); ++played)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto centre = random.nextFloat() - 0.5f, side = random.nextFloat() - 0.5f;
                    block.setSample (0, i, level * (centre + 0.6f * side));
                    block.setSample (1, i, level * (centre - 0.6f * side));
                }

                processor.processBlock (block, midi);
                dispatchMessages (16);
            }

            return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        }

        float plain (const char* id) { return processor.getParameterTree().getParameter (id)->convertFrom0to1 (processor.getParameterTree().getParameter (id)->getValue()); }

        static constexpr int blockSize = 800;
        juce::Random random { 3 };
    };

    bool isInteractive (const juce::AccessibilityHandler& h)
    {
        const auto& actions = h.getActions();
        return actions.contains (Action::press) || actions.contains (Action::toggle) || actions.contains (Action::showMenu)
            || (h.getValueInterface() != nullptr && ! h.getValueInterface()->isReadOnly())
            || h.getComponent().getWantsKeyboardFocus();
    }
}

TEST (EditorAccessibility, everyControlAndReadingHasItsRoleTitleValueAndActions)
{
    ShownEditor shown;

    struct Expected
    {
        const char* title;
        Role role;
        bool pressable;
        bool hasValue;
        bool readOnly;
    };

    // Header, screen, plate, strip and footer, as the tree lists them.
    const Expected table[] = {
        { "Previous preset", Role::button, true, false, false },
        { "Preset", Role::button, true, true, true },
        { "Next preset", Role::button, true, false, false },
        { "Save", Role::button, true, false, false },
        { "Undo", Role::button, true, false, false },
        { "Redo", Role::button, true, false, false },
        { "Compare A", Role::toggleButton, true, false, false },
        { "Compare B", Role::toggleButton, true, false, false },
        { "Copy A to B (or B to A)", Role::button, true, false, false },
        { "Settings", Role::button, true, false, false },
        { "Listen Mid", Role::toggleButton, true, false, false },
        { "Listen Side", Role::toggleButton, true, false, false },
        { "Vectorscope", Role::image, false, true, true },
        { "Correlation", Role::staticText, false, true, true },
        { "Low Solo", Role::toggleButton, true, false, false },
        { "Low spread", Role::staticText, false, true, true },
        { "Mid Solo", Role::toggleButton, true, false, false },
        { "Mid spread", Role::staticText, false, true, true },
        { "High Solo", Role::toggleButton, true, false, false },
        { "High spread", Role::staticText, false, true, true },
        { "Stereo spectrum", Role::staticText, false, true, true },
        { "Low Width", Role::slider, false, true, false },
        { "Mid Width", Role::slider, false, true, false },
        { "High Width", Role::slider, false, true, false },
        { "Stereoize", Role::slider, false, true, false },
        { "Low Crossover", Role::slider, false, true, false },
        { "High Crossover", Role::slider, false, true, false },
        { "Balance", Role::slider, false, true, false },
        { "Output peak", Role::button, true, true, true },
        { "Left level", Role::progressBar, false, true, true },
        { "Right level", Role::progressBar, false, true, true },
        { "Output", Role::slider, false, true, false },
        { "Linear Phase", Role::toggleButton, true, false, false },
        { "Mono Check", Role::toggleButton, true, false, false },
        { "Match", Role::toggleButton, true, false, false },
        { "Delta", Role::toggleButton, true, false, false },
        { "Bypass", Role::toggleButton, true, false, false },
    };

    std::vector<juce::String> listed;
    for (auto* h : shown.tree())
        if (isInteractive (*h))
            listed.push_back (h->getTitle());

    std::vector<juce::String> expectedTitles;
    for (const auto& e : table)
        expectedTitles.push_back (e.title);

    EXPECT_EQ (listed, expectedTitles);

    for (const auto& e : table)
    {
        SCOPED_TRACE (e.title);
        auto* h = shown.find (e.title);
        ASSERT_NE (h, nullptr);
        EXPECT_EQ (h->getRole(), e.role);
        EXPECT_EQ (h->getActions().contains (Action::press), e.pressable);
        EXPECT_EQ (h->getValueInterface() != nullptr, e.hasValue);

        if (auto* value = h->getValueInterface())
        {
            EXPECT_EQ (value->isReadOnly(), e.readOnly);
            EXPECT_TRUE (value->getCurrentValueAsString().isNotEmpty());
        }

        // What the footer shows for it is what a screen reader hears as its description.
        EXPECT_TRUE (h->getDescription().isNotEmpty() || juce::String (e.title).length() == 1);
    }

    // Readings say what they read, in words a listener understands.
    EXPECT_EQ (shown.find ("Preset")->getValueInterface()->getCurrentValueAsString(), "Default");
    EXPECT_EQ (shown.find ("Correlation")->getValueInterface()->getCurrentValueAsString(), "no signal");
    EXPECT_EQ (shown.find ("Output peak")->getValueInterface()->getCurrentValueAsString(), "no signal");
    EXPECT_EQ (shown.find ("Mid Width")->getValueInterface()->getCurrentValueAsString(), "100%");
    EXPECT_TRUE (shown.find ("Bypass")->getCurrentState().isCheckable());
}

TEST (EditorAccessibility, noInteractiveElementAnywhereInTheTreeIsUnnamed)
{
    ShownEditor shown;

    // The browser and a knob's text entry add their own elements: open both so they are walked too.
    shown.editor->getHeader().showPresetBrowser ({});
    dispatchMessages (50);

    int interactive = 0;

    for (auto* h : shown.tree())
    {
        if (! isInteractive (*h))
            continue;

        ++interactive;
        EXPECT_TRUE (h->getTitle().trim().isNotEmpty()) << "an unnamed element: " << h->getComponent().getName()
                                                        << " (" << typeid (h->getComponent()).name() << ")";
        EXPECT_NE (h->getRole(), Role::unspecified) << h->getTitle();
    }

    // The editor's 32, the browser's search box, keys and rows.
    EXPECT_GT (interactive, 32 + 1 + 5);
}

TEST (EditorAccessibility, aScreenReaderWorksParametersAndSwitchesAndUndoTakesItBack)
{
    ShownEditor shown;
    auto& undo = shown.processor.getUndoManager();

    auto* mid = shown.find ("Mid Width");
    ASSERT_NE (mid, nullptr);
    mid->getValueInterface()->setValue (0.75);
    EXPECT_FLOAT_EQ (shown.plain (width::ids::midWidth), 150.0f);
    EXPECT_EQ (mid->getValueInterface()->getCurrentValueAsString(), "150%");

    shown.find ("Low Crossover")->getValueInterface()->setValueAsString ("300 Hz");
    EXPECT_NEAR (shown.plain (width::ids::xover1), 300.0f, 0.5f);

    auto* bypass = shown.find ("Bypass");
    ASSERT_TRUE (bypass->getActions().invoke (Action::press));
    EXPECT_GT (shown.plain ("bypass"), 0.5f);
    EXPECT_TRUE (bypass->getCurrentState().isChecked());

    // Each of the three is its own step, undone in turn as a sighted user's edits are (the header's
    // Undo comes alive once it has heard of the first).
    dispatchMessages (50);
    ASSERT_TRUE (shown.find ("Undo")->getActions().invoke (Action::press));
    EXPECT_LT (shown.plain ("bypass"), 0.5f);
    undo.undo();
    EXPECT_FLOAT_EQ (shown.plain (width::ids::xover1), 150.0f);
    undo.undo();
    EXPECT_FLOAT_EQ (shown.plain (width::ids::midWidth), 100.0f);
}

TEST (EditorAccessibility, soloButtonsArePressedAndReadAsTogglesAndTabReachesThemInBandOrder)
{
    ShownEditor shown;
    auto& bands = shown.editor->getScreen().getBands();
    const std::pair<const char*, const char*> solos[] = { { "Low Solo", "lowSolo" }, { "Mid Solo", "midSolo" }, { "High Solo", "highSolo" } };

    for (const auto& [title, id] : solos)
    {
        SCOPED_TRACE (title);
        auto* h = shown.find (title);
        ASSERT_NE (h, nullptr);
        EXPECT_TRUE (h->getCurrentState().isCheckable());
        EXPECT_FALSE (h->getCurrentState().isChecked());

        ASSERT_TRUE (h->getActions().invoke (Action::press));
        EXPECT_EQ (shown.plain (id), 1.0f);
        EXPECT_TRUE (h->getCurrentState().isChecked());
    }

    // All three on at once; the keyboard's Space turns one off again.
    auto& mid = bands.getSoloButton (1);
    EXPECT_TRUE (mid.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (shown.plain ("midSolo"), 0.0f);
    EXPECT_EQ (shown.plain ("lowSolo"), 1.0f);
    EXPECT_FALSE (shown.find ("Mid Solo")->getCurrentState().isChecked());

    // Tab meets them low to high, each before its band's reading, and the spectrum's summary last.
    const auto traverser = shown.editor->createKeyboardFocusTraverser();
    std::vector<juce::String> order;
    for (auto* c : traverser->getAllComponents (shown.editor.get()))
        if (c->getWantsKeyboardFocus() && bands.isParentOf (c))
            order.push_back (c->getTitle());

    EXPECT_EQ (order, (std::vector<juce::String> { "Low Solo", "Low spread", "Mid Solo", "Mid spread", "High Solo", "High spread",
                                                   "Stereo spectrum" }));
}

TEST (EditorAccessibility, readingsFollowTheAudioAndNeverFloodAScreenReader)
{
    ShownEditor shown;
    auto& scope = shown.editor->getScreen().getScope();
    auto& bands = shown.editor->getScreen().getBands();
    auto& strip = shown.editor->getStrip();

    std::vector<corvane::AccessibleReading*> readings { &scope.getScopeReading(), &scope.getCorrelationReading(),
                                                         &strip.getPeakReading(), &strip.getLevelReading (0),
                                                         &strip.getLevelReading (1) };
    for (int band = 0; band < 3; ++band)
        readings.push_back (&bands.getSpreadReading (band));

    readings.push_back (&bands.getSpectrumReading());

    const auto notifications = [&]
    {
        std::vector<int> counts;
        for (auto* r : readings)
            counts.push_back (r->getNotifications());
        return counts;
    };

    // Two seconds of audio, and on until every reading has something to say.
    const auto before = notifications();
    const auto seconds = shown.play (120, [&]
    {
        return std::none_of (readings.begin(), readings.end(), [] (auto* r) { return r->read().text == "no signal"; });
    });
    const auto playing = notifications();

    for (size_t i = 0; i < readings.size(); ++i)
    {
        SCOPED_TRACE (readings[i]->getTitle());
        const auto value = readings[i]->read();
        EXPECT_NE (value.text, "no signal");
        // At most the timer's rate over the time it played, with one to spare for the moment it started.
        EXPECT_LE (playing[i] - before[i], (int) (seconds * corvane::AccessibleReading::notificationsPerSecond) + 1);
    }

    // The numbers a sighted user reads off the screen: noise wider than mono, the peak where the noise's
    // largest sample lies (0.3 x 0.8 = 0.24, -12.4 dBFS).
    const auto correlation = scope.getCorrelationReading().read();
    ASSERT_TRUE (correlation.number.has_value());
    EXPECT_GT (*correlation.number, 0.0);
    EXPECT_LT (*correlation.number, 0.9);
    EXPECT_TRUE (bands.getSpreadReading (1).read().text.startsWith ("in ")) << bands.getSpreadReading (1).read().text;
    // Noise as wide as it is on the whole spectrum: widest somewhere, and nowhere out of phase.
    const auto spectrum = bands.getSpectrumReading().read();
    EXPECT_TRUE (spectrum.text.startsWith ("output widest at ") && spectrum.text.endsWith ("; no part out of phase")) << spectrum.text;
    ASSERT_TRUE (strip.getPeakReading().read().number.has_value());
    EXPECT_NEAR (*strip.getPeakReading().read().number, -12.4, 1.0);

    // Pressing the peak readout resets it, as a click does.
    ASSERT_TRUE (shown.find ("Output peak")->getActions().invoke (Action::press));
    EXPECT_EQ (strip.getPeakReading().read().text, "no signal");

    // Stopped: the readings settle (the meters fall 15 dB a second, and a loaded machine's frames come
    // late), then stay silent.
    dispatchMessages (4500);
    auto settled = notifications();
    for (const auto deadline = juce::Time::getMillisecondCounter() + 60000; juce::Time::getMillisecondCounter() < deadline;)
    {
        dispatchMessages (1000);
        if (notifications() == settled && scope.getCorrelationReading().read().text == "no signal")
            break;
        settled = notifications();
    }
    dispatchMessages (1000);
    EXPECT_EQ (notifications(), settled);
    EXPECT_EQ (scope.getCorrelationReading().read().text, "no signal");
}

TEST (EditorAccessibility, tabVisitsHeaderScreenPlateStripAndFooterInOrderOnVisibleControlsOnly)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    const auto traverser = editor.createKeyboardFocusTraverser();

    std::vector<juce::Component*> order;
    for (auto* c : traverser->getAllComponents (&editor))
        if (c->getWantsKeyboardFocus())
            order.push_back (c);

    // Tab walks the same list one step at a time.
    ASSERT_FALSE (order.empty());
    for (size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ (traverser->getNextComponent (order[i]), order[i + 1]) << order[i]->getTitle();

    const auto regionOf = [&] (juce::Component* c)
    {
        // The Listen chips stand over the screen and count as part of it.
        const std::pair<juce::Component*, int> regions[] = { { &editor.getHeader(), 0 }, { &editor.getScreen(), 1 },
                                                             { &editor.getListenChip (width::ListenMode::mid), 1 },
                                                             { &editor.getListenChip (width::ListenMode::side), 1 },
                                                             { &editor.getPlate(), 2 }, { &editor.getStrip(), 3 },
                                                             { &editor.getFooter(), 4 } };
        for (const auto& [region, index] : regions)
            if (region == c || region->isParentOf (c))
                return index;
        return -1;
    };

    int region = 0;
    const auto window = editor.getLocalBounds();

    for (auto* c : order)
    {
        SCOPED_TRACE (c->getTitle());
        EXPECT_TRUE (c->getTitle().isNotEmpty());
        EXPECT_GE (regionOf (c), region) << "out of order";
        region = juce::jmax (region, regionOf (c));

        // Focus lands only on what the user sees.
        EXPECT_TRUE (c->isShowing());
        EXPECT_FALSE (editor.getLocalArea (c, c->getLocalBounds()).getIntersection (window).isEmpty());
    }

    EXPECT_EQ (region, 4);
    EXPECT_EQ (order.front(), &editor.getHeader().getPrevButton());
    EXPECT_EQ (order.back(), &editor.getBypassChip());
}
