#pragma once

namespace testing_support
{
    // JUCE leaves X errors to the host, as a plug-in must, and this program is the host: Xlib's own
    // handler ends the process on any error. A window of another program on the shared test display can
    // be destroyed while JUCE looks at it (the display's focus was on it): such an error is ignored, and
    // any other stays fatal. Does nothing where there is no X.
    void ignoreErrorsAboutOtherProgramsWindows();
}
