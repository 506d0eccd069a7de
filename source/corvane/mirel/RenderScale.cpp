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

    namespace
    {
        juce::Point<float> positionInWindow (juce::Component& component)
        {
            auto* top = component.getTopLevelComponent();
            return top == &component ? juce::Point<float>() : top->getLocalPoint (&component, juce::Point<float>());
        }

        // The 2 x 2 average of each block of pixels: what bilinear resampling gives at exactly half size on
        // whole pixels, for a fraction of the work. Both images have one format; every channel alike.
        template <size_t stride>
        void halveRows (const juce::Image::BitmapData& from, const juce::Image::BitmapData& to)
        {
            for (int y = 0; y < to.height; ++y)
            {
                const auto* top = from.getLinePointer (2 * y);
                const auto* bottom = from.getLinePointer (2 * y + 1);
                auto* out = to.getLinePointer (y);

                for (int x = 0; x < to.width; ++x, top += 2 * stride, bottom += 2 * stride, out += stride)
                    for (size_t c = 0; c < stride; ++c)
                        out[c] = (juce::uint8) ((top[c] + top[c + stride] + bottom[c] + bottom[c + stride] + 2) >> 2);
            }
        }

        void halve (const juce::Image& image, const juce::Image& half)
        {
            const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to (half, juce::Image::BitmapData::writeOnly);

            if (from.pixelStride == 4)
                halveRows<4> (from, to);
            else if (from.pixelStride == 3)
                halveRows<3> (from, to);
            else
                halveRows<1> (from, to);
        }

        // Where a cached image's top left goes, in the window's coordinates: on the image's own pixel grid.
        juce::Point<float> snappedInWindow (juce::Point<float> window, juce::Point<int> offset, float scale)
        {
            return { std::round ((window.x + (float) offset.x) * scale) / scale,
                     std::round ((window.y + (float) offset.y) * scale) / scale };
        }
    }

    void drawCachedImage (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                          juce::Point<int> offset, float scale)
    {
        const auto window = positionInWindow (component);
        const auto at = snappedInWindow (window, offset, scale) - window;
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (at.x, at.y));
    }

    void DisplayCopy::draw (juce::Graphics& g, juce::Component& component, const juce::Image& image,
                            juce::Point<int> offset, float scale)
    {
        const auto display = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (std::abs (display - scale) < 0.001f)
        {
            drawCachedImage (g, component, image, offset, scale);
            return;
        }

        const auto window = positionInWindow (component);
        const auto onDisplay = snappedInWindow (window, offset, scale) * display;
        const auto whole = juce::Point<float> (std::floor (onDisplay.x), std::floor (onDisplay.y));
        const auto fraction = onDisplay - whole;

        if (image != source || scale != sourceScale || display != displayScale || fraction != phase)
        {
            source = image;
            sourceScale = scale;
            displayScale = display;
            phase = fraction;

            const auto ratio = display / scale;
            const auto width = (float) image.getWidth() * ratio + phase.x, height = (float) image.getHeight() * ratio + phase.y;

            // An opaque image that covers whole pixels stays opaque, and opaque pixels are copied, not blended.
            const auto wholePixels = phase.isOrigin() && width == std::floor (width) && height == std::floor (height);
            const auto format = image.getFormat() == juce::Image::RGB && wholePixels ? juce::Image::RGB : juce::Image::ARGB;
            const auto copyWidth = (int) std::ceil (width), copyHeight = (int) std::ceil (height);

            // An image drawn into every frame keeps its copy's pixels rather than allocating new ones.
            if (copy.getFormat() != format || copy.getWidth() != copyWidth || copy.getHeight() != copyHeight)
                copy = juce::Image (format, copyWidth, copyHeight, false);

            if (wholePixels && ratio == 0.5f && format == image.getFormat())
            {
                halve (image, copy);
            }
            else
            {
                copy.clear (copy.getBounds());
                juce::Graphics resampled (copy);
                resampled.drawImageTransformed (image, juce::AffineTransform::scale (ratio).translated (phase.x, phase.y));
            }
        }

        // A nudge of 1/512 pixel, so rounding cannot make JUCE's renderer read the place as just short of a
        // whole pixel, which it would resample rather than blit.
        const auto at = (whole + juce::Point<float> (1.0f / 512.0f, 1.0f / 512.0f)) / display - window;
        g.drawImageTransformed (copy, juce::AffineTransform::scale (1.0f / display).translated (at.x, at.y));
    }
}
