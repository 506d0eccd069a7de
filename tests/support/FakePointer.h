#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
namespace testing_support
{
    // The display's real pointer and its left button, driven through the X server's test extension: the
    // events reach whichever window lies under the pointer, a plug-in's own window inside a host's too.
    class FakePointer
    {
    public:
        FakePointer();
        ~FakePointer();

        bool isAvailable() const noexcept { return display != nullptr; }

        void moveTo (juce::Point<int> screenPosition);
        void press();
        void release();

    private:
        void* display = nullptr;
        bool pressed = false;

        JUCE_DECLARE_NON_COPYABLE (FakePointer)
    };
}
#endif
