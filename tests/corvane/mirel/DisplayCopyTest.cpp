#include "corvane/mirel/RenderScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    // What a cached image holds: smooth gradients, hard edges and, in ARGB, translucent parts.
    juce::Image cachedImage (juce::Image::PixelFormat format, int width, int height)
    {
        juce::Image image (format, width, height, true);
        juce::Graphics g (image);
        g.setGradientFill ({ juce::Colour (0xffe0c060), 0.0f, 0.0f, juce::Colour (0x80203090), (float) width, (float) height, false });
        g.fillEllipse (image.getBounds().toFloat().reduced (7.3f, 5.1f));
        g.setColour (juce::Colours::white.withAlpha (0.7f));

        for (int i = 0; i < 12; ++i)
            g.drawLine (0.0f, 3.7f * (float) i, (float) width, 11.0f * (float) i, 1.3f);

        return image;
    }

    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            }

        return largest;
    }
}

// Through its copy, a cached image looks as drawn directly, whatever the display's scale against the
// image's and wherever it sits; an image drawn into in place is followed once the copy is told.
TEST (DisplayCopy, drawsWhatTheCachedImageDrawsAndFollowsItsImage)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        float display;
        juce::Point<int> offset;
    };

    const Case cases[] = {
        { "opaque, half size", juce::Image::RGB, 1.0f, {} },
        { "translucent, half size, moved", juce::Image::ARGB, 1.0f, { 3, 5 } },
        { "translucent, 1.5", juce::Image::ARGB, 1.5f, { 3, 5 } },
        { "opaque, 1.25, moved", juce::Image::RGB, 1.25f, { 7, 2 } },
        { "display at the image's scale", juce::Image::ARGB, 2.0f, { 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component window, component;
        window.setBounds (0, 0, 200, 150);
        window.addAndMakeVisible (component);
        component.setBounds (13, 9, 120, 100);
        auto image = cachedImage (c.format, 2 * 100, 2 * 80); // rendered at scale 2

        // As the window paints the component on a display of the case's scale.
        const auto paint = [&] (const std::function<void (juce::Graphics&)>& draw)
        {
            juce::Image frame (juce::Image::RGB, (int) std::ceil (200.0f * c.display), (int) std::ceil (150.0f * c.display), true);
            juce::Graphics g (frame);
            g.addTransform (juce::AffineTransform::scale (c.display));
            g.setOrigin (component.getPosition());
            draw (g);
            return frame;
        };

        const auto direct = [&] { return paint ([&] (juce::Graphics& g) { mirel::drawCachedImage (g, component, image, c.offset, 2.0f); }); };
        mirel::DisplayCopy copy;
        const auto throughCopy = [&] { return paint ([&] (juce::Graphics& g) { copy.draw (g, component, image, c.offset, 2.0f); }); };

        const auto first = direct();
        EXPECT_GT (largestDifference (first, juce::Image (juce::Image::RGB, first.getWidth(), first.getHeight(), true)), 100);
        EXPECT_LE (largestDifference (first, throughCopy()), 2);

        // Drawn into in place, as the scope's trail is every frame.
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::red);
            g.fillRect (20, 30, 60, 40);
        }

        copy.sourceChanged();
        const auto changed = direct();
        EXPECT_GT (largestDifference (first, changed), 100);
        EXPECT_LE (largestDifference (changed, throughCopy()), 2);
    }
}
