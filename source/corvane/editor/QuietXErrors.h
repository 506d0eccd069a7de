#pragma once

namespace corvane
{
    // Linux: while one lives, an X error is ignored, as JUCE's own handler does in a standalone app.
    // JUCE installs that handler only in a standalone app, so in a plug-in or a test the process keeps
    // Xlib's default one, which exits on the first error; and JUCE's focus and stacking queries race with
    // other clients' windows vanishing (BadWindow). A handler the process already has (a host's) is left
    // in place. The last one to go puts Xlib's default back if the handler is still ours.
    // Elsewhere it does nothing.
    class QuietXErrors
    {
    public:
        QuietXErrors();
        ~QuietXErrors();

        QuietXErrors (const QuietXErrors&) = delete;
        QuietXErrors& operator= (const QuietXErrors&) = delete;

        // True while this module's handler is the process's.
        static bool isInstalled();
    };
}
