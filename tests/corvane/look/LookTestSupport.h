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

    // Pixels in an area (image pixels) whose brightness is above a threshold and that are not transparent.
    inline int brightPixels (const juce::Image& image, juce::Rectangle<int> area, float minimumBrightness = 0.6f)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 128 && c.getBrightness() > minimumBrightness)
                    ++count;

        return count;
    }

    // Pixels of an area with at least some coverage (any colour).
    inline int coveredPixels (const juce::Image& image, juce::Rectangle<int> area, int minimumAlpha = 40)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getAlpha() >= minimumAlpha ? 1 : 0;

        return count;
    }

    // Pixels of an area that differ from a colour by more than a small tolerance per channel.
    inline int pixelsDifferentFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto differs = std::abs (c.getRed() - background.getRed()) > 24
                                  || std::abs (c.getGreen() - background.getGreen()) > 24
                                  || std::abs (c.getBlue() - background.getBlue()) > 24;
                count += differs ? 1 : 0;
            }

        return count;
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
