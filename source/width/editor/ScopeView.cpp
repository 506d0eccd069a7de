/*
 * Turns the stereo points read from the processor into a fading half-disc plot and a correlation
 * meter. frameStep is the clock: it reads the points, fades the old trail in scopeImage, plots the
 * new points over it and then updates the correlation, requesting repaints for the areas that
 * moved. paint puts that image and the last accepted meter values on screen, and also measures
 * renderScale, which the next shown frame uses to size the image. The rectangles all come from
 * setLayout, which drops the image so that the next shown frame builds one that fits.
 */
#include "ScopeView.h"

#include "ScreenDrawing.h"
#include "corvane/look/HelpHint.h"
#include "corvane/mirel/Material.h"
#include "width/WidthProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace width
{
    using namespace screen;

    namespace
    {
        constexpr float pi = juce::MathConstants<float>::pi;
        // Counted in shown frames without points, not in seconds: at 60 frames per second it is
        // 1.5 s, at 120 half that.
        constexpr int silentFrameLimit = 90;
        constexpr int plotBudget = 2400;
    }

    const char* const ScopeView::helpHint = "Vectorscope: up = mono, sideways = wide. Correlation below 0 = phase problems in mono";

    ScopeView::ScopeView (WidthProcessor& p)
        : processor (p),
          scopeReading ("Vectorscope", juce::AccessibilityRole::image, [this]
          {
              // Reads the glide's target rather than its current value, so the spoken state
              // changes at once instead of waiting for the hint to fade.
              return corvane::ReadingValue { emptyGlide.target > 0.0f ? "no signal" : "showing the output", std::nullopt };
          }),
          correlationReading ("Correlation", juce::AccessibilityRole::staticText, [this]
          {
              // corrShown starts at 2, outside the scale, and stays there until updateCorrelation
              // first accepts a value; until then there is no figure to speak.
              if (emptyGlide.target > 0.0f || corrShown > 1.0f)
                  return corvane::ReadingValue { "no signal", std::nullopt };

              // The number parser knows only the ASCII minus, so the typographic one has to go
              // before getDoubleValue or a negative correlation would lose its value.
              const auto spoken = corrText.replace (minusSign(), "-");
              return corvane::ReadingValue { spoken, spoken.getDoubleValue() };
          }, { -1.0, 1.0 })
    {
        corvane::setHelpHint (*this, helpHint);
        corvane::setHelpHint (scopeReading, helpHint);
        corvane::setHelpHint (correlationReading, helpHint);

        // The scope, then its correlation: top to bottom as the eye reads them.
        int order = 1;
        // Counting starts at 1 because JUCE takes a focus order of 0 as none set.
        for (auto* reading : { &scopeReading, &correlationReading })
        {
            reading->setExplicitFocusOrder (order++);
            addAndMakeVisible (*reading);
        }

        // Sized once, so frameStep can hand readScope the same buffer every time without
        // allocating.
        points.resize ((size_t) WidthProcessor::scopeCapacity);
    }

    ScopeView::~ScopeView() = default;

    //== Layout =======================================================================================

    void ScopeView::setLayout (int h)
    {
        // With h = 232, a is 200 and b is 150: the panel is 150 high, the centre sits at y = 140
        // and the radius is 110, which puts the top of the disc at y = 30. From h = 246 upwards
        // the radius stays at 124.
        const auto a = (float) h - 32.0f;
        const auto b = a - 50.0f;

        scopePanel = { 22.0f, 10.0f, 280.0f, juce::jmax (0.0f, b) };
        scopeCentre = { 162.0f, b - 10.0f };
        // Room for no scope at all in a tiny component, never a negative radius.
        scopeRadius = juce::jmax (0.0f, juce::jmin (b - 40.0f, 124.0f));

        corrReadout = { 236.0f, a - 44.0f, 60.0f, 22.0f };
        corrBar = { 26.0f, a - 18.0f, 272.0f, 20.0f };

        // Covers only the upper half-disc, since plotPoints folds everything into it. The 2 pixel
        // margin on each side holds the dots, which reach 0.7 beyond their points.
        scopeImageArea = juce::Rectangle<float> (scopeCentre.x - scopeRadius - 2.0f, scopeCentre.y - scopeRadius - 2.0f,
                                                 2.0f * scopeRadius + 4.0f, scopeRadius + 4.0f)
                             .getSmallestIntegerContainer();
        // A null image is what tells frameStep to allocate a new one; paint skips the scope until
        // then.
        scopeImage = {};

        scopeReading.setBounds (scopePanel.getSmallestIntegerContainer());
        correlationReading.setBounds (corrReadout.getUnion (corrBar).expanded (2.0f).getSmallestIntegerContainer());
        repaint();
    }

    //== Frame step ===================================================================================

    void ScopeView::frameStep (double dt, bool shown)
    {
        // Read before the shown test, so a hidden view still empties the ring. Its gain, glides,
        // trail and correlation sums then stay as they were.
        pointCount = processor.readScope (points.data(), (int) points.size());
        plottedPoints = 0;

        if (! shown)
            return;

        // The scale differs here after paint has met a new one. The old trail is dropped with its
        // image, so trailLeft is cleared too, and each side is at least 1 pixel because an image
        // cannot be empty.
        if (scopeImage.isNull() || std::abs (scopeImageScale - renderScale) > 0.01f)
        {
            scopeImageScale = renderScale;
            trailLeft = false;
            scopeImage = juce::Image (juce::Image::ARGB,
                                      juce::jmax (1, juce::roundToInt (scopeImageScale * (float) scopeImageArea.getWidth())),
                                      juce::jmax (1, juce::roundToInt (scopeImageScale * (float) scopeImageArea.getHeight())),
                                      true);
        }

        pointsSilent = std::all_of (points.data(), points.data() + pointCount,
                                    [] (const auto& p) { return p.left == 0.0f && p.right == 0.0f; });

        // Only missing points count towards the hint. Points that are all zero come from running
        // audio, so they reset the counter like sound does.
        if (pointCount == 0)
        {
            // Stops at the largest int, because signed overflow would be undefined.
            silentFrames = silentFrames < std::numeric_limits<int>::max() ? silentFrames + 1 : silentFrames;
            emptyGlide.target = silentFrames >= silentFrameLimit ? 1.0f : 0.0f;
        }
        else
        {
            silentFrames = 0;
            emptyGlide.target = 0.0f;
        }

        if (emptyGlide.step (dt))
            repaint (pixelsAround (scopePanel));

        if (silentFrames < silentFrameLimit)
        {
            // Processed silence keeps points coming that draw nothing: once the trail has faded to nothing,
            // the image stays as it is and nothing needs painting.
            const auto hadTrail = trailLeft;

            if (trailLeft)
                trailLeft = fadeTrail (dt);

            // Points of digital silence all land in the centre, where nothing is drawn, and steer no gain.
            if (! pointsSilent && plotPoints (dt) > 0)
                trailLeft = true;

            // hadTrail covers the frame in which the last pixels fade to zero: trailLeft is
            // already false by then, yet the screen still shows them and needs one more repaint.
            if (hadTrail || trailLeft)
            {
                scopeOnDisplay.sourceChanged();
                repaint (scopeImageArea);
            }
        }

        // Runs after the silence limit too, so that the sums keep decaying and the needle finishes
        // its glide.
        updateCorrelation (dt);
    }

    bool ScopeView::fadeTrail (double dt)
    {
        // The decay as a fraction of 256, so a shift can replace the division. At dt = 1/60 s, k
        // is 0.888 and m is 227, which takes a byte of 255 to 226.
        const auto k = std::exp (-dt / 0.14);
        const auto m = (juce::uint32) juce::jlimit (0, 256, juce::roundToInt (k * 256.0));

        // Reached when dt is below about 0.27 ms: the factor rounds to 1 and the pixels would not
        // change. The caller fades only an existing trail, so true still holds.
        if (m == 256)
            return true;

        const auto fade = (juce::uint16) m;
        juce::uint8 left = 0;
        const juce::Image::BitmapData data (scopeImage, juce::Image::BitmapData::readWrite);
        const auto rowBytes = (size_t) (data.width * data.pixelStride);

        for (int y = 0; y < data.height; ++y)
        {
            auto* row = data.getLinePointer (y);

            // m < 256 here, so sixteen bits hold every product and the loop runs eight bytes at a time.
            for (size_t i = 0; i < rowBytes; ++i)
            {
                // The shift rounds down, so every non-zero byte loses at least 1 and the trail
                // really reaches zero. Alpha shrinks with the colours, as the premultiplied format
                // needs.
                row[i] = (juce::uint8) ((juce::uint16) (fade * row[i]) >> 8);
                left |= row[i];
            }
        }

        return left != 0;
    }

    int ScopeView::plotPoints (double dt)
    {
        const auto* first = points.data();
        const auto* last = first + pointCount;

        // Non-finite points are noise from elsewhere: they neither steer the gain nor get drawn.
        float peak = 0.0f;
        for (auto* p = first; p != last; ++p)
        {
            const auto m = juce::jmax (std::abs (p->left), std::abs (p->right));

            if (m > peak && std::isfinite (m))
                peak = m;
        }

        // A nearly silent frame leaves the gain where it is instead of driving it to the maximum.
        if (peak > 0.00001f)
        {
            // A mono point at the peak lies furthest out, at peak times the root of 2, and is
            // aimed at 0.85 of the radius. A peak of 0.1 wants a gain of about 6; above about 0.6
            // the gain rests at 1.
            const auto wanted = juce::jlimit (1.0f, 16.0f, 0.85f / (peak * juce::MathConstants<float>::sqrt2));
            // The gain falls quickly, so loud points come back inside the disc soon, and rises
            // slowly. The exponential makes both speeds independent of the frame rate.
            const auto tau = scopeGain > wanted ? 0.25 : 2.0;
            scopeGain += (float) (1.0 - std::exp (-dt / tau)) * (wanted - scopeGain);
        }

        if (pointCount == 0)
            return 0;

        // Ceiling division keeps the plot within its budget whatever the count.
        const auto step = juce::jmax (1, (pointCount + plotBudget - 1) / plotBudget);
        // The centre relative to the image's top left corner, in layout units; the transform below
        // turns those into image pixels.
        const auto origin = scopeCentre - scopeImageArea.getPosition().toFloat();
        // One over the root of 2 makes the sum and difference a pure 45 degree rotation, so
        // distances keep their length.
        const auto gain = 0.70710677f * scopeGain;

        int drawn = 0;
        juce::Graphics g (scopeImage);
        g.addTransform (juce::AffineTransform::scale (scopeImageScale));

        for (int i = 0; i < pointCount; i += step)
        {
            // Counts the visited points, while drawn counts those that pass the range test below.
            ++plottedPoints;
            const auto& point = points[(size_t) i];
            auto mid = (point.left + point.right) * gain;
            auto side = (point.left - point.right) * gain;

            // The lower half folds onto the upper one.
            if (mid < 0.0f)
            {
                // Both signs flip together, which is a half turn about the centre: a pair at -0.5,
                // -0.5 lands where 0.5, 0.5 does, and its lean to the left or right keeps its
                // meaning.
                mid = -mid;
                side = -side;
            }

            const auto e = std::sqrt (mid * mid + side * side);

            // Phrased as a negation so that NaN, which fails both comparisons, is skipped as well.
            // The alpha of the remaining points falls from about 0.4 near the centre to 0.1 at the
            // rim.
            if (! (e >= 0.004f && e <= 1.0f))
                continue;

            // sin and cos of the point's angle times e are side and mid themselves.
            g.setColour (pointInk.withAlpha ((1.0f - e) * 0.3f + 0.1f));
            // A positive side goes left, so a signal in the left channel alone leans towards the L
            // label.
            g.fillRect (origin.x - side * scopeRadius - 0.7f, origin.y - mid * scopeRadius - 0.7f, 1.4f, 1.4f);
            ++drawn;
        }

        return drawn;
    }

    void ScopeView::updateCorrelation (double dt)
    {
        // Older products lose weight with a time constant of 0.3 s. The sums need no normalising,
        // because a common factor cancels in the ratio below.
        const auto k = std::exp (-dt / 0.3);
        sumLR *= k;
        sumLL *= k;
        sumRR *= k;

        // Silence adds nothing to the sums.
        for (int i = 0; ! pointsSilent && i < pointCount; ++i)
        {
            const auto l = (double) points[(size_t) i].left;
            const auto r = (double) points[(size_t) i].right;

            // One non-finite pair would poison the leaky sums for good.
            if (! std::isfinite (l) || ! std::isfinite (r))
                continue;

            sumLR += l * r;
            sumLL += l * l;
            sumRR += r * r;
        }

        // Once the sums have decayed below this, the target holds its last value instead of
        // following a ratio of tiny numbers.
        if (sumLL + sumRR > 1.0e-9)
        {
            const auto larger = juce::jmax (sumLL, sumRR), smaller = juce::jmin (sumLL, sumRR);
            // A channel with less than a ten-thousandth of the other's energy (40 dB down) counts
            // as absent and gives 0, which also avoids dividing by zero. Otherwise level
            // differences cancel: a right channel at half the left still gives 1.
            corrGlide.target = larger * 0.0001 > smaller ? 0.0f
                                                         : (float) juce::jlimit (-1.0, 1.0, sumLR / std::sqrt (sumLL * sumRR));
        }

        corrGlide.step (dt);
        const auto corr = juce::jlimit (-1.0f, 1.0f, corrGlide.current);

        // One unit of correlation is half the span, here 128 pixels, so this asks for a move over
        // a quarter pixel. Comparing with the last accepted value lets slow drift add up until it
        // shows.
        if (std::abs (corr - corrShown) * (corrBar.getWidth() - 16.0f) * 0.5f > 0.25f)
        {
            corrShown = corr;
            repaint (pixelsAround (corrBar.expanded (4.0f)));
        }

        textTimer += dt;

        // The figures change at most ten times a second. textTimer starts at 1, so the first shown
        // frame fills in the text at once.
        if (textTimer >= 0.1)
        {
            textTimer = 0.0;

            if (auto text = correlationText (corr); text != corrText)
            {
                corrText = text;
                repaint (pixelsAround (corrReadout.expanded (2.0f)));
            }
        }
    }

    //== Painting =====================================================================================

    void ScopeView::paintBackground (juce::Graphics& g, mirel::Finish finish) const
    {
        const auto c = scopeCentre;
        const auto R = scopeRadius;

        juce::Path grid;
        // JUCE measures arc angles clockwise from the top, so this range is the upper half.
        for (const auto f : { 0.33f, 0.66f, 1.0f })
            grid.addCentredArc (c.x, c.y, f * R, f * R, 0.0f, -pi / 2.0f, pi / 2.0f, true);

        // These angles go through cos and sin with y pointing down, so -90 is straight up, unlike
        // the arcs above.
        for (const auto degrees : { -90.0f, -45.0f, -135.0f, 0.0f, 180.0f })
        {
            const auto a = juce::degreesToRadians (degrees);
            grid.startNewSubPath (c);
            grid.lineTo (c.x + R * std::cos (a), c.y + R * std::sin (a));
        }

        g.setColour (labelInk.withAlpha (0.14f));
        g.strokePath (grid, juce::PathStrokeType (1.0f));

        const auto centred = juce::Justification::horizontallyCentred;
        drawLabel (g, "M", c.x, c.y - R - 6.0f, 0.55f, 12.0f, centred, 3);
        drawLabel (g, "L", c.x - 0.72f * R - 8.0f, c.y - 0.72f * R + 4.0f, 0.55f, 12.0f, centred, 3);
        drawLabel (g, "R", c.x + 0.72f * R + 8.0f, c.y - 0.72f * R + 4.0f, 0.55f, 12.0f, centred, 3);
        drawLabel (g, "+S", c.x - R + 4.0f, c.y - 6.0f, 0.45f, 11.0f, juce::Justification::left, 2);
        drawLabel (g, minusSign() + "S", c.x + R - 4.0f, c.y - 6.0f, 0.45f, 11.0f, juce::Justification::right, 2);
        drawLabel (g, "CORRELATION", scopePanel.getX() + 8.0f, corrReadout.getY() + 16.0f, 0.6f, 11.5f,
                   juce::Justification::left, 3);

        mirel::drawGlass (g, corrReadout, finish);
        mirel::drawGlass (g, corrBar, finish);

        const auto span = corrBar.getWidth() - 16.0f;

        for (int j = 0; j <= 20; ++j)
        {
            // A tick every 0.1, long at every 0.5. The 8 pixel inset and the span must match those
            // in paint: j = 15 and a correlation of 0.5 both fall on x = 226.
            const auto x = (float) juce::roundToInt (corrBar.getX() + 8.0f + (float) j / 20.0f * span);
            const auto major = j % 5 == 0;
            g.setColour (pointInk.withAlpha (major ? 0.45f : 0.18f));
            g.fillRect (x, corrBar.getY() + 4.0f, 1.0f, major ? 7.0f : 4.0f);
        }

        const juce::String scaleLabels[] = { minusSign() + "1", "0", "+1" };
        for (int i = 0; i < 3; ++i)
            mirel::drawEngravedLabel (g, scaleLabels[i], corrBar.getX() + 8.0f + (float) i * span / 2.0f,
                                      corrBar.getY() + 36.0f, { 11.0f, 0.6f, 0.0f });
    }

    void ScopeView::paint (juce::Graphics& g)
    {
        // Measured here because the scale is known only from the graphics context.
        renderScale = mirel::renderScale (g, *this);

        if (scopeImage.isValid() && g.clipRegionIntersects (scopeImageArea))
        {
            // Uses the same tolerance as frameStep. Outside it the old image is stretched to fit
            // until the next shown frame replaces it.
            if (std::abs (scopeImageScale - renderScale) <= 0.01f)
                scopeOnDisplay.draw (g, *this, scopeImage, scopeImageArea.getPosition(), scopeImageScale);
            else
                g.drawImage (scopeImage, scopeImageArea.toFloat());
        }

        // Before the first text exists the readout shows +1.00, in line with corrGlide's starting
        // value.
        if (g.clipRegionIntersects (pixelsAround (corrReadout)))
            mirel::drawGlassText (g, corrReadout, corrText.isEmpty() ? correlationText (1.0f) : corrText, 14.0f, {},
                                  juce::Justification::centred, ink, 1.0f);

        if (g.clipRegionIntersects (pixelsAround (corrBar.expanded (4.0f))))
        {
            // The starting value of 2 is drawn as +1.
            const auto u = corrShown > 1.5f ? 1.0f : juce::jlimit (-1.0f, 1.0f, corrShown);
            const auto span = corrBar.getWidth() - 16.0f;
            // The bar grows from the middle of the scale, A, to the needle, B. At -0.5, A is 162
            // and B is 98, so it starts at 98 and is 64 wide.
            const auto A = corrBar.getX() + 8.0f + span / 2.0f;
            const auto B = corrBar.getX() + 8.0f + (u + 1.0f) / 2.0f * span;

            g.setColour (juce::Colour (236, 236, 240).withAlpha (0.22f));
            g.fillRect (juce::jmin (A, B), corrBar.getY() + 11.0f, std::abs (B - A), 5.0f);

            // The needle is rounded to a whole coordinate to stay sharp, while the bar keeps its
            // fraction.
            const auto n = (float) juce::roundToInt (B);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.fillRect (n - 3.0f, corrBar.getY() + 2.0f, 6.0f, 16.0f);
            g.setColour (juce::Colours::white);
            g.fillRect (n - 1.0f, corrBar.getY() + 3.0f, 2.0f, 14.0f);
        }

        if (emptyGlide.current >= 0.01f && g.clipRegionIntersects (pixelsAround (scopePanel)))
            drawHint (g, "Play stereo audio", "its width draws here", { scopeCentre.x, scopeCentre.y - 0.46f * scopeRadius },
                      24.0f, emptyGlide.current);
    }
}
