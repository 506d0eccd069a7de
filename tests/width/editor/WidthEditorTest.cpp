/*
 * Opens the width plug-in's editor and checks it through its getters, chips and settings menu
 * against exact pixel figures, parameter values and processor flags. OpenEditor holds a processor
 * together with its editor, and it can take a callback that changes the processor for tests about
 * stored state. Most figures derive from the base size of 820 by 560, which is scale 1.0. Tests of
 * delayed work call settleStep and hostNudgeStep by hand, so they need no waiting, while the
 * desktop test builds its own processor and editor and alternates audio blocks with the message
 * loop. State that must outlast the editor is read back from the processor after the editor is
 * closed.
 */
#include "EditorTestSupport.h"

#include "corvane/controls/ControlTestSupport.h"
#include "corvane/editor/ForcedSkin.h"
#include "corvane/look/LookTestSupport.h"
#include "corvane/look/Palette.h"
#include "corvane/mirel/Finish.h"

#include <gtest/gtest.h>

#include <functional>

using width::test::OpenEditor;
using width::test::inContent;

TEST (WidthEditor, opensAsTheMaterialEditorAtItsBaseLayout)
{
    OpenEditor open;
    auto& editor = *open.editor;

    ASSERT_NE (open.editor, nullptr);
    EXPECT_EQ (editor.getWidth(), 820);
    EXPECT_EQ (editor.getHeight(), 560);
    EXPECT_EQ (corvane::palette().skin, corvane::Skin::material);
    EXPECT_EQ (corvane::forcedSkin(), corvane::Skin::material);

    // Bounds are in unscaled content coordinates. The plate's rectangle includes a 32 px margin
    // around its face, so the face starts at x = -10 + 32 = 22 and y = 328 + 32 = 360. That margin
    // is why the plate hangs off the left edge and reaches 14 px into the footer (328 + 214 = 542
    // against 528).
    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        { &editor.getHeader(), { 0, 0, 820, 52 } },
        { &editor.getFooter(), { 0, 528, 820, 32 } },
        { &editor.getScreen(), { 0, 52, 820, 476 } },
        { &editor.getPlate(), { -10, 328, 744, 214 } },
        { &editor.getStrip(), { 722, 70, 76, 440 } },
        { &editor.getBypassChip(), { 716, 534, 96, 22 } },
        { &editor.getDeltaChip(), { 624, 534, 84, 22 } },
        { &editor.getMatchChip(), { 512, 534, 104, 22 } },
    };

    for (const auto& [component, expected] : layout)
        EXPECT_EQ (inContent (editor, *component), expected) << component->getName();

    // The footer chips run leftwards from the right edge with 8 px between them: Bypass starts at
    // 716, Delta ends at 708, Delta starts at 624, Match ends at 616, Match starts at 512, so Mono
    // must end at 504.
    EXPECT_EQ (inContent (editor, editor.getMonoChip()).getRight(), 504);
    EXPECT_EQ (editor.getPlate().innerBounds(), juce::Rectangle<int> (32, 32, 680, 150));

    // Knobs: seven columns of 95 on the face, the Output knob at the foot of the strip.
    const auto knobs = editor.getPlate().getKnobs();
    // The column pitch is 668 / 7, about 95.43, and each x is rounded from the exact product
    // instead of adding up rounded steps. The columns therefore start at 38, 133, 229, 324, 420,
    // 515 and 611, and the rounding error does not grow along the row.
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (knobs[i]->getBounds(), juce::Rectangle<int> (juce::roundToInt (38.0f + (float) i * 668.0f / 7.0f), 50, 95, 118));
    EXPECT_EQ (editor.getOutputKnob().getBounds(), juce::Rectangle<int> (8, 340, 60, 86));
}

