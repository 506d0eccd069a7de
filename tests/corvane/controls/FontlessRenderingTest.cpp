#include "../look/LookTestSupport.h"
#include "ParameterHost.h"
#include "corvane/controls/Knob.h"
#include "corvane/controls/ToggleChip.h"
#include "corvane/look/LookAndFeel.h"

#include <gtest/gtest.h>

#include "support/FontlessScene.h"

#include <cstdlib>
#include <iostream>

using namespace corvane;
using namespace corvane::test;

namespace
{
    // Knob, chip, menu item and tooltip text: everything the framework writes with its own fonts.
    juce::Image renderScene()
    {
        ScopedSkin material (Skin::material);
        ParameterHost host;
        LookAndFeel laf;

        Knob knob (host.parameter ("xover2"), &host.undoManager, "High Xover");
        knob.setBounds (0, 0, 111, 118);
        ToggleChip chip ("Mono Check", &host.parameter ("mono"), &host.undoManager);
        chip.setBounds (0, 0, 110, 22);

        // Opaque, so the PNG round trip through the child keeps every pixel exact.
        juce::Image scene (juce::Image::ARGB, 240, 200, true);
        juce::Graphics g (scene);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (knob.createComponentSnapshot (knob.getLocalBounds()), 0, 0);
        g.drawImageAt (chip.createComponentSnapshot (chip.getLocalBounds()), 120, 0);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, 130);
            laf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, true, true, false, "Purple", "Ctrl+P", nullptr, nullptr);
        }
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, 165);
            laf.drawTooltip (g, "Output: level after processing", 220, 30);
        }
        return scene;
    }
}

// The child process's whole job (tests/main.cpp runs it instead of the tests when asked): render the
// scene with no font files visible and write it as a PNG. Returns the process exit code.
int renderFontlessScene (const juce::File& target)
{
    if (! juce::Font::findAllTypefaceNames().isEmpty())
    {
        std::cerr << "this process should see no font files\n";
        return 2;
    }

    target.deleteFile();
    juce::FileOutputStream out (target);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (renderScene(), out))
    {
        std::cerr << "cannot write " << target.getFullPathName() << "\n";
        return 3;
    }

    return 0;
}

// JUCE_FONT_PATH is JUCE's Linux font search path; Windows fonts come from the system (GDI).
#if ! JUCE_WINDOWS
TEST (FontlessRendering, textLooksTheSameOnAMachineWithoutFonts)
{
    const auto work = juce::File::createTempFile ("fontless");
    const auto noFonts = work.getChildFile ("fonts");
    const auto scenePath = work.getChildFile ("scene.png");
    ASSERT_TRUE (noFonts.createDirectory());

    // JUCE scans only JUCE_FONT_PATH for font files when it is set; an empty folder means no fonts.
    ::setenv ("JUCE_FONT_PATH", noFonts.getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess child;
    const auto started = child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                          fontlessSceneOption + scenePath.getFullPathName() });
    ::unsetenv ("JUCE_FONT_PATH");
    ASSERT_TRUE (started);

    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_FALSE (output.contains ("JUCE Assertion failure")) << output;

    const auto fontless = juce::ImageFileFormat::loadFrom (scenePath);
    work.deleteRecursively();
    ASSERT_TRUE (fontless.isValid()) << output;

    const auto here = renderScene();
    EXPECT_GT (brightPixels (here, { 0, 0, 111, 16 }, 0.8f), 30); // the knob's name is there at all
    EXPECT_TRUE (sameImages (fontless.convertedToFormat (juce::Image::ARGB), here));
}
#endif
