/*
 * Draws drop shadows by rendering each distinct one to an image once and reusing it from a
 * process-wide cache. A draw builds a key from the path's bounds and the shadow's settings, asks
 * the cache for the image and renders it only on a miss, then places it at whole pixels. The
 * outline itself is not part of the key, so different shapes of equal size must be given different
 * names.
 */
#include "Shadow.h"

#include <cmath>

namespace mirel
{
    JUCE_IMPLEMENT_SINGLETON (ShadowCache)

    namespace
    {
        // Position inside the pixel, to a quarter pixel.
        float phase (float v)
        {
            // The result runs from 0 to 1 inclusive: 10.3 gives 0.25, while 10.9 rounds up to 1.
            return std::round ((v - std::floor (v)) * 4.0f) / 4.0f;
        }

        int margin (int radius)
        {
            return radius + 2;
        }
    }

    ShadowCache::ShadowCache()
    {
        images.max_load_factor (1.0f);
        images.rehash (8);
    }

    ShadowCache::~ShadowCache()
    {
        // Clears the singleton pointer, so it does not dangle once JUCE deletes the object at
        // shutdown.
        clearSingletonInstance();
    }

    ShadowCache& ShadowCache::get()
    {
        return *getInstance();
    }

    juce::Image ShadowCache::find (const juce::String& key, const std::function<juce::Image()>& render)
    {
        if (auto found = images.find (key); found != images.end())
            return found->second;

        // The test comes before the insert, so the map can reach 257 images before a miss empties
        // it.
        if (images.size() > maximumImages)
            images.clear();

        auto image = render();
        images.emplace (key, image);
        return image;
    }

    juce::String shadowKey (const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                            const juce::String& name)
    {
        const auto b = path.getBounds();
        return name + ":" + juce::String (juce::roundToInt (4.0f * b.getWidth())) + "x"
             + juce::String (juce::roundToInt (4.0f * b.getHeight())) + ":" + juce::String (phase (b.getX())) + ","
             + juce::String (phase (b.getY())) + ":" + colour.toString() + ":" + juce::String (radius) + ":"
             + juce::String (offset.x) + "," + juce::String (offset.y);
    }

    void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset, const juce::String& name)
    {
        const auto b = path.getBounds();

        if (b.isEmpty())
            return;

        const auto m = margin (radius);
        // Only a negative offset needs room on the left or top; for a positive one the extra width
        // falls on the other side.
        const auto left = juce::jmax (-offset.x, 0);
        const auto up = juce::jmax (-offset.y, 0);

        const auto image = ShadowCache::get().find (shadowKey (path, colour, radius, offset, name), [&]
        {
            const auto w = std::abs (offset.x) + (int) std::ceil (b.getWidth() + 2.0f * (float) m) + 2;
            const auto h = std::abs (offset.y) + (int) std::ceil (b.getHeight() + 2.0f * (float) m) + 2;
            juce::Image shadow (juce::Image::ARGB, w, h, true);
            juce::Graphics sg (shadow);

            auto placed = path;
            // Puts the path's left edge at m + left + phase. With x = 10.3, radius 4 and offset.x
            // = -3 that is 6 + 3 + 0.25 = 9.25, and drawing the image at 10 - 3 - 6 = 1 shows the
            // edge at 10.25.
            placed.applyTransform (juce::AffineTransform::translation ((float) (m + left) + phase (b.getX()) - b.getX(),
                                                                       (float) (m + up) + phase (b.getY()) - b.getY()));
            juce::DropShadow (colour, radius, offset).drawForPath (sg, placed);
            return shadow;
        });

        g.drawImageAt (image, (int) std::floor (b.getX()) - left - m, (int) std::floor (b.getY()) - up - m);
    }
}
