#include "WidthScreen.h"

#include "corvane/look/HelpHint.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/mirel/Material.h"
#include "corvane/mirel/RenderScale.h"
#include "width/WidthParameters.h"
#include "width/WidthProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace width
{
    namespace
    {
        using Target = WidthScreen::ScreenTarget;

        constexpr float pi = juce::MathConstants<float>::pi;
        constexpr int silentFrameLimit = 90;
        constexpr int plotBudget = 2400;

        const juce::Colour panelColour { 0xff050506 };
        const juce::Colour ink { 0xfff4f4f7 };
        const juce::Colour gridInk { 0xffeeeef1 };
        const juce::Colour labelInk { 237, 237, 241 };
        const juce::Colour pointInk { 240, 240, 244 };
        const juce::Colour spreadInk { 0xff9fe6f2 }; // measured, not set: apart from the white of the settings

        // The spread window: long enough to steady a beat, short enough to follow a mix's sections.
        constexpr double spreadWindowSeconds = 0.3;
        // Below -100 dBFS for this many frames counts as silence, and the markers fade out.
        constexpr int quietFrameLimit = 30;

        const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));


        juce::Rectangle<int> pixelsAround (juce::Rectangle<float> r)
        {
            return r.getSmallestIntegerContainer();
        }

        // One line of interface text at a baseline, left-justified at x, centred on it or right-justified at it.
        void drawScreenLabel (juce::Graphics& g, const juce::String& text, float x, float baselineY, float alpha,
                              float size, juce::Justification justification, int weight)
        {
            const auto font = corvane::interfaceFont (size, weight);
            const auto w = font.getStringWidthFloat (text);
            const auto left = justification.testFlags (juce::Justification::right)                ? x - w
                            : justification.testFlags (juce::Justification::horizontallyCentred) ? x - w / 2.0f
                                                                                                  : x;
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, text, left, baselineY);
            g.setColour (labelInk.withAlpha (alpha));
            glyphs.draw (g);
        }

        void drawHintText (juce::Graphics& g, const juce::String& title, const juce::String& subtitle,
                           juce::Point<float> at, float titleSize, float alpha)
        {
            const auto font = corvane::scriptFont (titleSize, false);
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, title, at.x - font.getStringWidthFloat (title) / 2.0f, at.y);

            juce::Path path;
            glyphs.createPath (path);
            g.setColour (gridInk.withAlpha (0.9f * alpha));
            g.fillPath (path, juce::AffineTransform::rotation (-0.0349f, at.x, at.y));

            drawScreenLabel (g, subtitle, at.x, at.y + 22.0f, 0.6f * alpha, 12.5f, juce::Justification::centred, 2);
        }

        void fillDiamond (juce::Graphics& g, juce::Point<float> centre, float halfDiagonal)
        {
            juce::Path p;
            p.startNewSubPath (centre.x, centre.y - halfDiagonal);
            p.lineTo (centre.x + halfDiagonal, centre.y);
            p.lineTo (centre.x, centre.y + halfDiagonal);
            p.lineTo (centre.x - halfDiagonal, centre.y);
            p.closeSubPath();
            g.fillPath (p);
        }

        const char* const parameterIds[] = { ids::lowWidth, ids::midWidth, ids::highWidth, ids::xover1, ids::xover2 };

        const char* bandName (int band)
        {
            static const char* const names[] = { "Low", "Mid", "High" };
            return names[juce::jlimit (0, 2, band)];
        }

        juce::String bandHint (int band)
        {
            return juce::String (bandName (band)) + " width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%";
        }

        const char* const scopeHint = "Vectorscope: up = mono, sideways = wide. Correlation below 0 = phase problems in mono";

        juce::String spreadHint (int band)
        {
            return juce::String (bandName (band))
                 + " spread, measured: bright mark = output, faint = input. 0% = mono, 100% = side as loud as mid";
        }
    }

    //== Construction =================================================================================

    WidthScreen::WidthScreen (WidthProcessor& p)
        : processor (p),
          frames (this, [this] (double seconds) { frameStep (seconds); }),
          feedCheck ([this] { processor.analysisFeed.setWanted (drawsOffScreen || isShowing()); }),
          scopeReading ("Vectorscope", juce::AccessibilityRole::image, [this]
          {
              return corvane::ReadingValue { emptyGlide.target > 0.0f ? "no signal" : "showing the output", std::nullopt };
          }),
          correlationReading ("Correlation", juce::AccessibilityRole::staticText, [this]
          {
              if (emptyGlide.target > 0.0f || corrShown > 1.0f)
                  return corvane::ReadingValue { "no signal", std::nullopt };

              return corvane::ReadingValue { corrText.replace (minus, "-"), corrText.replace (minus, "-").getDoubleValue() };
          }, { -1.0, 1.0 })
    {
        setOpaque (true);
        corvane::makeAccessibleGroup (*this, "Width screen");

        corvane::setHelpHint (scopeReading, scopeHint);
        corvane::setHelpHint (correlationReading, scopeHint);

        for (int band = 0; band < 3; ++band)
        {
            auto& reading = spreadReadings[(size_t) band];
            reading = std::make_unique<corvane::AccessibleReading> (
                juce::String (bandName (band)) + " spread", juce::AccessibilityRole::staticText, [this, band]
                {
                    const auto& marker = spreads[(size_t) band];
                    return marker.presence.target > 0.0f ? spreadValue (marker.input, marker.output)
                                                         : corvane::ReadingValue { "no signal", std::nullopt };
                }, juce::Range<double> (0.0, 200.0));
            corvane::setHelpHint (*reading, spreadHint (band));
        }

        // Left to right as the eye reads the screen: the scope, its correlation, then the bands.
        int order = 1;
        for (auto* reading : { &scopeReading, &correlationReading, spreadReadings[0].get(), spreadReadings[1].get(),
                               spreadReadings[2].get() })
        {
            reading->setExplicitFocusOrder (order++);
            addAndMakeVisible (*reading);
        }

        points.resize ((size_t) WidthProcessor::scopeCapacity);
        analysisFrames.resize ((size_t) AnalysisFeed::capacity);
        feedCheck.startTimerHz (4);

        auto& tree = processor.getParameterTree();
        auto* undoManager = &processor.getUndoManager();

        for (size_t i = 0; i < parameters.size(); ++i)
        {
            parameters[i] = tree.getParameter (parameterIds[i]);
            jassert (parameters[i] != nullptr);

            auto callback = [this, i] (float value)
            {
                if (i < 3)
                {
                    widths[i] = value;
                }
                else
                {
                    crossovers[i - 3] = value;
                    layoutReadings();
                }

                repaint (pixelsAround (bandArea.expanded (12.0f)));
            };

            attachments.push_back (std::make_unique<juce::ParameterAttachment> (*parameters[i], callback, undoManager));
        }

        for (auto& attachment : attachments)
            attachment->sendInitialUpdate();

        updateHint();
    }

    WidthScreen::~WidthScreen()
    {
        // A screen closed mid-drag still owes the host the end of its gesture.
        if (drag.kind != Target::none)
            attachmentFor (drag).endGesture();

        feedCheck.stopTimer();
        processor.analysisFeed.setWanted (false);
    }

    juce::ParameterAttachment& WidthScreen::attachmentFor (ScreenTarget target)
    {
        const auto index = target.kind == Target::crossover ? 3 + target.index : target.index;
        return *attachments[(size_t) juce::jlimit (0, 4, index)];
    }

    //== Layout =======================================================================================

    void WidthScreen::setLayout (int h)
    {
        const auto W = (float) getWidth();
        const auto a = (float) h - 32.0f;
        const auto b = a - 50.0f;

        scopePanel = { 22.0f, 10.0f, 280.0f, juce::jmax (0.0f, b) };
        scopeCentre = { 162.0f, b - 10.0f };
        // Room for no scope at all in a tiny component, never a negative radius.
        scopeRadius = juce::jmax (0.0f, juce::jmin (b - 40.0f, 124.0f));

        bandArea = { 322.0f, 10.0f, juce::jmax (0.0f, W - 118.0f - 322.0f), juce::jmax (0.0f, a + 8.0f) };
        baseline = bandArea.getY() + bandArea.getHeight() - 22.0f;
        fullHeight = baseline - bandArea.getY() - 12.0f;

        corrReadout = { 236.0f, a - 44.0f, 60.0f, 22.0f };
        corrBar = { 26.0f, a - 18.0f, 272.0f, 20.0f };
        separatorX = 311.0f;

        scopeImageArea = juce::Rectangle<float> (scopeCentre.x - scopeRadius - 2.0f, scopeCentre.y - scopeRadius - 2.0f,
                                                 2.0f * scopeRadius + 4.0f, scopeRadius + 4.0f)
                             .getSmallestIntegerContainer();

        scopeImage = {};
        backgroundKey.clear();
        layoutReadings();
        repaint();
    }

    void WidthScreen::layoutReadings()
    {
        scopeReading.setBounds (scopePanel.getSmallestIntegerContainer());
        correlationReading.setBounds (corrReadout.getUnion (corrBar).expanded (2.0f).getSmallestIntegerContainer());

        // A band's column, under the crossover circles so its focus ring clears them.
        for (int band = 0; band < 3; ++band)
        {
            const auto geometry = bandGeometry (band);
            spreadReadings[(size_t) band]->setBounds (
                juce::Rectangle<float>::leftTopRightBottom (geometry.left, bandArea.getY() + 22.0f, geometry.right, baseline)
                    .getSmallestIntegerContainer());
        }
    }

    void WidthScreen::resized()
    {
        setLayout (getHeight() - 168);
    }

    float WidthScreen::xForFrequency (float hz) const
    {
        return bandArea.getX() + std::log (hz / 20.0f) / std::log (1000.0f) * bandArea.getWidth();
    }

    float WidthScreen::crossoverX (int i) const
    {
        return i == 0 ? xForFrequency (crossovers[0]) : xForFrequency (juce::jmax (crossovers[0], crossovers[1]));
    }

    WidthScreen::BandGeometry WidthScreen::bandGeometry (int band) const
    {
        const auto left = band == 0 ? bandArea.getX() : crossoverX (band - 1);
        const auto right = band < 2 ? crossoverX (band) : bandArea.getRight();
        const auto v = juce::jmax (widths[(size_t) band] / 200.0f * fullHeight, 3.0f);
        const auto top = baseline - v;
        return { left, right, top, { juce::jmax (right - 20.0f, (left + right) / 2.0f), top } };
    }

    //== Pointer ======================================================================================

    // A marker shows what its band does; pressing it works the band.
    WidthScreen::ScreenTarget WidthScreen::bandUnderMarker (ScreenTarget target) noexcept
    {
        return target.kind == Target::spread ? ScreenTarget { Target::band, target.index } : target;
    }

    WidthScreen::ScreenTarget WidthScreen::findTarget (juce::Point<float> p) const
    {
        for (int i = 0; i < 2; ++i)
        {
            const auto x = crossoverX (i);
            const juce::Point<float> circle { x, bandArea.getY() + 14.0f };

            if (p.getDistanceFrom (circle) < 11.0f
                || (std::abs (p.x - x) < 6.0f && p.y >= bandArea.getY() && p.y <= baseline))
                return { Target::crossover, i };
        }

        for (int i = 0; i < 3; ++i)
            if (spreads[(size_t) i].presence.current > 0.5f && spreadMarkerArea (i).contains (p))
                return { Target::spread, i };

        for (int i = 0; i < 3; ++i)
        {
            const auto band = bandGeometry (i);

            if (p.getDistanceFrom (band.handle) < 11.0f
                || (p.x >= band.left && p.x < band.right && p.y >= bandArea.getY() && p.y <= baseline + 4.0f))
                return { Target::band, i };
        }

        return {};
    }

    void WidthScreen::setHover (ScreenTarget target)
    {
        if (target == hover)
            return;

        hover = target;
        updateHint();
        repaint (pixelsAround (bandArea.expanded (12.0f)));
    }

    void WidthScreen::updateHint()
    {
        const auto item = drag.kind != Target::none ? drag : hover;
        juce::String hint;

        if (item.kind == Target::crossover)
            hint = "Crossover: drag the line or its circle sideways, Shift = fine, double-click = default";
        else if (item.kind == Target::band)
            hint = bandHint (item.index);
        else if (item.kind == Target::spread)
            hint = spreadHint (item.index);
        else
            hint = scopeHint;

        if (getProperties()[corvane::helpHintProperty].toString() != hint)
            corvane::setHelpHint (*this, hint);
    }

    void WidthScreen::updateCursor()
    {
        const auto item = drag.kind != Target::none ? drag : hover;
        setMouseCursor (item.kind == Target::crossover ? juce::MouseCursor::LeftRightResizeCursor
                        : item.kind != Target::none    ? juce::MouseCursor::UpDownResizeCursor
                                                       : juce::MouseCursor::NormalCursor);
    }

    void WidthScreen::mouseMove (const juce::MouseEvent& e)
    {
        setHover (findTarget (e.position));
        updateCursor();
    }

    void WidthScreen::mouseExit (const juce::MouseEvent&)
    {
        if (drag.kind == Target::none)
        {
            setHover ({});
            updateCursor();
        }
    }

    void WidthScreen::mouseDown (const juce::MouseEvent& e)
    {
        // A second press without a release (a lost mouse-up) closes the first gesture before opening another.
        if (drag.kind != Target::none)
            attachmentFor (drag).endGesture();

        drag = bandUnderMarker (findTarget (e.position));

        if (drag.kind == Target::crossover)
        {
            lastDragPos = e.position.x;
            dragValue = crossoverX (drag.index);
            attachmentFor (drag).beginGesture();
        }
        else if (drag.kind == Target::band)
        {
            lastDragPos = e.position.y;
            dragValue = widths[(size_t) drag.index];
            attachmentFor (drag).beginGesture();
        }

        updateHint();
        repaint (pixelsAround (bandArea.expanded (12.0f)));
    }

    void WidthScreen::mouseDrag (const juce::MouseEvent& e)
    {
        const auto fine = e.mods.isShiftDown() ? 0.15f : 1.0f;

        if (drag.kind == Target::crossover)
        {
            if (bandArea.getWidth() <= 0.0f || ! std::isfinite (e.position.x))
                return;

            dragValue += (e.position.x - lastDragPos) * fine;
            lastDragPos = e.position.x;

            const auto& range = parameters[3 + (size_t) drag.index]->getNormalisableRange();
            const auto hz = 20.0f * std::pow (1000.0f, (dragValue - bandArea.getX()) / bandArea.getWidth());
            attachmentFor (drag).setValueAsPartOfGesture (juce::jlimit (range.start, range.end, std::isfinite (hz) ? hz : range.end));
        }
        else if (drag.kind == Target::band)
        {
            if (fullHeight <= 0.0f || ! std::isfinite (e.position.y))
                return;

            const auto v = juce::jlimit (0.0f, 200.0f, dragValue - (e.position.y - lastDragPos) * fine * 200.0f / fullHeight);
            dragValue = v;
            lastDragPos = e.position.y;
            attachmentFor (drag).setValueAsPartOfGesture (v);
        }
    }

    void WidthScreen::mouseUp (const juce::MouseEvent& e)
    {
        if (drag.kind != Target::none)
            attachmentFor (drag).endGesture();

        drag = {};
        mouseMove (e);
        updateHint();
        repaint (pixelsAround (bandArea.expanded (12.0f)));
    }

    void WidthScreen::mouseDoubleClick (const juce::MouseEvent& e)
    {
        const auto target = bandUnderMarker (findTarget (e.position));

        if (target.kind == Target::none)
            return;

        auto* parameter = parameters[(size_t) (target.kind == Target::crossover ? 3 + target.index : target.index)];
        attachmentFor (target).setValueAsCompleteGesture (parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    //== Frame step ===================================================================================

    void WidthScreen::frameStep (double seconds)
    {
        const auto dt = frameClock.advance (seconds);

        pointCount = processor.readScope (points.data(), (int) points.size());
        plottedPoints = 0;

        // The audio thread copies blocks for the analysis only while a screen shows it.
        const auto shown = drawsOffScreen || isShowing();
        processor.analysisFeed.setWanted (shown);
        analysedFrames = processor.analysisFeed.read (analysisFrames.data(), (int) analysisFrames.size());

        if (! shown)
            return;

        if (scopeImage.isNull() || std::abs (scopeImageScale - renderScale) > 0.01f)
        {
            scopeImageScale = renderScale;
            trailLeft = false;
            scopeImage = juce::Image (juce::Image::ARGB,
                                      juce::jmax (1, juce::roundToInt (scopeImageScale * (float) scopeImageArea.getWidth())),
                                      juce::jmax (1, juce::roundToInt (scopeImageScale * (float) scopeImageArea.getHeight())),
                                      true);
        }

        if (pointCount == 0)
        {
            silentFrames = silentFrames < std::numeric_limits<int>::max() ? silentFrames + 1 : silentFrames;
            emptyGlide.target = silentFrames >= silentFrameLimit ? 1.0f : 0.0f;
        }
        else
        {
            silentFrames = 0;
            emptyGlide.target = 0.0f;
        }

        const auto neutral = std::all_of (widths.begin(), widths.end(), [] (float w) { return juce::roundToInt (w) == 100; });
        neutralGlide.target = neutral ? 1.0f : 0.0f;

        if (emptyGlide.step (dt))
            repaint (pixelsAround (scopePanel));

        if (neutralGlide.step (dt))
            repaint (pixelsAround (bandArea));

        if (silentFrames < silentFrameLimit)
        {
            // Processed silence keeps points coming that draw nothing: once the trail has faded to nothing,
            // the image stays as it is and nothing needs painting.
            const auto hadTrail = trailLeft;

            if (trailLeft)
                trailLeft = fadeTrail (dt);

            if (plotPoints (dt) > 0)
                trailLeft = true;

            if (hadTrail || trailLeft)
            {
                scopeOnDisplay.sourceChanged();
                repaint (scopeImageArea);
            }
        }

        updateCorrelation (dt);
        updateSpreads (dt);
    }

    bool WidthScreen::fadeTrail (double dt)
    {
        const auto k = std::exp (-dt / 0.14);
        const auto m = (juce::uint32) juce::jlimit (0, 256, juce::roundToInt (k * 256.0));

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
                row[i] = (juce::uint8) ((juce::uint16) (fade * row[i]) >> 8);
                left |= row[i];
            }
        }

        return left != 0;
    }

    int WidthScreen::plotPoints (double dt)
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

        if (peak > 0.00001f)
        {
            const auto wanted = juce::jlimit (1.0f, 16.0f, 0.85f / (peak * juce::MathConstants<float>::sqrt2));
            const auto tau = scopeGain > wanted ? 0.25 : 2.0;
            scopeGain += (float) (1.0 - std::exp (-dt / tau)) * (wanted - scopeGain);
        }

        if (pointCount == 0)
            return 0;

        // Ceiling division keeps the plot within its budget whatever the count.
        const auto step = juce::jmax (1, (pointCount + plotBudget - 1) / plotBudget);
        const auto origin = scopeCentre - scopeImageArea.getPosition().toFloat();
        const auto gain = 0.70710677f * scopeGain;

        int drawn = 0;
        juce::Graphics g (scopeImage);
        g.addTransform (juce::AffineTransform::scale (scopeImageScale));

        for (int i = 0; i < pointCount; i += step)
        {
            ++plottedPoints;
            const auto& point = points[(size_t) i];
            auto mid = (point.left + point.right) * gain;
            auto side = (point.left - point.right) * gain;

            // The lower half folds onto the upper one.
            if (mid < 0.0f)
            {
                mid = -mid;
                side = -side;
            }

            const auto e = std::sqrt (mid * mid + side * side);

            if (! (e >= 0.004f && e <= 1.0f))
                continue;

            // sin and cos of the point's angle times e are side and mid themselves.
            g.setColour (pointInk.withAlpha ((1.0f - e) * 0.3f + 0.1f));
            g.fillRect (origin.x - side * scopeRadius - 0.7f, origin.y - mid * scopeRadius - 0.7f, 1.4f, 1.4f);
            ++drawn;
        }

        return drawn;
    }

    void WidthScreen::updateCorrelation (double dt)
    {
        const auto k = std::exp (-dt / 0.3);
        sumLR *= k;
        sumLL *= k;
        sumRR *= k;

        for (int i = 0; i < pointCount; ++i)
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

        if (sumLL + sumRR > 1.0e-9)
        {
            const auto larger = juce::jmax (sumLL, sumRR), smaller = juce::jmin (sumLL, sumRR);
            corrGlide.target = larger * 0.0001 > smaller ? 0.0f
                                                         : (float) juce::jlimit (-1.0, 1.0, sumLR / std::sqrt (sumLL * sumRR));
        }

        corrGlide.step (dt);
        const auto corr = juce::jlimit (-1.0f, 1.0f, corrGlide.current);

        if (std::abs (corr - corrShown) * (corrBar.getWidth() - 16.0f) * 0.5f > 0.25f)
        {
            corrShown = corr;
            repaint (pixelsAround (corrBar.expanded (4.0f)));
        }

        textTimer += dt;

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

    void WidthScreen::updateSpreads (double dt)
    {
        if (const auto rate = processor.analysisFeed.getSampleRate(); rate > 0.0 && rate != analysis.getSampleRate())
            analysis.prepare (rate, spreadWindowSeconds);

        if (analysis.getSampleRate() <= 0.0)
            return;

        analysis.setCrossovers (crossovers[0], crossovers[1]);
        analysis.process (analysisFrames.data(), analysedFrames);

        float peak = 0.0f;
        for (int i = 0; i < analysedFrames; ++i)
        {
            const auto& f = analysisFrames[(size_t) i];
            peak = std::max ({ peak, std::abs (f.inLeft), std::abs (f.inRight), std::abs (f.outLeft), std::abs (f.outRight) });
        }

        // Stopped or digitally silent: the markers fade with the scope instead of holding a stale reading.
        quietFrames = peak > 1.0e-5f ? 0 : std::min (quietFrames + 1, quietFrameLimit);
        const auto live = quietFrames < quietFrameLimit;

        for (int i = 0; i < 3; ++i)
        {
            auto& marker = spreads[(size_t) i];
            const auto region = static_cast<BandAnalysis::Region> (i);
            marker.output = analysis.output (region).reading();
            marker.input = analysis.input (region).reading();
            marker.presence.target = live && marker.output.audible ? 1.0f : 0.0f;

            if (marker.output.audible)
                marker.outputGlide.target = marker.output.spread;

            if (marker.input.audible)
                marker.inputGlide.target = marker.input.spread;

            // A marker that was gone appears where the band reads now, not gliding in from the last place.
            if (marker.presence.current == 0.0f)
            {
                marker.outputGlide.jumpTo (marker.outputGlide.target);
                marker.inputGlide.jumpTo (marker.inputGlide.target);
            }

            marker.outputGlide.step (dt);
            marker.inputGlide.step (dt);
            marker.presence.step (dt);

            const auto hovered = hover == ScreenTarget { Target::spread, i };
            // The pointer may rest where a marker was: a faded marker has no tag.
            const auto tag = hovered && marker.presence.current > 0.0f ? spreadTag (marker.input, marker.output) : juce::String();
            const auto moved = [this] (float a, float b) { return std::abs (spreadY (a) - spreadY (b)) > 0.25f; };

            // A marker faded out and drawn so follows its band unseen, without repaints.
            if (marker.presence.current == 0.0f && marker.drawnPresence == 0.0f)
            {
                marker.drawnOutput = marker.outputGlide.current;
                marker.drawnInput = marker.inputGlide.current;
            }

            if (moved (marker.outputGlide.current, marker.drawnOutput) || moved (marker.inputGlide.current, marker.drawnInput)
                || std::abs (marker.presence.current - marker.drawnPresence) > 0.004f
                || (marker.drawnPresence != marker.presence.current && marker.presence.current == 0.0f) || tag != marker.drawnTag)
            {
                const auto before = spreadRepaintArea (i, marker.drawnOutput, marker.drawnInput, marker.drawnTag.isNotEmpty());
                marker.drawnOutput = marker.outputGlide.current;
                marker.drawnInput = marker.inputGlide.current;
                marker.drawnPresence = marker.presence.current;
                marker.drawnTag = tag;
                repaint (before.getUnion (spreadRepaintArea (i, marker.drawnOutput, marker.drawnInput, tag.isNotEmpty())));
            }
        }
    }

    float WidthScreen::spreadY (float spread) const noexcept
    {
        return baseline - juce::jlimit (0.0f, 200.0f, spread) / 200.0f * fullHeight;
    }

    juce::Range<float> WidthScreen::spreadMarkerSpan (int band) const
    {
        // In the column's left part, clear of the band's handle on the right.
        const auto geometry = bandGeometry (band);
        const auto left = geometry.left + 14.0f, room = geometry.right - 6.0f - left - 6.0f;
        return { left, left + juce::jlimit (0.0f, juce::jmax (0.0f, room), juce::jmax (12.0f, juce::jmin (32.0f, 0.28f * room))) };
    }

    juce::Rectangle<float> WidthScreen::spreadMarkerArea (int band) const
    {
        const auto span = spreadMarkerSpan (band);
        return { span.getStart() - 7.0f, spreadY (spreads[(size_t) band].drawnOutput) - 6.0f, span.getLength() + 11.0f, 12.0f };
    }

    juce::Rectangle<int> WidthScreen::spreadRepaintArea (int band, float output, float input, bool withTag) const
    {
        const auto span = spreadMarkerSpan (band);
        const auto top = juce::jmin (spreadY (output), spreadY (input)) - 10.0f;
        const auto bottom = juce::jmax (spreadY (output), spreadY (input)) + 10.0f;
        const auto tagRoom = withTag ? 180.0f : 0.0f;
        const auto left = span.getStart() - 8.0f - tagRoom, right = span.getEnd() + 4.0f + tagRoom;
        return pixelsAround ({ left, top, right - left, bottom - top });
    }

    juce::String WidthScreen::spreadTag (const SpreadReading& input, const SpreadReading& output)
    {
        const auto percent = [] (const SpreadReading& r) { return juce::String (juce::roundToInt (r.spread)) + " %"; };
        const auto out = "OUT " + (output.audible ? percent (output) : juce::String ("--"));
        return input.audible ? "IN " + percent (input) + juce::String (juce::CharPointer_UTF8 ("  \xe2\x86\x92  ")) + out : out;
    }

    corvane::ReadingValue WidthScreen::spreadValue (const SpreadReading& input, const SpreadReading& output)
    {
        if (! output.audible)
            return { "too quiet to read", std::nullopt };

        const auto out = juce::roundToInt (output.spread);
        const auto outText = "out " + juce::String (out) + " %";
        return { input.audible ? "in " + juce::String (juce::roundToInt (input.spread)) + " %, " + outText : outText, (double) out };
    }

    juce::String WidthScreen::bandLabel (float percent)
    {
        const auto rounded = juce::roundToInt (percent);
        return rounded == 0 ? juce::String ("MONO") : juce::String (rounded) + " %";
    }

    bool WidthScreen::showsHundredMark() const
    {
        return std::abs (bandGeometry (2).top - (baseline - fullHeight / 2.0f)) > 22.0f;
    }

    juce::String WidthScreen::correlationText (float correlation)
    {
        const auto q = juce::roundToInt (correlation * 100.0f);

        if (q == 0)
            return "0.00";

        return (q > 0 ? "+" : "") + juce::String ((double) q / 100.0, 2).replace ("-", minus);
    }

    //== Painting =====================================================================================

    void WidthScreen::paint (juce::Graphics& g)
    {
        renderScale = mirel::renderScale (g, *this);
        const auto finish = getFinish ? getFinish() : mirel::Finish::purple;

        const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + "@" + juce::String (renderScale, 2)
                       + "/" + juce::String ((int) finish);

        if (key != backgroundKey)
        {
            renderBackground (renderScale, finish);
            backgroundKey = key;
        }

        backgroundOnDisplay.draw (g, *this, background, {}, backgroundScale);

        paintScope (g);

        if (g.clipRegionIntersects (pixelsAround (bandArea.expanded (12.0f))))
            paintBands (g);

        paintEmptyStates (g);
    }

    void WidthScreen::renderBackground (float scale, mirel::Finish finish)
    {
        const auto w = (double) juce::jmax (1, getWidth()), h = (double) juce::jmax (1, getHeight());

        // A huge component gets a coarser image rather than gigabytes of pixels.
        backgroundScale = (float) juce::jmin ((double) scale, std::sqrt ((double) maximumBackgroundPixels / (w * h)));

        // Rounded down when capped, so the cap holds exactly.
        const auto capped = backgroundScale < scale;
        const auto pixels = [capped] (double v) { return juce::jmax (1, capped ? (int) std::floor (v) : juce::roundToInt (v)); };
        const auto iw = pixels (backgroundScale * w), ih = pixels (backgroundScale * h);

        background = juce::Image (juce::Image::RGB, iw, ih, false);
        ++backgroundRenders;

        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (backgroundScale));

        paintBackgroundPanel (g);
        paintScopeBackground (g, finish);

        g.setColour (labelInk.withAlpha (0.1f));
        g.fillRect (separatorX, 14.0f, 1.0f, juce::jmax (0.0f, bandArea.getHeight() - 4.0f));

        paintFrequencyGrid (g);
    }

    void WidthScreen::paintBackgroundPanel (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        g.fillAll (panelColour);

        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (getLocalBounds());

            const auto placement = juce::AffineTransform::rotation (-0.12f).translated (-0.25f * w, 1.9f * h);
            float r = 300.0f;

            for (int k = 0; r < 2200.0f; ++k)
            {
                juce::Path ring;
                ring.addEllipse (-1.5f * r, -r, 3.0f * r, 2.0f * r);
                g.setColour (juce::Colour (0xffcdcdd4).withAlpha (std::abs (std::sin (1.7f * (float) k)) * 0.014f + 0.008f));
                g.strokePath (ring, juce::PathStrokeType ((float) ((13 * k) % 7 + 3)), placement);
                r += (float) ((37 * k) % 23 + 9);
            }
        }

        g.setGradientFill ({ panelColour.withAlpha (0.0f), { w / 2.0f, 0.45f * h }, panelColour.withAlpha (0.7f), { 0.0f, 0.0f }, true });
        g.fillAll();
    }

    void WidthScreen::paintScopeBackground (juce::Graphics& g, mirel::Finish finish)
    {
        const auto c = scopeCentre;
        const auto R = scopeRadius;

        juce::Path grid;
        for (const auto f : { 0.33f, 0.66f, 1.0f })
            grid.addCentredArc (c.x, c.y, f * R, f * R, 0.0f, -pi / 2.0f, pi / 2.0f, true);

        for (const auto degrees : { -90.0f, -45.0f, -135.0f, 0.0f, 180.0f })
        {
            const auto a = juce::degreesToRadians (degrees);
            grid.startNewSubPath (c);
            grid.lineTo (c.x + R * std::cos (a), c.y + R * std::sin (a));
        }

        g.setColour (labelInk.withAlpha (0.14f));
        g.strokePath (grid, juce::PathStrokeType (1.0f));

        const auto centred = juce::Justification::horizontallyCentred;
        drawScreenLabel (g, "M", c.x, c.y - R - 6.0f, 0.55f, 12.0f, centred, 3);
        drawScreenLabel (g, "L", c.x - 0.72f * R - 8.0f, c.y - 0.72f * R + 4.0f, 0.55f, 12.0f, centred, 3);
        drawScreenLabel (g, "R", c.x + 0.72f * R + 8.0f, c.y - 0.72f * R + 4.0f, 0.55f, 12.0f, centred, 3);
        drawScreenLabel (g, "+S", c.x - R + 4.0f, c.y - 6.0f, 0.45f, 11.0f, juce::Justification::left, 2);
        drawScreenLabel (g, minus + "S", c.x + R - 4.0f, c.y - 6.0f, 0.45f, 11.0f, juce::Justification::right, 2);
        drawScreenLabel (g, "CORRELATION", scopePanel.getX() + 8.0f, corrReadout.getY() + 16.0f, 0.6f, 11.5f,
                         juce::Justification::left, 3);

        mirel::drawGlass (g, corrReadout, finish);
        mirel::drawGlass (g, corrBar, finish);

        const auto span = corrBar.getWidth() - 16.0f;

        for (int j = 0; j <= 20; ++j)
        {
            const auto x = (float) juce::roundToInt (corrBar.getX() + 8.0f + (float) j / 20.0f * span);
            const auto major = j % 5 == 0;
            g.setColour (pointInk.withAlpha (major ? 0.45f : 0.18f));
            g.fillRect (x, corrBar.getY() + 4.0f, 1.0f, major ? 7.0f : 4.0f);
        }

        const juce::String scaleLabels[] = { minus + "1", "0", "+1" };
        for (int i = 0; i < 3; ++i)
            mirel::drawEngravedLabel (g, scaleLabels[i], corrBar.getX() + 8.0f + (float) i * span / 2.0f,
                                      corrBar.getY() + 36.0f, { 11.0f, 0.6f, 0.0f });
    }

    void WidthScreen::paintFrequencyGrid (juce::Graphics& g)
    {
        static constexpr std::pair<float, const char*> lines[] = {
            { 50.0f, "50" }, { 150.0f, "150" }, { 500.0f, "500" }, { 1000.0f, "1k" }, { 4000.0f, "4k" }, { 10000.0f, "10k" }
        };
        static constexpr float dots[] = { 1.0f, 5.0f };
        static constexpr float dashes[] = { 4.0f, 3.0f };

        if (bandArea.isEmpty())
            return;

        for (const auto& [hz, label] : lines)
        {
            const auto x = (float) juce::roundToInt (xForFrequency (hz)) + 0.5f;

            if (baseline > bandArea.getY() + 4.0f)
            {
                g.setColour (gridInk.withAlpha (0.11f));
                g.drawDashedLine ({ x, bandArea.getY() + 4.0f, x, baseline }, dots, 2, 1.0f);
            }

            drawScreenLabel (g, label, x, bandArea.getBottom() - 6.0f, 0.5f, 11.5f, juce::Justification::horizontallyCentred, 2);
        }

        const auto y = baseline - fullHeight / 2.0f;
        if (bandArea.getWidth() > 8.0f)
        {
            g.setColour (gridInk.withAlpha (0.3f));
            g.drawDashedLine ({ bandArea.getX() + 4.0f, y, bandArea.getRight() - 4.0f, y }, dashes, 2, 1.2f);
        }
    }

    void WidthScreen::paintScope (juce::Graphics& g)
    {
        if (scopeImage.isValid() && g.clipRegionIntersects (scopeImageArea))
        {
            if (std::abs (scopeImageScale - renderScale) <= 0.01f)
                scopeOnDisplay.draw (g, *this, scopeImage, scopeImageArea.getPosition(), scopeImageScale);
            else
                g.drawImage (scopeImage, scopeImageArea.toFloat());
        }

        if (g.clipRegionIntersects (pixelsAround (corrReadout)))
            mirel::drawGlassText (g, corrReadout, corrText.isEmpty() ? correlationText (1.0f) : corrText, 14.0f, {},
                                  juce::Justification::centred, ink, 1.0f);

        if (g.clipRegionIntersects (pixelsAround (corrBar.expanded (4.0f))))
        {
            const auto u = corrShown > 1.5f ? 1.0f : juce::jlimit (-1.0f, 1.0f, corrShown);
            const auto span = corrBar.getWidth() - 16.0f;
            const auto A = corrBar.getX() + 8.0f + span / 2.0f;
            const auto B = corrBar.getX() + 8.0f + (u + 1.0f) / 2.0f * span;

            g.setColour (juce::Colour (236, 236, 240).withAlpha (0.22f));
            g.fillRect (juce::jmin (A, B), corrBar.getY() + 11.0f, std::abs (B - A), 5.0f);

            const auto n = (float) juce::roundToInt (B);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.fillRect (n - 3.0f, corrBar.getY() + 2.0f, 6.0f, 16.0f);
            g.setColour (juce::Colours::white);
            g.fillRect (n - 1.0f, corrBar.getY() + 3.0f, 2.0f, 14.0f);
        }
    }

    void WidthScreen::paintBands (juce::Graphics& g)
    {
        const auto hundred = baseline - fullHeight / 2.0f;

        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (pixelsAround ({ bandArea.getX(), bandArea.getY() - 2.0f, bandArea.getWidth(), bandArea.getHeight() + 4.0f }));

            for (int i = 0; i < 3; ++i)
            {
                const auto band = bandGeometry (i);
                const auto l = band.left + 6.0f, r = band.right - 6.0f;

                if (r - l < 1.0f)
                    continue;

                const auto active = isActive ({ Target::band, i });
                g.setColour (juce::Colour (232, 232, 238).withAlpha (active ? 0.21f : 0.16f));
                g.fillRect (l, band.top, r - l, baseline - band.top);
                g.setColour (ink);
                g.fillRect (l, (float) juce::roundToInt (band.top), r - l, 2.0f);

                drawScreenLabel (g, bandLabel (widths[(size_t) i]), (l + r) / 2.0f,
                                 band.top - 6.0f, active ? 0.95f : 0.75f, 12.0f, juce::Justification::horizontallyCentred, 3);
            }

            paintSpreads (g);

            if (showsHundredMark())
                drawScreenLabel (g, "100 %", bandArea.getRight() - 6.0f, hundred - 6.0f, 0.45f, 11.0f,
                                 juce::Justification::right, 3);

            for (int i = 0; i < 2; ++i)
            {
                const auto x = crossoverX (i);
                const auto active = isActive ({ Target::crossover, i });
                const auto lineWidth = active ? 2.0f : 1.0f;

                g.setColour (ink.withAlpha (active ? 1.0f : 0.9f));
                g.fillRect ((float) juce::roundToInt (x - lineWidth / 2.0f), bandArea.getY() + 6.0f, lineWidth,
                            juce::jmax (0.0f, baseline - bandArea.getY() - 6.0f));

                if (active)
                {
                    auto* parameter = parameters[3 + (size_t) i];
                    const auto text = parameter->getText (parameter->convertTo0to1 (crossovers[(size_t) i]), 32);
                    const auto right = x + 70.0f >= bandArea.getRight();
                    drawScreenLabel (g, text, right ? x - 12.0f : x + 12.0f, bandArea.getY() + 18.0f, 0.9f, 11.5f,
                                     right ? juce::Justification::right : juce::Justification::left, 3);
                }
            }
        }

        for (int i = 0; i < 3; ++i)
        {
            const auto band = bandGeometry (i);
            const auto active = isActive ({ Target::band, i });
            const auto f = active ? 7.2f : 6.0f;

            g.setColour (pointInk.withAlpha (active ? 0.12f : 0.07f));
            fillDiamond (g, band.handle, f + 2.2f);
            g.setColour (pointInk.withAlpha (active ? 0.22f : 0.15f));
            fillDiamond (g, band.handle, f + 0.9f);
            g.setColour (ink);
            fillDiamond (g, band.handle, f);
        }

        for (int i = 0; i < 2; ++i)
        {
            const juce::Point<float> centre { crossoverX (i), bandArea.getY() + 14.0f };
            const auto r = isActive ({ Target::crossover, i }) ? 6.6f : 5.5f;

            g.setColour (panelColour);
            g.fillEllipse (juce::Rectangle<float> (2.0f * r + 2.0f, 2.0f * r + 2.0f).withCentre (centre));
            g.setColour (ink);
            g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre), 1.5f);

            const auto dot = juce::Rectangle<float> (1.16f * r, 1.16f * r).withCentre (centre);
            corvane::chromeFill (g, dot, 1.0f);
            g.fillEllipse (dot);
        }
    }

    void WidthScreen::paintSpreads (juce::Graphics& g)
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto& marker = spreads[(size_t) i];
            const auto span = spreadMarkerSpan (i);

            if (marker.drawnPresence < 0.004f || span.getLength() < 1.0f)
                continue;

            const auto a = marker.drawnPresence;
            const auto x = span.getStart(), w = span.getLength();
            const auto yOut = spreadY (marker.drawnOutput), yIn = spreadY (marker.drawnInput);

            // The input as a faint line, joined to the output so the change reads as one move.
            g.setColour (spreadInk.withAlpha (0.4f * a));
            g.fillRect (x, yIn - 0.5f, w, 1.0f);
            g.setColour (spreadInk.withAlpha (0.25f * a));
            g.fillRect (x, juce::jmin (yIn, yOut), 1.0f, std::abs (yOut - yIn));

            g.setColour (spreadInk.withAlpha (0.95f * a));
            g.fillRect (x, yOut - 1.25f, w, 2.5f);
            juce::Path pointer;
            pointer.addTriangle (x - 5.0f, yOut, x, yOut - 3.5f, x, yOut + 3.5f);
            g.fillPath (pointer);

            if (marker.drawnTag.isNotEmpty())
            {
                // Beside the marker, on its left where the right runs out of screen.
                const auto fitsRight = span.getEnd() + 8.0f + corvane::interfaceFont (11.0f, 3).getStringWidthFloat (marker.drawnTag)
                                    <= bandArea.getRight() - 4.0f;
                drawScreenLabel (g, marker.drawnTag, fitsRight ? span.getEnd() + 8.0f : x - 10.0f, yOut + 4.0f, 0.95f * a, 11.0f,
                                 fitsRight ? juce::Justification::left : juce::Justification::right, 3);
            }
        }
    }

    void WidthScreen::paintEmptyStates (juce::Graphics& g)
    {
        if (emptyGlide.current >= 0.01f && g.clipRegionIntersects (pixelsAround (scopePanel)))
            drawHintText (g, "Play stereo audio", "its width draws here", { scopeCentre.x, scopeCentre.y - 0.46f * scopeRadius },
                          24.0f, emptyGlide.current);

        if (neutralGlide.current >= 0.01f && g.clipRegionIntersects (pixelsAround (bandArea)))
            drawHintText (g, "Drag a band up or down", "up = wider, down = narrower",
                          { (crossoverX (0) + crossoverX (1)) / 2.0f, (baseline - fullHeight / 2.0f - bandArea.getY()) * 0.52f + bandArea.getY() },
                          22.0f, neutralGlide.current);
    }
}
