#include "EditorScenes.h"

#include "support/EditorDriver.h"

#include <iostream>

namespace
{
    using testing_support::EditorDriver;
    using Signal = EditorDriver::Signal;

    struct Scene
    {
        const char* name;
        float windowScale;
        std::function<void (EditorDriver&)> setUp;
    };

    void pressAndDrag (juce::Component& target, juce::Point<float> from, juce::Point<float> to)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto event = [&] (juce::Point<float> at)
        {
            return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &target, &target, now, from, now, 1, at != from);
        };

        target.mouseMove (event (from));
        target.mouseDown (event (from));
        target.mouseDrag (event (to));
    }

    const Scene scenes[] = {
        { "editor-60", 0.6f, [] (EditorDriver& d) { d.play (Signal::wideMix, 90); } },
        { "editor-100", 1.0f, [] (EditorDriver& d) { d.play (Signal::wideMix, 90); } },
        { "editor-200", 2.0f, [] (EditorDriver& d) { d.play (Signal::wideMix, 90); } },
        { "editor-black", 1.0f, [] (EditorDriver& d)
            {
                d.processor.setMirelFinish ((int) mirel::Finish::black);
                d.play (Signal::wideMix, 90);
            } },
        { "editor-band-drag", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("lowWidth", 40.0f);
                d.setParameter ("highWidth", 160.0f);
                d.play (Signal::wideMix, 60);
                auto& screen = d.editor->getScreen();
                // The mid band's handle: its top edge, right part; dragged up by 30 pixels.
                const auto x = 560.0f, y = 272.0f - 125.0f;
                pressAndDrag (screen, { x, y }, { x, y - 30.0f });
                d.play (Signal::wideMix, 30);
            } },
        { "editor-silence", 1.0f, [] (EditorDriver& d) { d.play (Signal::silence, 150); } },
        { "editor-clipped", 1.0f, [] (EditorDriver& d)
            {
                d.setParameter ("output", 6.0f);
                d.play (Signal::overload, 60);
            } },
    };
}

int renderEditorScenes (const juce::File& folder)
{
    int failed = 0;

    for (const auto& scene : scenes)
    {
        EditorDriver driver (scene.windowScale);
        scene.setUp (driver);

        const auto file = folder.getChildFile (juce::String (scene.name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (driver.snapshot(), out))
            std::cout << file.getFullPathName() << "\n";
        else
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            ++failed;
        }
    }

    return failed;
}
