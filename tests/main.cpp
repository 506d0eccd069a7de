#include <juce_gui_basics/juce_gui_basics.h>

#include "support/FontlessScene.h"
#include "support/ForeignWindowErrors.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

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
