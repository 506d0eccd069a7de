/*
 * Checks the rendered metal plate, the cache that holds its image, and the finish setting that
 * picks its colours. The static render functions are tested on their own: same inputs give the
 * same pixels, another seed or finish gives others. PlateComponent then draws through a
 * PlateRenderer as a real component would, and the tests tell from the pixel data whether a paint
 * reused the cached image or built a new one. The last tests follow the finish from a stored value
 * to its colours and through the menu back into the state.
 */
#include "../look/LookTestSupport.h"
#include "corvane/mirel/Finish.h"
#include "corvane/mirel/PlateRenderer.h"
#include "corvane/mirel/RenderScale.h"

#include <gtest/gtest.h>

using namespace mirel;
using corvane::test::sameImages;

namespace
{
    // A component that draws a plate over its bounds inset by the shadow margin.
    struct PlateComponent : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            // The plate is inset by the margin of 32 on each side to leave room for its shadow. A
            // component of 264 by 164 therefore holds a plate of 200 by 100.
            renderer.draw (g, *this, getLocalBounds().reduced (PlateRenderer::shadowMargin), finish, seed);
        }

        // Lives as long as the component, so the image it caches is kept from one paint to the
        // next.
        PlateRenderer renderer;
        Finish finish = Finish::purple;
        int seed = 9;
        int paints = 0;
    };

    // Holds the render scale, as the editor does during a live resize.
    struct Anchor : juce::Component, corvane::RenderScaleAnchor
    {
        // Ignores the scale it is offered, so a test can tell the anchor's answer from the
        // screen's.
        float stableRenderScale (float) override { return held; }
        float held = 3.0f;
    };

    // Compares exact colours over the size of the first image. Rows or columns that only the
    // second one has are not looked at, so both should be the same size.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }
}

TEST (FaceTexture, theSameSeedAlwaysGivesTheSameFaceAndOtherSeedsOtherFaces)
{
    const auto nine = PlateRenderer::renderFaceTexture (200.0f, 80.0f, 1.6f, Finish::purple, 9);
    const auto nineAgain = PlateRenderer::renderFaceTexture (200.0f, 80.0f, 1.6f, Finish::purple, 9);
    const auto thirtySeven = PlateRenderer::renderFaceTexture (200.0f, 80.0f, 1.6f, Finish::purple, 37);

    // Size times scale: 200 * 1.6 = 320 and 80 * 1.6 = 128.
    EXPECT_EQ (nine.getWidth(), 320);
    EXPECT_EQ (nine.getHeight(), 128);
    EXPECT_TRUE (sameImages (nine, nineAgain));
    // More than half the pixels must change, so the seed has to alter the grain across the face
    // and not just a few spots.
    EXPECT_GT (differingPixels (nine, thirtySeven), nine.getWidth() * nine.getHeight() / 2);
}

TEST (FaceTexture, finishesDifferInColour)
{
    const auto purple = PlateRenderer::renderFaceTexture (100.0f, 60.0f, 1.6f, Finish::purple, 9);
    const auto black = PlateRenderer::renderFaceTexture (100.0f, 60.0f, 1.6f, Finish::black, 9);

    // Mean of blue minus red, which averages the grain out. The purple face0 colour 0xffc4b8f2 has
    // 242 - 196 = 46, while the black grain0 of (24, 24, 27) has only 3.
    const auto meanBlueExcess = [] (const juce::Image& image)
    {
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getBlue() - image.getPixelAt (x, y).getRed();
        return sum / (image.getWidth() * image.getHeight());
    };

    EXPECT_GT (meanBlueExcess (purple), 15.0);
    EXPECT_LT (std::abs (meanBlueExcess (black)), 6.0);
}

