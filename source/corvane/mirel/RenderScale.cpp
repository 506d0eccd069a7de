#include "RenderScale.h"

#include <cmath>

namespace corvane
{
    float stableRenderScale (juce::Component& component, float currentScale)
    {
        for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
            if (auto* anchor = dynamic_cast<RenderScaleAnchor*> (c))
                return anchor->stableRenderScale (currentScale);

        return currentScale;
    }
}

namespace mirel
{
    float renderScale (juce::Graphics& g, juce::Component& component, float low, float high)
    {
        const auto physical = juce::jlimit (low, high, g.getInternalContext().getPhysicalPixelScaleFactor());
        return juce::jlimit (low, high, corvane::stableRenderScale (component, physical));
    }

    void drawCachedImage (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                          juce::Point<int> offset, float scale)
    {
        auto* top = component.getTopLevelComponent();
        const auto p = top == &component ? juce::Point<float>() : top->getLocalPoint (&component, juce::Point<float>());

        const auto x = std::round ((p.x + (float) offset.x) * scale) / scale - p.x;
        const auto y = std::round ((p.y + (float) offset.y) * scale) / scale - p.y;

        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (x, y));
    }
}