TEST (WidthEditor, opensAtTheStoredScaleClampedToTheSizeLimits)
{
    // Finite positive scales are clamped to 0.6 to 3.0: 0.5 gives 0.6 * 820 = 492, and 4.0 gives 3
    // * 820 = 2460. NaN, a negative number and text are not clamped to the nearest limit but fall
    // back to 1.0, so -2.0 opens at 820 and not at 492.
    const std::pair<juce::var, juce::Point<int>> cases[] = {
        { 1.5f, { 1230, 840 } },
        { 0.5f, { 492, 336 } },
        { 4.0f, { 2460, 1680 } },
        { std::numeric_limits<double>::quiet_NaN(), { 820, 560 } },
        { -2.0f, { 820, 560 } },
        { "huge", { 820, 560 } },
    };

    for (const auto& [stored, size] : cases)
    {
        // The scale goes in through the constructor's callback because the size is checked
        // straight after opening, with no later setScale. The init capture copies the value, since
        // a structured binding cannot be captured by name before C++20.
        OpenEditor open ([stored = stored] (width::WidthProcessor& p) { p.getParameterTree().state.setProperty ("uiScale", stored, nullptr); });
        EXPECT_EQ (open.editor->getWidth(), size.x) << stored.toString();
        EXPECT_EQ (open.editor->getHeight(), size.y) << stored.toString();
    }
}

TEST (WidthEditor, scalesTheContentAsAWholeAndRemembersTheScale)
{
    OpenEditor open;
    auto& editor = *open.editor;

    editor.setScale (2.0f);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1640, 1120));
    // The scale sits in the content's transform, so the children keep their base coordinates at
    // every scale.
    EXPECT_FLOAT_EQ (editor.getContent().getTransform().mat00, 2.0f);
    EXPECT_FLOAT_EQ (open.processor.getUiScale(), 2.0f);

    // A scale beyond the limit is cut to 3.0, which makes the width 3 * 820 = 2460.
    editor.setScale (10.0f);
    EXPECT_EQ (editor.getWidth(), 2460);

    // A host imposing a wider window: the content stays at 1.0 and is centred with letterbox margins.
    editor.setScale (1.0f);
    editor.setSize (1000, 560);
    // The content takes the smaller of the two ratios: 1000 / 820 is about 1.22 and 560 / 560 is
    // 1.0, so it stays at 1.0. The spare 180 px of width is split into 90 on either side, and the
    // stored scale stays at 1.0 as well.
    const auto transform = editor.getContent().getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, 1.0f);
    EXPECT_FLOAT_EQ (transform.mat02, 90.0f);
    EXPECT_FLOAT_EQ (transform.mat12, 0.0f);
    EXPECT_FLOAT_EQ (open.processor.getUiScale(), 1.0f);
}

TEST (WidthEditor, hostSizesAreOnlyClampedWhileTheCornerDragKeepsTheProportions)
{
    OpenEditor open;
    auto& rules = open.editor->getSizeRules();
    const juce::Rectangle<int> previous (0, 0, 820, 560);

    // Width is limited to 492 to 2460 and height to 336 to 1680, each on its own. 1000 by 560 lies
    // inside both ranges and passes unchanged, although its ratio of 1.79 is not the base ratio of
    // 1.46.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> hostSizes[] = {
        { { 0, 0, 0, 0 }, { 0, 0, 492, 336 } },
        { { 0, 0, 1, 1 }, { 0, 0, 492, 336 } },
        { { 0, 0, 10000, 10000 }, { 0, 0, 2460, 1680 } },
        { { 0, 0, 1000, 560 }, { 0, 0, 1000, 560 } },
    };

    for (const auto& [asked, expected] : hostSizes)
    {
        auto bounds = asked;
        // checkBounds changes the rectangle in place, hence the copy. The four flags are top,
        // left, bottom and right, so this stands for a pull on the bottom right corner.
        rules.checkBounds (bounds, previous, {}, false, false, true, true);
        EXPECT_EQ (bounds, expected) << asked.toString();
    }

    // keepAspect is asked during checkBounds, so replacing it is enough to get the rules of a
    // corner drag without a real mouse drag.
    rules.keepAspect = [] { return true; };
    auto dragged = juce::Rectangle<int> (0, 0, 1000, 560);
    rules.checkBounds (dragged, previous, {}, false, false, true, true);
    // The tolerance leaves room for width and height being whole pixels, which can rarely meet 820
    // / 560 exactly.
    EXPECT_NEAR ((double) dragged.getWidth() / dragged.getHeight(), 820.0 / 560.0, 0.01);
}

