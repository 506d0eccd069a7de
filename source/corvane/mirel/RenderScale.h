#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // Implemented by the editor shell: holds the render scale of cached images steady while the window is
    // being resized, so plates are not rendered again for every intermediate size.
    class RenderScaleAnchor
    {
    public:
        virtual ~RenderScaleAnchor() = default;
        virtual float stableRenderScale (float currentScale) = 0;
    };

    // The scale to render cached images of a component at: its nearest RenderScaleAnchor ancestor decides,
    // and without one the current scale stands.
    float stableRenderScale (juce::Component& component, float currentScale);
}

namespace mirel
{
    // The context's physical pixel scale clamped to [low, high], held steady by the editor during resizes.
    float renderScale (juce::Graphics& g, juce::Component& component, float low = 2.0f, float high = 4.0f);

    // Draws an image rendered at scale s so that its pixels land on device pixels.
    void drawCachedImage (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                          juce::Point<int> offset, float scale);

    // Draws a cached image as drawCachedImage does, through a copy resampled once to the display's pixels:
    // where the display's scale differs from the render scale (a 2x image on a 1x display), a repaint is
    // then a plain blit instead of resampling every pixel again. The copy follows the image, the scales
    // and the position on the pixel grid.
    class DisplayCopy
    {
    public:
        void draw (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                   juce::Point<int> offset, float scale);

        // For an image drawn into in place: the next draw makes the copy again.
        void sourceChanged() noexcept { source = {}; }

    private:
        juce::Image source, copy;
        float sourceScale = 0.0f, displayScale = 0.0f;
        juce::Point<float> phase;
    };
}
