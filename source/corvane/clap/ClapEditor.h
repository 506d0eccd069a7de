#pragma once

#include "corvane/editor/QuietXErrors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace corvane::clap
{
    // The processor's editor inside the host's window: a plain component around it that the host's
    // parent window holds, sized in the host's pixels. The host's scale applies where the platform
    // leaves scaling to the plug-in (Windows); on X11 JUCE takes the display's own scale.
    class EditorWindow final : public juce::Component,
                               private juce::ComponentListener
    {
    public:
        // askHost asks the host to resize its window to the editor's new size, in pixels.
        EditorWindow (juce::AudioProcessor& processor, std::function<void (int, int)> askHost);
        ~EditorWindow() override;

        void attachTo (void* parentWindow);
        void setHostScale (double scale);

        juce::Point<int> getPixelSize() const;
        // The largest size in pixels inside the one offered that the editor takes (its aspect and its 60-300 % limits).
        juce::Point<int> adjustedPixelSize (int width, int height) const;
        void setPixelSize (int width, int height);
        // The editor's width and height as a ratio of whole numbers.
        juce::Point<int> aspect() const;

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void fitToEditor();
        double pixelsPerUnit() const;
        double pixelsPerEditorUnit() const;

        // First, so it outlives this window, which is the one in the host's.
        QuietXErrors quietXErrors;
        juce::AudioProcessor& processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::function<void (int, int)> askHost;
        double hostScale = 1.0;
        bool resizingForHost = false;
    };
}