TEST (WidthEditor, settleStepRepairsTheAspectOnlyAfterARenderScaleWasReported)
{
    OpenEditor open;
    auto& editor = *open.editor;

    // Nothing cached yet: a resize neither enters the live-resize state nor waits to settle.
    editor.setSize (1000, 560);
    EXPECT_FALSE (editor.isRendererSwitched());
    EXPECT_FALSE (editor.isSettlePending());

    // Back to the base size before a scale is reported, so that the next setSize is a real change:
    // JUCE sends no resize to a component that already has the size asked for.
    editor.setSize (820, 560);
    // This first report is what the editor caches. From here on a resize has a scale to hold on
    // to.
    EXPECT_FLOAT_EQ (editor.stableRenderScale (2.0f), 2.0f);

    editor.setSize (1000, 560);
    EXPECT_TRUE (editor.isRendererSwitched());
    EXPECT_TRUE (editor.isSettlePending());
    // Held at the scale the resize began with.
    EXPECT_FLOAT_EQ (editor.stableRenderScale (3.0f), 2.0f);

    // The step keeps the width and corrects the height: 1000 * 560 / 820 = 682.9, rounded to 683.
    editor.settleStep();
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 683);

    // The proportions are right by now, so after this second step the hold is released and a newly
    // reported 3.0 comes back as it is.
    editor.settleStep();
    EXPECT_FALSE (editor.isRendererSwitched());
    EXPECT_FLOAT_EQ (editor.stableRenderScale (3.0f), 3.0f);
}

TEST (WidthEditor, theHostNudgeAsksOnceForTheEditorsOwnSize)
{
    OpenEditor open;
    auto& editor = *open.editor;

    juce::Component hostWindow;
    hostWindow.setSize (820, 560);
    // The window has the editor's size at this point, so there is no drift until it is resized
    // below.
    hostWindow.addAndMakeVisible (editor);

    int resizes = 0;
    struct Counter : juce::ComponentListener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { n += wasResized ? 1 : 0; }
    } counter (resizes);
    editor.addComponentListener (&counter);

    hostWindow.setSize (900, 600);
    EXPECT_TRUE (editor.isHostNudgePending());
    editor.hostNudgeStep();
    // Two resizes that end at the starting size mean one change away and one back, which is how
    // the host is told again which size the editor wants.
    EXPECT_EQ (resizes, 2);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 820, 560));

    // The same drifted parent size is not nudged twice.
    editor.hostNudgeStep();
    EXPECT_EQ (resizes, 2);

    // The counter is declared after the editor's holder and so is destroyed first. Left
    // registered, it would be a dangling listener when the editor is torn down.
    editor.removeComponentListener (&counter);
    hostWindow.removeChildComponent (&editor);
}

