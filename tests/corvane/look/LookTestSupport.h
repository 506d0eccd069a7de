#pragma once

#include "corvane/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane::test
{
    // The accent the imager hands to its editor.
    inline Accent productAccent()
    {
        return { juce::Colour (0xff6bf0ff), juce::Colour (0xff6b7bff), juce::Colour (0xff4c6ef5), juce::Colour (0xffaabfe4) };
    }

    // Switches the process-wide palette for one test and puts the previous one back.
    class ScopedSkin
    {
    public:
        explicit ScopedSkin (Skin skin, Accent accent = productAccent()) : saved (palette())
        {
            setPalette (skin, accent);
        }

        ~ScopedSkin() { setPalette (saved); }

    private:
        Palette saved;
    };

    // Paints a component (and its children) into an image at a render scale, on a transparent background.
    inline juce::Image paintToImage (juce::Component& component, float scale = 1.0f)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    }

    // An image of the given size with a painting function run on it at a render scale.
    template <typename PaintFunction>
    juce::Image paintInto (int width, int height, float scale, PaintFunction&& paint)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                           juce::roundToInt ((float) height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
        return image;
    }

    // Pixels of an area (image pixels) that pass a test.
    template <typename Predicate>
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& passes)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += passes (image.getPixelAt (x, y)) ? 1 : 0;

        return count;
    }

    // Mostly opaque pixels brighter than a threshold.
    inline int brightPixels (const juce::Image& image, juce::Rectangle<int> area, float minimumBrightness = 0.6f)
    {
        return countPixels (image, area, [=] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() > minimumBrightness; });
    }

    // Pixels with at least some coverage (any colour).
    inline int coveredPixels (const juce::Image& image, juce::Rectangle<int> area, int minimumAlpha = 40)
    {
        return countPixels (image, area, [=] (juce::Colour c) { return c.getAlpha() >= minimumAlpha; });
    }

    // Pixels whose colour differs from a background by more than a small tolerance in some channel.
    inline int pixelsDifferentFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        return countPixels (image, area, [=] (juce::Colour c)
        {
            return std::abs (c.getRed() - background.getRed()) > 24 || std::abs (c.getGreen() - background.getGreen()) > 24
                || std::abs (c.getBlue() - background.getBlue()) > 24;
        });
    }

    // The leftmost and rightmost columns holding a pixel that passes a test (empty when none does).
    template <typename Predicate>
    juce::Range<int> horizontalExtent (const juce::Image& image, Predicate&& passes)
    {
        int left = image.getWidth(), right = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (passes (image.getPixelAt (x, y)))
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }

        return right < left ? juce::Range<int>() : juce::Range<int> (left, right);
    }

    inline bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return false;

        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return false;

        return true;
    }
}
