#pragma once

// The host's window on the test display that a CLAP plug-in's editor embeds itself into, and what the
// window system says of the plug-in's window inside it.
#include "clap/ClapHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <clap/ext/gui.h>

#include <optional>

namespace clapHost
{
    inline constexpr const char* windowApi =
       #if JUCE_WINDOWS
        CLAP_WINDOW_API_WIN32;
       #else
        CLAP_WINDOW_API_X11;
       #endif

    class EditorWindow
    {
    public:
        EditorWindow()
        {
            parent.setSize (1400, 1000);
            parent.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            parent.setVisible (true);
        }

        clap_window_t window();

        // The size of the plug-in's window inside ours, once there is one.
        std::optional<juce::Rectangle<int>> child() const;

        juce::Component parent;
    };
}