TEST (WidthEditor, editorsShareOneLookAndFeelAndTheLastOneResetsTheDefault)
{
    // Both closing orders are run, since the shared object must not depend on the editor that
    // happened to create it. The second round also shows that it can be created again after being
    // released.
    for (const auto closeFirstOpenedFirst : { true, false })
    {
        auto first = std::make_unique<OpenEditor>();
        auto second = std::make_unique<OpenEditor>();

        EXPECT_EQ (&first->editor->getLookAndFeel(), &second->editor->getLookAndFeel());
        EXPECT_EQ (corvane::CorvaneEditor::openEditorCount(), 2);

        auto* shared = &first->editor->getLookAndFeel();
        (closeFirstOpenedFirst ? first : second).reset();
        // One editor is still open, so the shared object must still be alive and still be the JUCE
        // default.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
        EXPECT_EQ (&(closeFirstOpenedFirst ? second : first)->editor->getLookAndFeel(), shared);

        (closeFirstOpenedFirst ? second : first).reset();
        EXPECT_EQ (corvane::CorvaneEditor::openEditorCount(), 0);
        EXPECT_EQ (corvane::CorvaneEditor::sharedLookAndFeel(), nullptr);
        // A null cast means the default is no longer a Corvane look and feel, so later components
        // do not pick up a deleted one.
        EXPECT_EQ (dynamic_cast<corvane::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}

TEST (WidthEditor, opensWithoutFocusOnAnyControl)
{
    OpenEditor open;
    auto traverser = open.editor->createKeyboardFocusTraverser();
    // With no default component, giving focus to the editor picks no control. Tabbing on from a
    // control must still work, which the next line checks.
    EXPECT_EQ (traverser->getDefaultComponent (open.editor.get()), nullptr);
    EXPECT_NE (traverser->getNextComponent (&open.editor->getOutputKnob()), nullptr);
}

TEST (WidthEditor, matchLabelShowsTheGainToHalfADecibelWithoutNegativeZero)
{
    // The gain is rounded to the nearest 0.5: 1.4 * 2 = 2.8 rounds to 3, giving +1.5, and -2.76 *
    // 2 = -5.52 rounds to -6, giving -3.0. Whatever rounds to zero is shown without a sign,
    // non-finite gains read as 0.0, and with the match off the gain is left out.
    const std::tuple<bool, float, const char*> cases[] = {
        { false, 3.0f, "Match" },
        { true, 1.4f, "Match +1.5" },
        { true, -0.2f, "Match 0.0" },
        { true, 0.24f, "Match 0.0" },
        { true, -2.76f, "Match -3.0" },
        { true, std::numeric_limits<float>::quiet_NaN(), "Match 0.0" },
        { true, std::numeric_limits<float>::infinity(), "Match 0.0" },
    };

    for (const auto& [on, gain, label] : cases)
        EXPECT_EQ (corvane::CorvaneEditor::matchLabel (on, gain), juce::String (label)) << gain;
}

TEST (WidthEditor, frameworkSwitchesDriveTheProcessor)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& p = open.processor;

    editor.getDeltaChip().toggle();
    EXPECT_TRUE (p.isDeltaEnabled());

    editor.getMatchChip().toggle();
    EXPECT_TRUE (p.isMatchEnabled());
    EXPECT_EQ (editor.getMatchChip().text, "Match 0.0");

    editor.getBypassChip().toggle();
    EXPECT_EQ (p.getBypassParameter()->getValue(), 1.0f);
    EXPECT_TRUE (editor.getBypassChip().isOn);
    // Bypass goes back off, so the Alt-click below starts from an unbypassed state.
    editor.getBypassChip().toggle();

    // Alt-click: the level-matched bypass, not a plain toggle of the chip.
    editor.getMatchChip().toggle();
    // The match has to be off here, otherwise the checks after the Alt-click could not tell that
    // the click itself switched it on.
    ASSERT_FALSE (p.isMatchEnabled());
    auto& bypass = editor.getBypassChip();
    // The release point equals the press point, so the chip sees a click and not a drag.
    bypass.mouseUp (corvane::test::mouseAt (bypass, { 5.0f, 5.0f },
                                             corvane::test::leftButton.withFlags (juce::ModifierKeys::altModifier),
                                             { 5.0f, 5.0f }));
    EXPECT_TRUE (p.isMatchedBypassActive());
    EXPECT_TRUE (p.isMatchEnabled());
    EXPECT_TRUE (editor.getMatchChip().isOn);
    EXPECT_EQ (p.getBypassParameter()->getValue(), 1.0f);

    // The editor mirrors flags set elsewhere at its next refresh.
    p.setDeltaEnabled (false);
    editor.getMatchChip().toggle();
    EXPECT_FALSE (p.isMatchedBypassActive());
}

TEST (WidthEditor, finishIsPurpleUntilChosenAndSurvivesReopeningAndTheProject)
{
    OpenEditor open;
    EXPECT_EQ (mirel::finishOf (open.processor.getParameterTree().state), mirel::Finish::purple);

    juce::PopupMenu menu;
    // Calling an empty std::function would throw, so the test stops here if no menu callback is
    // set.
    ASSERT_TRUE (open.editor->getHeader().onSettingsMenu != nullptr);
    open.editor->getHeader().onSettingsMenu (menu);

    // Run the "Black" item the way the menu would.
    bool chose = false;
    // The second argument makes the iterator go into submenus, so the item is found at whatever
    // depth it sits.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
    {
        auto& item = items.getItem();
        if (item.text == "Black" && item.action != nullptr)
        {
            item.action();
            chose = true;
        }
    }
    ASSERT_TRUE (chose);
    EXPECT_EQ (mirel::finishOf (open.processor.getParameterTree().state), mirel::Finish::black);
    EXPECT_EQ (open.editor->getPlate().getFinish(), mirel::Finish::black);

    open.close();
    // createEditorIfNeeded hands over ownership of the editor, which the smart pointer takes. This
    // new editor can know the finish only from what the processor kept.
    open.editor.reset (dynamic_cast<width::WidthEditor*> (open.processor.createEditorIfNeeded()));
    EXPECT_EQ (open.editor->getScreen().getFinish(), mirel::Finish::black);

    juce::MemoryBlock project;
    open.processor.getStateInformation (project);
    // A fresh processor starts without the choice, so finding black in it proves that the finish
    // travels inside the saved state.
    width::WidthProcessor reloaded;
    reloaded.setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (mirel::finishOf (reloaded.getParameterTree().state), mirel::Finish::black);
}

TEST (WidthEditor, theShadowMarginOfThePlateBelongsToTheScreen)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& content = editor.getContent();

    // The first two points lie within the plate's rectangle but outside its face, which starts at
    // (22, 360), so the plate must let them through to the screen behind it. The third is on the
    // face, above the first knob, whose top is at 328 + 50 = 378.
    const std::pair<juce::Point<int>, juce::Component*> clicks[] = {
        { { 10, 340 }, &editor.getScreen() },   // left shadow margin
        { { 300, 350 }, &editor.getScreen() },  // top shadow margin
        { { 30, 365 }, &editor.getPlate() },    // face, between knobs
    };

    // The screen's views are the screen's own: a point on one of them belongs to the screen.
    const auto owner = [&] (juce::Component* c) { return c != nullptr && editor.getScreen().isParentOf (c) ? &editor.getScreen() : c; };

    for (const auto& [point, expected] : clicks)
        EXPECT_EQ (owner (content.getComponentAt (point)), expected) << point.toString();

    // In the plate's coordinates this is (88, 92), inside the first knob (x 38 to 133, y 50 to
    // 168). The search starts at the parent, so it would not find the plate if the plate itself
    // had been hit.
    EXPECT_EQ (content.getComponentAt (juce::Point<int> (78, 420))->findParentComponentOfClass<width::WidthPlate>(), &editor.getPlate());
}

