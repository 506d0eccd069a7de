// The plug-in's own edits, made in its editor inside the host's window, reach the host as a CLAP host
// expects: value events inside one gesture, by a flush the plug-in asks for while nothing is processed.
#include "clap/ClapEditorWindow.h"
#include "clap/ClapHost.h"
#include "support/FakePointer.h"
#include "support/SandboxHome.h"
#include "width/WidthProcessor.h"
#include "width/editor/WidthEditor.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
namespace
{
    // Where a point of one of the editor's parts lies in it, from the same editor built here.
    juce::Point<int> pointInEditor (const std::function<juce::Point<int> (width::WidthEditor&, juce::Component*&)>& find)
    {
        width::WidthProcessor local;
        std::unique_ptr<juce::AudioProcessorEditor> editor (local.createEditorIfNeeded());
        juce::Component* part = nullptr;
        const auto point = find (dynamic_cast<width::WidthEditor&> (*editor), part);
        const auto inEditor = editor->getLocalPoint (part, point);
        local.editorBeingDeleted (editor.get());
        return inEditor;
    }

    juce::Point<int> outputDialCentre()
    {
        return pointInEditor ([] (width::WidthEditor& e, juce::Component*& part)
        {
            part = &e.getOutputKnob();
            return e.getOutputKnob().getDialArea().getCentre().roundToInt();
        });
    }

    juce::Point<int> copyButtonCentre()
    {
        return pointInEditor ([] (width::WidthEditor& e, juce::Component*& part)
        {
            part = &e.getHeader().getCopyButton();
            return part->getLocalBounds().getCentre();
        });
    }

    // The editor embedded in a window of ours and shown, as a DAW's plug-in window holds it.
    struct EmbeddedEditor
    {
        explicit EmbeddedEditor (clapHost::Host& host) : h (host)
        {
            if (gui == nullptr || ! gui->create (h.plugin, clapHost::windowApi, false))
                return;

            const auto parent = window.window();
            created = gui->set_parent (h.plugin, &parent) && gui->show (h.plugin) && h.pumpUntil ([&] { return window.child().has_value(); });
            h.pump (300);
        }

        ~EmbeddedEditor()
        {
            if (gui != nullptr)
                gui->destroy (h.plugin);

            h.pump (100);
        }

        // A point of the editor's on the screen.
        juce::Point<int> onScreen (juce::Point<int> inEditor) const
        {
            return window.parent.getScreenPosition() + window.child()->getPosition() + inEditor;
        }

        clapHost::Host& h;
        clapHost::EditorWindow window;
        const clap_plugin_gui* gui = h.extension<clap_plugin_gui> (CLAP_EXT_GUI);
        bool created = false;
    };

    // One instance in a host on the display with the test extension, in a home of its own.
    class ClapOwnEdits : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (pointer.isAvailable()) << "no X display with the test extension";
            ASSERT_TRUE (library.isLoaded());
            ASSERT_NE (h.plugin, nullptr);
        }

        void TearDown() override { EXPECT_TRUE (h.faults().isEmpty()) << h.faults().joinIntoString ("\n"); }

        testing_support::SandboxHome home;
        testing_support::FakePointer pointer;
        clapHost::Library library;
        clapHost::Host h { library };
    };

    // The gesture and value events of one parameter the host received, as "b", "v" and "e".
    juce::String eventsOf (const std::vector<clapHost::Event>& received, clap_id id, std::vector<double>& values)
    {
        juce::String kinds;

        for (const auto& e : received)
        {
            if (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN && e.gesture.param_id == id)
                kinds << "b";
            else if (e.header.type == CLAP_EVENT_PARAM_GESTURE_END && e.gesture.param_id == id)
                kinds << "e";
            else if (e.header.type == CLAP_EVENT_PARAM_VALUE && e.value.param_id == id)
            {
                kinds << "v";
                values.push_back (e.value.value);
            }
        }

        return kinds;
    }
}

TEST_F (ClapOwnEdits, aDragOnADialReachesTheHostAsValuesInsideOneGestureWhetherActiveOrNot)
{
    const auto dial = outputDialCentre();
    const auto output = h.param ("Output").id;

    EmbeddedEditor editor (h);
    ASSERT_TRUE (editor.created);

    const auto drag = [&] (int pixelsUp)
    {
        const auto start = editor.onScreen (dial);
        pointer.moveTo (start);
        h.pump (100);
        pointer.press();
        h.pump (50);

        for (int moved = 5; moved <= pixelsUp; moved += 5)
        {
            pointer.moveTo (start.translated (0, -moved));
            h.pump (20);
        }

        pointer.release();
        h.pump (300);

        // On a loaded machine the release, and the flush with the gesture's end, can come later still.
        h.pumpUntil ([&]
        {
            std::vector<double> values;
            return eventsOf (h.received, output, values).containsChar ('e');
        });
    };

    for (const auto active : { false, true })
    {
        SCOPED_TRACE (active ? "active" : "inactive");

        if (active)
        {
            ASSERT_TRUE (h.activate (48000.0, 1, 512));
        }

        const auto flushesBefore = h.heard.flushRequests.load();
        h.received.clear();
        const auto before = h.value ("Output");
        drag (40);

        EXPECT_GT (h.heard.flushRequests.load(), flushesBefore) << "no request_flush while nothing is processed";
        std::vector<double> values;
        const auto kinds = eventsOf (h.received, output, values);
        EXPECT_TRUE (kinds.matchesWildcard ("bv*e", false) && kinds.containsOnly ("bve") && kinds.indexOf ("e") == kinds.length() - 1)
            << kinds;
        ASSERT_FALSE (values.empty());
        EXPECT_GT (values.back(), before) << "a drag upwards raises the level";
        EXPECT_DOUBLE_EQ (values.back(), h.value ("Output")) << "the last value the host heard is the plug-in's";
    }
}

// A/B lives in the state the host saves, and no parameter event tells the host of a copy between the
// slots: the plug-in marks the session dirty instead, on the host's main thread.
TEST_F (ClapOwnEdits, aCopyBetweenTheABSlotsMarksTheSessionDirty)
{
    const auto copy = copyButtonCentre();
    EmbeddedEditor editor (h);
    ASSERT_TRUE (editor.created);
    const auto before = h.saveState();
    const auto marks = h.heard.dirtyMarks.load();
    h.received.clear();

    pointer.moveTo (editor.onScreen (copy));
    h.pump (100);
    pointer.press();
    h.pump (50);
    pointer.release();

    EXPECT_TRUE (h.pumpUntil ([&] { return h.heard.dirtyMarks > marks; })) << "the copy did not mark the session";
    EXPECT_NE (h.saveState(), before) << "the copy is in what the host saves";
    for (const auto& e : h.received)
        EXPECT_NE (e.header.type, CLAP_EVENT_PARAM_VALUE) << "a copy changes no parameter";
}
#endif