TEST (Plate, imageHasTheShadowMarginAndAnOpaqueFace)
{
    const auto image = PlateRenderer::render (200, 100, 2.0f, Finish::purple, 9);
    EXPECT_EQ (image.getWidth(), (200 + 64) * 2);
    EXPECT_EQ (image.getHeight(), (100 + 64) * 2);

    // Logical positions times 2. The plate covers 32..232 by 32..132, so (132, 82) is its centre,
    // (132, 140) lies 8 units below its lower edge and (33, 33) is just inside the corner.
    EXPECT_EQ (image.getPixelAt (2 * 132, 2 * 82).getAlpha(), 255);   // the face
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);                 // beyond the shadow
    EXPECT_GT (image.getPixelAt (2 * 132, 2 * 140).getAlpha(), 40);   // the shadow below the plate
    EXPECT_LT (image.getPixelAt (2 * 33, 2 * 33).getAlpha(), 255);    // a chamfered corner

    EXPECT_TRUE (sameImages (image, PlateRenderer::render (200, 100, 2.0f, Finish::purple, 9)));
    EXPECT_FALSE (sameImages (image, PlateRenderer::render (200, 100, 2.0f, Finish::purple, 37)));
    EXPECT_FALSE (sameImages (image, PlateRenderer::render (200, 100, 2.0f, Finish::black, 9)));
}

TEST (Plate, degenerateSizesGiveEmptyImages)
{
    // An empty or negative plate must still give a valid image of at least one pixel, with nothing
    // drawn in it.
    for (const auto size : { juce::Point (0, 100), juce::Point (100, 0), juce::Point (-50, -50) })
    {
        const auto image = PlateRenderer::render (size.x, size.y, 2.0f, Finish::black, 9);
        EXPECT_GE (image.getWidth(), 1);
        EXPECT_GE (image.getHeight(), 1);
        EXPECT_EQ (corvane::test::pixelsDifferentFrom (image, image.getBounds(), juce::Colours::transparentBlack), 0);
    }
}

TEST (Plate, rendererRebuildsOnlyWhenSomethingThatShowsChanges)
{
    PlateComponent plate;
    plate.setBounds (0, 0, 264, 164);

    corvane::test::paintToImage (plate, 1.0f);
    // Copies of a juce::Image share their pixel data. Holding this one keeps that data alive, so a
    // rebuilt image cannot end up at the same address and pass for the cached one.
    const auto first = plate.renderer.getImage();
    EXPECT_FLOAT_EQ (plate.renderer.getScale(), 2.0f); // a 1x screen still renders at 2

    corvane::test::paintToImage (plate, 1.0f);
    corvane::test::paintToImage (plate, 1.5f);
    // Scales 1 and 1.5 are both raised to 2, so neither paint needs a new image.
    EXPECT_EQ (plate.renderer.getImage().getPixelData(), first.getPixelData());

    plate.finish = Finish::black;
    corvane::test::paintToImage (plate, 1.0f);
    const auto black = plate.renderer.getImage();
    EXPECT_NE (black.getPixelData(), first.getPixelData());

    plate.seed = 37;
    corvane::test::paintToImage (plate, 1.0f);
    EXPECT_NE (plate.renderer.getImage().getPixelData(), black.getPixelData());

    // Taken at scale 2 with the new seed, so the next difference can only come from the scale.
    const auto seeded = plate.renderer.getImage();
    corvane::test::paintToImage (plate, 3.0f);
    EXPECT_FLOAT_EQ (plate.renderer.getScale(), 3.0f);
    EXPECT_NE (plate.renderer.getImage().getPixelData(), seeded.getPixelData());

    corvane::test::paintToImage (plate, 5.0f);
    // The upper limit is 4: a 5x screen gets an image that is scaled up when drawn.
    EXPECT_FLOAT_EQ (plate.renderer.getScale(), 4.0f);

    plate.setSize (300, 164);
    corvane::test::paintToImage (plate, 1.0f);
    // The plate is now 300 - 64 = 236 wide. Back on a 1x screen the scale is 2 again, so the image
    // is 600 pixels wide.
    EXPECT_EQ (plate.renderer.getImage().getWidth(), (236 + 64) * 2);
}