TEST (WidthEditor, closingWithTimersAndADragPendingLeavesNothingBehind)
{
    OpenEditor open;
    auto& editor = *open.editor;
    auto& knob = *editor.getPlate().getKnobs()[1];
    auto& midWidth = *open.processor.getParameterTree().getParameter ("midWidth");
    const auto before = midWidth.getValue();

    // Keeps a balance of begun and ended gestures: 1 while a drag is held, 0 once each begin has
    // had its end.
    struct GestureCount : juce::AudioProcessorParameter::Listener
    {
        int open = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { open += starting ? 1 : -1; }
    } gestures;
    midWidth.addListener (&gestures);

    // Without a reported render scale the resize below would leave nothing waiting to settle.
    editor.stableRenderScale (2.0f);
    editor.setSize (900, 600);
    editor.getHeader().setSize (800, 52);
    // The knob is pressed and pulled up by 40 px in two moves, and no mouseUp follows, so the drag
    // is still held when the editor closes.
    knob.mouseDown (corvane::test::mouseAt (knob, { 55.0f, 40.0f }, corvane::test::leftButton, { 55.0f, 40.0f }));
    knob.mouseDrag (corvane::test::mouseAt (knob, { 55.0f, 30.0f }, corvane::test::leftButton, { 55.0f, 40.0f }));
    knob.mouseDrag (corvane::test::mouseAt (knob, { 55.0f, 0.0f }, corvane::test::leftButton, { 55.0f, 40.0f }));
    // These two conditions are the point of the test: without a pending settle and a held drag,
    // the close below would have nothing to clean up.
    ASSERT_TRUE (editor.isSettlePending());
    ASSERT_TRUE (knob.isDragging());
    EXPECT_NE (open.processor.getParameterTree().getParameter ("midWidth")->getValue(), before);

    EXPECT_EQ (gestures.open, 1);
    open.close();
    // Running the loop for 400 ms gives a timer or callback left over from the closed editor the
    // chance to fire.
    corvane::test::runMessageLoop (400);
    EXPECT_EQ (gestures.open, 0) << "the host still sees the gesture open";
    midWidth.removeListener (&gestures);

    // The drag's change is one undo step that undoes cleanly after the editor is gone.
    EXPECT_TRUE (open.processor.getUndoManager().undo());
    EXPECT_FLOAT_EQ (open.processor.getParameterTree().getParameter ("midWidth")->getValue(), before);
}

