/*
 * Checks how drawShadow renders blurred shadows into ShadowCache and finds them again by key. The
 * tests draw into a throwaway image, then ask the cache for its size or for the image under the
 * key that shadowKey builds from the same arguments. The cache is one shared instance, so the
 * fixture empties it before and after each test; without that, the counts would include shadows
 * from earlier tests.
 */
#include "../look/LookTestSupport.h"
#include "corvane/mirel/Shadow.h"

#include <gtest/gtest.h>

using namespace mirel;

namespace
{
    juce::Path ellipse (float x, float y, float w, float h)
    {
        juce::Path p;
        p.addEllipse (x, y, w, h);
        return p;
    }

    void drawOnce (const juce::Path& path, juce::Colour colour = juce::Colours::black, int radius = 6,
                   juce::Point<int> offset = {}, const juce::String& name = "probe")
    {
        juce::Image target (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (target);
        drawShadow (g, path, colour, radius, offset, name);
    }

    struct ShadowCacheFixture : ::testing::Test
    {
        ShadowCacheFixture() { ShadowCache::get().clear(); }
        ~ShadowCacheFixture() override { ShadowCache::get().clear(); }
    };
}

TEST_F (ShadowCacheFixture, keyNamesShapeSizePhaseColourRadiusAndOffset)
{
    // Sizes are counted in quarter pixels: 30 x 4 = 120 and 12.5 x 4 = 50. The x fraction 0.3 goes
    // to the nearest quarter, 0.25, and alpha 0.5 becomes hex 80.
    const auto key = shadowKey (ellipse (10.3f, 20.0f, 30.0f, 12.5f), juce::Colours::black.withAlpha (0.5f), 6, { 0, 2 }, "glass");
    EXPECT_EQ (key, "glass:120x50:0.25,0:80000000:6:0,2");

    // Quarter-pixel phases: 0.1 rounds to 0, 0.4 to 0.5, 0.9 to 1.
    EXPECT_EQ (shadowKey (ellipse (0.1f, 0.4f, 8.0f, 8.0f), juce::Colours::black, 2, {}, "k"), "k:32x32:0,0.5:ff000000:2:0,0");
    EXPECT_EQ (shadowKey (ellipse (3.9f, 0.0f, 8.0f, 8.0f), juce::Colours::black, 2, { -1, 3 }, "k"), "k:32x32:1,0:ff000000:2:-1,3");
}

TEST_F (ShadowCacheFixture, aShadowIsRenderedOnceAndReusedAtAnyWholePixelPosition)
{
    drawOnce (ellipse (10.5f, 10.0f, 40.0f, 20.0f));
    ASSERT_EQ (ShadowCache::get().size(), 1u);
    const auto key = shadowKey (ellipse (10.5f, 10.0f, 40.0f, 20.0f), juce::Colours::black, 6, {}, "probe");
    // The callback yields an empty image, so real pixels can only come from an entry that drawOnce
    // has already stored.
    const auto first = ShadowCache::get().find (key, [] { return juce::Image(); });

    // Moved by whole pixels: the same image.
    drawOnce (ellipse (70.5f, 90.0f, 40.0f, 20.0f));
    EXPECT_EQ (ShadowCache::get().size(), 1u);
    EXPECT_EQ (ShadowCache::get().find (key, [] { return juce::Image(); }).getPixelData(), first.getPixelData());

    // A different phase, colour, radius, offset or size is another shadow.
    drawOnce (ellipse (10.0f, 10.0f, 40.0f, 20.0f));
    drawOnce (ellipse (10.5f, 10.0f, 40.0f, 20.0f), juce::Colours::red);
    drawOnce (ellipse (10.5f, 10.0f, 40.0f, 20.0f), juce::Colours::black, 7);
    drawOnce (ellipse (10.5f, 10.0f, 40.0f, 20.0f), juce::Colours::black, 6, { 0, 2 });
    drawOnce (ellipse (10.5f, 10.0f, 41.0f, 20.0f));
    // One entry serves the first two draws, and the five variations add one each.
    EXPECT_EQ (ShadowCache::get().size(), 6u);
}

TEST_F (ShadowCacheFixture, theImageHoldsTheWholeBlurAndLandsWhereTheShapeIs)
{
    const auto path = ellipse (60.0f, 60.0f, 40.0f, 40.0f);
    const auto image = corvane::test::paintInto (200, 200, 1.0f, [&] (juce::Graphics& g)
    {
        drawShadow (g, path, juce::Colours::black, 8, { 0, 10 }, "disc");
    });

    const auto key = shadowKey (path, juce::Colours::black, 8, { 0, 10 }, "disc");
    const auto cached = ShadowCache::get().find (key, [] { return juce::Image(); });
    // With radius 8 the margin is 10 per side plus 2 spare pixels, so the image is 62 wide and,
    // with the offset of 10 included, 72 high.
    EXPECT_EQ (cached.getWidth(), 0 + 40 + 2 * 10 + 2);
    EXPECT_EQ (cached.getHeight(), 10 + 40 + 2 * 10 + 2);

    // Dark under the moved shape, clear far away, and fading toward the top.
    EXPECT_GT (image.getPixelAt (80, 90).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    // The moved disc spans y 70 to 110, so 62 lies in the fading edge above it and 108 just inside
    // its bottom.
    EXPECT_LT (image.getPixelAt (80, 62).getAlpha(), image.getPixelAt (80, 108).getAlpha());
}

TEST_F (ShadowCacheFixture, emptiesItselfOnlyWhenItHoldsMoreThanTheLimit)
{
    // The inclusive bound draws maximumImages + 1 different widths, one more than the limit.
    for (int i = 0; i <= (int) ShadowCache::maximumImages; ++i)
        drawOnce (ellipse (0.0f, 0.0f, 4.0f + (float) i, 4.0f));

    EXPECT_EQ (ShadowCache::get().size(), ShadowCache::maximumImages + 1);

    // The limit is checked before a new image is added: this draw finds the cache over it, empties
    // it and leaves only its own image.
    drawOnce (ellipse (0.0f, 0.0f, 4.0f, 500.0f));
    EXPECT_EQ (ShadowCache::get().size(), 1u);

    // Shadows drawn again after the clear render the same pixels as before.
    const auto before = corvane::test::paintInto (60, 60, 1.0f, [] (juce::Graphics& g)
    {
        drawShadow (g, ellipse (20.0f, 20.0f, 14.0f, 4.0f), juce::Colours::black, 4, {}, "probe");
    });
    ShadowCache::get().clear();
    const auto after = corvane::test::paintInto (60, 60, 1.0f, [] (juce::Graphics& g)
    {
        drawShadow (g, ellipse (20.0f, 20.0f, 14.0f, 4.0f), juce::Colours::black, 4, {}, "probe");
    });
    EXPECT_TRUE (corvane::test::sameImages (before, after));
}
