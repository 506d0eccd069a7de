#pragma once

#include "Finish.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mirel
{
    // Draws a machined plate (face, bevels, grained inner panel, screws, shadow) for a component and keeps the
    // rendered image until size, render scale, finish or grain seed change.
    class PlateRenderer
    {
    public:
        // Margin around the plate's inner rectangle that the image spends on its shadow, in pixels.
        static constexpr int shadowMargin = 32;

        void draw (juce::Graphics& g, juce::Component& component, juce::Rectangle<int> inner, Finish finish, int seed);

        // The full plate image of a w x h plate at a render scale, with the shadow margin around it.
        static juce::Image render (int width, int height, float scale, Finish finish, int seed);

        // The grained face of the inner panel: W x H design units at q pixels per unit. The same seed always
        // gives the same face.
        static juce::Image renderFaceTexture (float widthUnits, float heightUnits, float pixelsPerUnit, Finish finish,
                                              int seed);

        const juce::Image& getImage() const noexcept { return image; }
        float getScale() const noexcept { return scale; }

    private:
        juce::Image image;
        int width = 0, height = 0;
        float scale = 0.0f;
        Finish finish = Finish::purple;
        int seed = 0;
    };
}