// The whole editor in a window, driven only by the display's frames (the timer's where the display gives
// no blank, as under Wine): while audio plays, its scope and its meter move between two moments.
TEST (WidthEditor, animatesOnTheDesktopFromDisplayFramesAlone)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "needs a display";

    // Declared before the processor, so it is in place when the processor is built and outlives
    // it.
    testing_support::SandboxHome home;
    width::WidthProcessor processor;
    // 800 samples at 48 kHz last 16.7 ms, about the 16 ms the message loop runs between blocks, so
    // audio and display advance at a similar pace.
    processor.prepareToPlay (48000.0, 800);
    std::unique_ptr<width::WidthEditor> editor (dynamic_cast<width::WidthEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    juce::AudioBuffer<float> block (2, 800);
    juce::MidiBuffer midi;
    juce::Random random (5);

    // Plays, as a host's audio thread would beside the display, until the editor shows what it should
    // (within a minute: a loaded machine's frames come late); whether it did.
    const auto playUntil = [&] (const std::function<bool()>& shows)
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + 60000; juce::Time::getMillisecondCounter() < deadline;)
        {
            // The buffer is processed in place, so it is refilled for every block. The channels
            // get independent noise from -0.3 to 0.3, which contains both mid and side and keeps
            // the picture changing.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 800; ++i)
                    block.setSample (ch, i, 0.6f * random.nextFloat() - 0.3f);

            processor.processBlock (block, midi);
            // Timers and display callbacks run on this same thread, so the editor moves only while
            // this call dispatches messages.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (16);

            if (shows())
                return true;
        }

        return false;
    };

    const auto& scope = editor->getScreen().getScope();
    ASSERT_TRUE (playUntil ([&] { return scope.getScopeImage().isValid() && editor->getStrip().getMaxPeak() > -20.0f; }))
        << "no frame ran, or the meter never moved"; // the noise peaks at -10 dBFS
    // A juce::Image shares its pixels when assigned. Without a deep copy, the comparison below
    // could be looking at the same pixels twice.
    const auto firstTrail = scope.getScopeImage().createCopy();

    EXPECT_TRUE (playUntil ([&] { return ! corvane::test::sameImages (firstTrail, scope.getScopeImage()); })) << "the scope stood still";
    EXPECT_FALSE (scope.getCorrText().isEmpty());

    editor->removeFromDesktop();
    // The processor must forget its active editor before the smart pointer deletes it, which
    // happens ahead of the processor's own destruction.
    processor.editorBeingDeleted (editor.get());
}

