/*
 * Hosts the scope and the band view side by side over one cached background image. Each display
 * frame advances a shared clock and passes the same time step to both views, which animate
 * themselves. Painting here only rebuilds the background when its key has changed and then copies
 * it; the views draw their moving parts on top. Layout must come first, since the background is
 * drawn from the positions it sets.
 */
#include "WidthScreen.h"

#include "ScreenDrawing.h"
#include "corvane/look/HelpHint.h"
#include "width/WidthProcessor.h"

#include <cmath>

namespace width
{
    namespace
    {
        // Right of the band area: the output strip's room.
        constexpr int stripRoom = 118;
    }

    // The timer checks four times a second whether the screen is shown and tells the bands if
    // analysis is wanted. It runs apart from the frame callback, so this does not depend on frames
    // arriving.
    WidthScreen::WidthScreen (WidthProcessor& p)
        : scope (p),
          bands (p),
          frames (this, [this] (double seconds) { frameStep (seconds); }),
          feedCheck ([this] { bands.setAnalysisWanted (isShown()); })
    {
        // Promises that paint() covers every pixel, which holds because the background starts with
        // an opaque fill.
        setOpaque (true);
        corvane::makeAccessibleGroup (*this, "Width screen");
        // Where the pointer is over nothing of the bands, the screen speaks for the scope.
        corvane::setHelpHint (*this, ScopeView::helpHint);

        // Left to right as the eye reads the screen: the scope and its correlation, then the bands.
        scope.setExplicitFocusOrder (1);
        bands.setExplicitFocusOrder (2);
        addAndMakeVisible (scope);
        addAndMakeVisible (bands);

        feedCheck.startTimerHz (4);
    }

    WidthScreen::~WidthScreen()
    {
        // Stopped before the members are destroyed, so no late tick can reach the bands.
        feedCheck.stopTimer();
    }

    //== Layout =======================================================================================

    void WidthScreen::setLayout (int h)
    {
        const auto height = juce::jmax (0, h);
        // The band view is wider than its band area by its margin, so the margin may reach into
        // the strip's room. At a width of 820 the area ends at 702.
        const auto bandRight = getWidth() - stripRoom + (int) BandView::margin;

        scope.setBounds (0, 0, bandViewLeft, height);
        bands.setBounds (bandViewLeft, 0, juce::jmax (0, bandRight - bandViewLeft), height);
        scope.setLayout (h);
        bands.setLayout (h);
        separatorX = 311.0f;

        // The key doesn't contain the display height h, so it is cleared to force a new background
        // even when size, scale and finish are unchanged.
        backgroundKey.clear();
        repaint();
    }

    void WidthScreen::resized()
    {
        // Uses the same 168 as plateRise in WidthEditor, which calls setLayout() itself after
        // setting the bounds; the two values must stay equal.
        setLayout (getHeight() - 168);
    }

    //== Frame step ===================================================================================

    void WidthScreen::frameStep (double seconds)
    {
        const auto dt = frameClock.advance (seconds);
        const auto shown = isShown();

        // Both views are stepped even when hidden, because the scope still has to drain its ring.
        scope.frameStep (dt, shown);
        bands.frameStep (dt, shown);
    }

    //== Painting =====================================================================================

    void WidthScreen::paint (juce::Graphics& g)
    {
        const auto renderScale = mirel::renderScale (g, *this);
        const auto finish = getFinish ? getFinish() : mirel::Finish::purple;

        const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (renderScale, 2)
                       + "/" + juce::String ((int) finish);

        if (key != backgroundKey)
        {
            renderBackground (renderScale, finish);
            backgroundKey = key;
        }

        backgroundOnDisplay.draw (g, *this, background, {}, backgroundScale);
    }

    void WidthScreen::renderBackground (float scale, mirel::Finish finish)
    {
        // At least 1 each, so the division below is defined before the first layout, and double,
        // so the product of large sizes can't overflow an int.
        const auto w = (double) juce::jmax (1, getWidth()), h = (double) juce::jmax (1, getHeight());

        // A huge component gets a coarser image rather than gigabytes of pixels.
        backgroundScale = (float) juce::jmin ((double) scale, std::sqrt ((double) maximumBackgroundPixels / (w * h)));

        // Rounded down when capped, so the cap holds exactly.
        const auto capped = backgroundScale < scale;
        const auto pixels = [capped] (double v) { return juce::jmax (1, capped ? (int) std::floor (v) : juce::roundToInt (v)); };
        const auto iw = pixels (backgroundScale * w), ih = pixels (backgroundScale * h);

        // The pixels start uncleared, so the panel's full fill has to be the first thing drawn.
        background = juce::Image (juce::Image::RGB, iw, ih, false);
        ++backgroundRenders;

        juce::Graphics g (background);
        // From here on drawing uses component coordinates, whatever the image's resolution.
        g.addTransform (juce::AffineTransform::scale (backgroundScale));

        paintBackgroundPanel (g);

        {
            juce::Graphics::ScopedSaveState save (g);
            // Each view paints in its own coordinates; the saved state undoes the shift before the
            // separator is drawn.
            g.setOrigin (scope.getPosition());
            scope.paintBackground (g, finish);
        }

        g.setColour (screen::labelInk.withAlpha (0.1f));
        g.fillRect (separatorX, 14.0f, 1.0f, juce::jmax (0.0f, bands.getBandArea().getHeight() - 4.0f));

        {
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (bands.getPosition());
            bands.paintBackground (g);
        }
    }

    void WidthScreen::paintBackgroundPanel (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        g.fillAll (screen::panelColour);

        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (getLocalBounds());

            // Puts the rings' common centre outside the panel, at (-205, 1064) for 820 by 560, so
            // only slightly tilted arcs cross it.
            const auto placement = juce::AffineTransform::rotation (-0.12f).translated (-0.25f * w, 1.9f * h);
            float r = 300.0f;

            // Strength, thickness and spacing look irregular but depend on k alone, so each
            // rebuild gives the same pattern. Ring 0 is 3 thick at r = 300, ring 1 is 9 thick at
            // 309, and ring 2 follows at 332. The step is at least 9, so the loop ends.
            for (int k = 0; r < 2200.0f; ++k)
            {
                juce::Path ring;
                ring.addEllipse (-1.5f * r, -r, 3.0f * r, 2.0f * r);
                g.setColour (juce::Colour (0xffcdcdd4).withAlpha (std::abs (std::sin (1.7f * (float) k)) * 0.014f + 0.008f));
                g.strokePath (ring, juce::PathStrokeType ((float) ((13 * k) % 7 + 3)), placement);
                r += (float) ((37 * k) % 23 + 9);
            }
        }

        // Clear at a point slightly above the middle and 70% panel colour at the top left corner's
        // distance and beyond, so the rings fade towards the corners.
        g.setGradientFill ({ screen::panelColour.withAlpha (0.0f), { w / 2.0f, 0.45f * h }, screen::panelColour.withAlpha (0.7f), { 0.0f, 0.0f }, true });
        g.fillAll();
    }
}
