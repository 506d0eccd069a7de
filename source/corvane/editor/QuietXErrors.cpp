#include "QuietXErrors.h"

#include <juce_core/juce_core.h>

#include <mutex>

#if JUCE_LINUX
namespace corvane
{
    namespace
    {
        // Xlib's own types, without its header's macros (None, Bool...).
        using XErrorHandler = int (*) (void* display, void* event);
        using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

        int ignore (void*, void*) { return 0; }

        // Found in the process's libX11 (the one JUCE loads), so the plug-in needs no link to it.
        struct Xlib
        {
            Xlib()
            {
                if (library.open ("libX11.so.6"))
                {
                    setHandler = reinterpret_cast<SetErrorHandler> (library.getFunction ("XSetErrorHandler"));
                    defaultHandler = reinterpret_cast<XErrorHandler> (library.getFunction ("_XDefaultError"));
                }
            }

            bool usable() const noexcept { return setHandler != nullptr && defaultHandler != nullptr; }

            juce::DynamicLibrary library;
            SetErrorHandler setHandler = nullptr;
            XErrorHandler defaultHandler = nullptr;
        };

        struct State
        {
            std::mutex lock;
            int users = 0;
            bool installed = false;
        };

        State& state()
        {
            static State s;
            return s;
        }

        Xlib& xlib()
        {
            static Xlib x;
            return x;
        }
    }

    QuietXErrors::QuietXErrors()
    {
        auto& s = state();
        const std::scoped_lock lock (s.lock);

        if (s.users++ > 0 || ! xlib().usable())
            return;

        // Swapped in one call, so no error between two calls meets the default handler.
        const auto previous = xlib().setHandler (ignore);

        if (previous == xlib().defaultHandler)
            s.installed = true;
        else
            xlib().setHandler (previous); // someone else's (the host's): theirs to keep
    }

    QuietXErrors::~QuietXErrors()
    {
        auto& s = state();
        const std::scoped_lock lock (s.lock);

        if (--s.users > 0 || ! s.installed)
            return;

        s.installed = false;
        const auto current = xlib().setHandler (nullptr);

        // Replaced after us: not ours to take away.
        if (current != ignore)
            xlib().setHandler (current);
    }
}
#else
namespace corvane
{
    QuietXErrors::QuietXErrors() = default;
    QuietXErrors::~QuietXErrors() = default;
}
#endif