TEST (WidthEditor, theMonitoringBadgeNamesWhatIsOnAndOneClickClearsItAll)
{
    OpenEditor open;
    auto& processor = open.processor;
    auto& badge = open.editor->getHeader().getMonitoringBadge();
    const auto set = [&processor] (const char* id, float plain)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        // Parameters take values from 0 to 1 through this call, so the plain value is converted
        // first.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };

    EXPECT_FALSE (badge.isVisible());

    // Several solos still read as one SOLO, and a listen mode adds its own name after a middle dot
    // (U+00B7, written as its UTF-8 bytes). The cases can follow one another because the click at
    // the end of each clears what it set.
    const std::pair<std::vector<std::pair<const char*, float>>, const char*> cases[] = {
        { { { "lowSolo", 1.0f } }, "SOLO" },
        { { { "lowSolo", 1.0f }, { "highSolo", 1.0f } }, "SOLO" },
        { { { "listen", 1.0f } }, "MID" },
        { { { "midSolo", 1.0f }, { "listen", 2.0f } }, "SOLO \xc2\xb7 SIDE" },
    };

    for (const auto& [settings, text] : cases)
    {
        for (const auto& [id, value] : settings)
            set (id, value);

        EXPECT_TRUE (badge.isVisible()) << text;
        EXPECT_EQ (badge.getText(), juce::String (juce::CharPointer_UTF8 (text)));
        EXPECT_LE (badge.getRight(), open.editor->getHeader().getPrevButton().getX()) << "clear of the presets";

        // The press goes through the accessibility action, so it needs no mouse event and covers
        // the path a screen reader uses.
        auto handler = badge.createAccessibilityHandler();
        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));

        EXPECT_FALSE (badge.isVisible()) << text;
        // The four parameters are checked whichever were set, and 0 for listen means Stereo.
        for (const auto* id : { "lowSolo", "midSolo", "highSolo", "listen" })
            EXPECT_EQ (processor.getParameterTree().getParameter (id)->getValue(), 0.0f) << id;
    }

    EXPECT_FALSE (processor.getUndoManager().canUndo()) << "monitoring is not an edit";
}

TEST (WidthEditor, theListenChipsPlayMidOrSideAndNeitherLitIsStereo)
{
    OpenEditor open;
    auto& listen = *open.processor.getParameterTree().getParameter ("listen");
    auto& mid = open.editor->getListenChip (width::ListenMode::mid);
    auto& side = open.editor->getListenChip (width::ListenMode::side);
    const auto mode = [&listen] { return juce::roundToInt (listen.convertFrom0to1 (listen.getValue())); };

    // Press, press the other, press it again: Mid, Side, Stereo, with the chips lit to match.
    const std::tuple<corvane::ToggleChip*, int, bool, bool> presses[] = {
        { &mid, 1, true, false }, { &side, 2, false, true }, { &side, 0, false, false },
    };

    for (const auto& [chip, expected, midLit, sideLit] : presses)
    {
        chip->toggle();
        EXPECT_EQ (mode(), expected);
        EXPECT_EQ (mid.isOn, midLit) << expected;
        EXPECT_EQ (side.isOn, sideLit) << expected;
    }

    // The host or a reopened session sets it: the chips follow.
    listen.setValueNotifyingHost (listen.convertTo0to1 (1.0f));
    EXPECT_TRUE (mid.isOn);
    EXPECT_FALSE (side.isOn);
    // Neither the chip presses nor the host's change may leave an undo step, since listening does
    // not alter the sound being edited.
    EXPECT_FALSE (open.processor.getUndoManager().canUndo());

    // Over the scope's top left corner, under the header and well left of the bands.
    EXPECT_EQ (inContent (*open.editor, mid).getTopLeft(), juce::Point<int> (26, 68));
    EXPECT_EQ (inContent (*open.editor, side).getX(), inContent (*open.editor, mid).getRight() + 4);
    EXPECT_LT (inContent (*open.editor, side).getRight(), 160);
}
