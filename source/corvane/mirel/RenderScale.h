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
}