TEST (Plate, anAnchorAncestorHoldsTheRenderScale)
{
    Anchor anchor;
    PlateComponent plate;
    anchor.addAndMakeVisible (plate);
    anchor.setBounds (0, 0, 264, 164);
    plate.setBounds (0, 0, 264, 164);

    corvane::test::paintToImage (plate, 1.0f);
    // Without the anchor a 1x snapshot would render at 2, so 3 shows that the parent was asked.
    EXPECT_FLOAT_EQ (plate.renderer.getScale(), 3.0f);

    anchor.held = 7.0f; // clamped again after the anchor
    corvane::test::paintToImage (plate, 1.0f);
    EXPECT_FLOAT_EQ (plate.renderer.getScale(), 4.0f);
}

TEST (Plate, drawnOnWholeDevicePixels)
{
    PlateComponent plate;
    plate.setBounds (0, 0, 264, 164);

    const auto snapshot = corvane::test::paintToImage (plate, 2.0f);
    // Read after the snapshot, since it is the paint that fills the cache.
    const auto& cached = plate.renderer.getImage();
    ASSERT_EQ (snapshot.getWidth(), cached.getWidth());

    // At the cache's own scale the snapshot is the cached image, pixel for pixel.
    EXPECT_EQ (differingPixels (snapshot, cached), 0);
}

TEST (Finish, storedValuesReadAsPurpleOnlyWhenOne)
{
    EXPECT_EQ (finishFromValue ({}), Finish::purple);
    EXPECT_EQ (finishFromValue (1), Finish::purple);
    EXPECT_EQ (finishFromValue (0), Finish::black);
    EXPECT_EQ (finishFromValue (2), Finish::black);
    EXPECT_EQ (finishFromValue (-1), Finish::black);
    // Text does not count as 1 either, so the name of the finish reads as black.
    EXPECT_EQ (finishFromValue ("purple"), Finish::black);
    // Compares addresses: a value outside the enum must get the black entry itself.
    EXPECT_EQ (&finishColours ((Finish) 7), &finishColours (Finish::black));
    EXPECT_EQ (finishColours (Finish::purple).face0.getARGB(), 0xffc4b8f2u);
    EXPECT_EQ (finishColours (Finish::black).grain0, juce::Colour (24, 24, 27));
}

namespace
{
    // Returns the entries of the "Colour" submenu, or none if it is not the first item of the
    // menu. A ValueTree copy refers to the same data, so the actions write into the caller's
    // state. The items are copied because the menu is gone once this returns.
    std::vector<juce::PopupMenu::Item> finishItems (juce::ValueTree state, std::function<void()> onChange)
    {
        juce::PopupMenu menu;
        addFinishMenu (menu, state, std::move (onChange));

        std::vector<juce::PopupMenu::Item> items;
        juce::PopupMenu::MenuItemIterator top (menu);

        if (top.next() && top.getItem().text == "Colour" && top.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator it (*top.getItem().subMenu); it.next();)
                items.push_back (it.getItem());

        return items;
    }
}

TEST (Finish, menuTicksTheCurrentFinishAndStoresTheChoice)
{
    juce::ValueTree state ("CORVANE_STATE");
    int changes = 0;

    auto items = finishItems (state, [&] { ++changes; });
    // Stops the test here if the submenu was not found, before the items are indexed.
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Purple");
    EXPECT_TRUE (items[0].isTicked); // no property yet: Purple
    EXPECT_EQ (items[1].text, "Black");
    EXPECT_FALSE (items[1].isTicked);
    EXPECT_NE (items[0].itemID, items[1].itemID);
    EXPECT_NE (items[1].itemID, 0); // an item with ID 0 could never be chosen

    // Runs the entry's action directly, as choosing it would, without showing a menu.
    items[1].action();
    EXPECT_EQ ((int) state.getProperty (finishProperty), 0);
    EXPECT_EQ (finishOf (state), Finish::black);
    EXPECT_EQ (changes, 1);

    // The ticks are set when the menu is built, so it takes a new menu to show the stored choice.
    items = finishItems (state, {});
    ASSERT_EQ (items.size(), 2u);
    EXPECT_FALSE (items[0].isTicked);
    EXPECT_TRUE (items[1].isTicked);

    items[0].action(); // no callback set: only the property changes
    EXPECT_EQ ((int) state.getProperty (finishProperty), 1);
    EXPECT_EQ (changes, 1);
}
