/*
 * Sends motion and left-button events through the X server's XTest extension, over a connection of
 * its own. The constructor leaves display null when there is no X server or no extension, so
 * isAvailable() must hold before moveTo(), press() or release(), which use the connection
 * unchecked. Each event is flushed at once, since Xlib would otherwise keep it in its output
 * buffer.
 */
#include "FakePointer.h"

#if JUCE_LINUX
// After JUCE: Xlib's macros (None, Bool, KeyPress...) would clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testing_support
{
    namespace
    {
        Display* asDisplay (void* display) { return static_cast<Display*> (display); }
    }

    FakePointer::FakePointer()
    {
        auto* opened = XOpenDisplay (nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;

        if (opened != nullptr && ! XTestQueryExtension (opened, &eventBase, &errorBase, &major, &minor))
        {
            XCloseDisplay (opened);
            opened = nullptr;
        }

        display = opened;
    }

    FakePointer::~FakePointer()
    {
        if (display == nullptr)
            return;

        // A button left down would hold the next test's window.
        if (pressed)
            release();

        XCloseDisplay (asDisplay (display));
    }

    void FakePointer::moveTo (juce::Point<int> screenPosition)
    {
        // Screen -1 stands for the screen the pointer is on now.
        XTestFakeMotionEvent (asDisplay (display), -1, screenPosition.x, screenPosition.y, CurrentTime);
        XFlush (asDisplay (display));
    }

    void FakePointer::press()
    {
        XTestFakeButtonEvent (asDisplay (display), Button1, True, CurrentTime);
        XFlush (asDisplay (display));
        pressed = true;
    }

    void FakePointer::release()
    {
        XTestFakeButtonEvent (asDisplay (display), Button1, False, CurrentTime);
        XFlush (asDisplay (display));
        pressed = false;
    }
}
#endif
