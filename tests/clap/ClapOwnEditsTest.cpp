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
    // Where the Output dial lies in the editor, from the same editor built here.
    juce::Point<int> outputDialCentre()
    {
        width::WidthProcessor local;
        std::unique_ptr<juce::AudioProcessorEditor> editor (local.createEditorIfNeeded());
        auto& knob = dynamic_cast<width::WidthEditor&> (*editor).getOutputKnob();
        const auto centre = editor->getLocalPoint (&knob, knob.getDialArea().getCentre().roundToInt());
        local.editorBeingDeleted (editor.get());
        return centre;
    }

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

TEST (ClapOwnEdits, aDragOnADialReachesTheHostAsValuesInsideOneGestureWhetherActiveOrNot)
{
    testing_support::SandboxHome home;
    testing_support::FakePointer pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "no X display with the test extension";
    const auto dial = outputDialCentre();

    clapHost::Library library;
    ASSERT_TRUE (library.isLoaded());
    clapHost::Host h (library);
    ASSERT_NE (h.plugin, nullptr);
    const auto output = h.param ("Output").id;

    clapHost::EditorWindow window;
    const auto* gui = h.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui != nullptr && gui->create (h.plugin, clapHost::windowApi, false));
    const auto parent = window.window();
    ASSERT_TRUE (gui->set_parent (h.plugin, &parent));
    ASSERT_TRUE (gui->show (h.plugin));
    ASSERT_TRUE (h.pumpUntil ([&] { return window.child().has_value(); }));
    h.pump (300);

    const auto drag = [&] (int pixelsUp)
    {
        const auto start = window.parent.getScreenPosition() + window.child()->getPosition() + dial;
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

    gui->destroy (h.plugin);
    h.pump (100);
    EXPECT_TRUE (h.faults().isEmpty()) << h.faults().joinIntoString ("\n");
}
#endif
