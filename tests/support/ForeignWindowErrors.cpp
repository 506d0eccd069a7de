#include "ForeignWindowErrors.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
// After JUCE: Xlib's macros (None, Bool, KeyPress...) would clash with its names. The connection's
// resource base and mask are in the display structure of Xlib's own header.
#include <X11/Xlibint.h>

namespace testing_support
{
    namespace
    {
        XErrorHandler xlibHandler = nullptr;

        int onXError (Display* display, XErrorEvent* error)
        {
            // Resource ids carry the base of the connection that made them.
            const auto* connection = reinterpret_cast<const _XDisplay*> (display);
            const auto ours = (error->resourceid & ~connection->resource_mask) == connection->resource_base;

            if (error->error_code == BadWindow && ! ours)
                return 0;

            return xlibHandler (display, error);
        }
    }

    void ignoreErrorsAboutOtherProgramsWindows()
    {
        xlibHandler = XSetErrorHandler (onXError);
    }
}
#else
namespace testing_support
{
    void ignoreErrorsAboutOtherProgramsWindows() {}
}
#endif
