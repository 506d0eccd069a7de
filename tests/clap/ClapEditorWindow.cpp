// Kept apart from the tests: the window systems' headers define names the tests use.
#include "clap/ClapEditorWindow.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <X11/Xlib.h>
#endif

namespace clapHost
{
    // The handle belongs to the component's desktop peer, so the result holds only while parent
    // stays on the desktop.
    clap_window_t EditorWindow::window()
    {
        clap_window_t w {};
        w.api = windowApi;
       #if JUCE_WINDOWS
        w.win32 = parent.getWindowHandle();
       #else
        // An X11 window id is an integer that JUCE hands out as a pointer, hence the step through
        // an integer of pointer width.
        w.x11 = (clap_xwnd) (juce::pointer_sized_uint) parent.getWindowHandle();
       #endif
        return w;
    }

    // The size of the plug-in's window inside ours, once there is one.
    std::optional<juce::Rectangle<int>> EditorWindow::child() const
    {
       #if JUCE_WINDOWS
        if (auto* hwnd = GetWindow ((HWND) parent.getWindowHandle(), GW_CHILD))
        {
            RECT r {};
            // The rectangle comes back in screen coordinates, so only its width and height are
            // used.
            GetWindowRect (hwnd, &r);
            return juce::Rectangle<int> (0, 0, r.right - r.left, r.bottom - r.top);
        }
        return {};
       #else
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return {};

        std::optional<juce::Rectangle<int>> result;
        Window root {}, parentOfOurs {};
        Window* children = nullptr;
        unsigned int count = 0;

        // X lists children from bottom to top, so the last one is the topmost. The test for zero
        // keeps count - 1 from wrapping around.
        if (XQueryTree (display, (Window) (juce::pointer_sized_uint) parent.getWindowHandle(), &root, &parentOfOurs, &children, &count) != 0
            && count > 0)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[count - 1], &attributes) != 0)
                result = juce::Rectangle<int> (attributes.x, attributes.y, attributes.width, attributes.height);
        }

        if (children != nullptr)
            XFree (children);
        XCloseDisplay (display);
        return result;
       #endif
    }
}
