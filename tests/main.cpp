#include <juce_gui_basics/juce_gui_basics.h>

#include "corvane/editor/QuietXErrors.h"
#include "support/FontlessScene.h"
#include "support/ForeignWindowErrors.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // JUCE quiets X errors only in a standalone app: without this, Xlib's default handler ends the test
    // on a query about another test's window that has just gone.
    const corvane::QuietXErrors quietXErrors;

    if (argc == 2 && juce::String (argv[1]).startsWith (fontlessSceneOption))
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return renderFontlessScene (juce::File (juce::String (argv[1]).substring (fontlessSceneOption.length())));
    }

    testing_support::ignoreErrorsAboutOtherProgramsWindows();

    // Constructed first so it is destroyed last: this thread becomes the message thread.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
