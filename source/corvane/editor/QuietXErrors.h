#pragma once

namespace corvane
{
    // Linux: while one lives, an X error is ignored, as JUCE's own handler does in a standalone app.
    // JUCE installs that handler only there, so a plug-in in a host that has none runs under Xlib's
    // default one, which exits on the first error; and JUCE's focus and stacking queries race with other
    // clients' windows vanishing (BadWindow). A handler the process already has (the host's) is left in
    // place. The last one to go puts Xlib's default back if the handler is still ours, so an unloaded
    // module leaves none behind. Elsewhere it does nothing.
    class QuietXErrors
    {
    public:
        QuietXErrors();
        ~QuietXErrors();

        QuietXErrors (const QuietXErrors&) = delete;
        QuietXErrors& operator= (const QuietXErrors&) = delete;
    };
}
