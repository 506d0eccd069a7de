/*
 * Draws the imager's three bands as columns, with a band's width as the height and the crossovers
 * as the inner edges, and turns pointer drags on them into host parameter gestures. Parameter
 * callbacks write widths and crossovers; layout, hit testing and painting take their geometry from
 * these through bandGeometry and crossoverX. frameStep pulls audio frames from the processor's
 * feed, measures the spread in each band and requests repaints where something moved. setLayout
 * sets bandArea, baseline and fullHeight, on which all of that geometry rests, so it must follow
 * every change of size.
 */
#include "BandView.h"

#include "ScreenDrawing.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/HelpHint.h"
#include "corvane/look/Palette.h"
#include "width/WidthParameters.h"
#include "width/WidthProcessor.h"

#include <algorithm>
#include <cmath>

namespace width
{
    using namespace screen;

    namespace
    {
        using Target = BandView::Target;

        // The spread window: long enough to steady a beat, short enough to follow a mix's sections.
        constexpr double spreadWindowSeconds = 0.3;
        // Below -100 dBFS for this many frames counts as silence, and the markers fade out.
        constexpr int quietFrameLimit = 30;

        // halfDiagonal is the distance from the centre to each corner, so the shape spans twice
        // that both ways. The clip tests in paintBands are sized from this.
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

        // A band's width label.
        constexpr float labelSize = 12.0f;
        // bandLabelArea measures text with this size and weight, and paintBands draws with them.
        // Both must keep using the same pair, or the backing no longer fits the label.
        constexpr int labelWeight = 3;

        juce::Font labelFont()
        {
            return corvane::interfaceFont (labelSize, labelWeight);
        }

        // The order is relied on throughout: 0 to 2 are the band widths and 3 to 4 the crossovers.
        // The arrays parameters, attachments and modulated share these indices, so a new entry in
        // the middle would shift them all.
        const char* const parameterIds[] = { ids::lowWidth, ids::midWidth, ids::highWidth, ids::xover1, ids::xover2 };

        const char* bandName (int band)
        {
            static const char* const names[] = { "Low", "Mid", "High" };
            // The clamp keeps the lookup inside the table for any index, so -1 gives "Low" and 7
            // gives "High".
            return names[juce::jlimit (0, 2, band)];
        }

        juce::String bandHint (int band)
        {
            return juce::String (bandName (band)) + " width: drag the band up or down (0% = mono), Shift = fine, double-click = 100%";
        }

        const char* const spectrumHint = "Stereo spectrum: spread per sixth of an octave, bright = output, faint = input, "
                                         "amber = out of phase. Hide it in the settings menu";

        juce::String spreadHint (int band)
        {
            return juce::String (bandName (band))
                 + " spread, measured: bright mark = output, faint = input. 0% = mono, 100% = side as loud as mid";
        }
    }

    //== Construction =================================================================================

    BandView::BandView (WidthProcessor& p)
        : processor (p),
          spectrum ({ [this] (float hz) { return xForFrequency (hz); }, [this] (float spread) { return spreadY (spread); }, {} })
    {
        for (int band = 0; band < 3; ++band)
        {
            auto& reading = spreadReadings[(size_t) band];
            reading = std::make_unique<corvane::AccessibleReading> (
                juce::String (bandName (band)) + " spread", juce::AccessibilityRole::staticText, [this, band]
                {
                    // Tests the presence's target, not its current value, so the spoken reading
                    // changes to "no signal" as soon as a marker begins to fade, while it is still
                    // partly visible.
                    const auto& marker = spreads[(size_t) band];
                    return marker.presence.target > 0.0f ? spreadValue (marker.input, marker.output)
                                                         : corvane::ReadingValue { "no signal", std::nullopt };
                }, juce::Range<double> (0.0, 200.0));
            corvane::setHelpHint (*reading, spreadHint (band));

            auto& solo = solos[(size_t) band];
            solo = std::make_unique<SoloButton> (*processor.getParameterTree().getParameter (ids::solos[band]),
                                                 &processor.getUndoManager());

            // Column by column, low to high, and in each its solo above its reading.
            solo->setExplicitFocusOrder (2 * band + 1);
            // The pairs come out as 1 and 2 for low, 3 and 4 for mid, 5 and 6 for high, which
            // leaves 7 for the spectrum's reading below.
            reading->setExplicitFocusOrder (2 * band + 2);
            addAndMakeVisible (*solo);
            addAndMakeVisible (*reading);
        }

        // After the three columns: the spectrum's reading, over the frequency axis.
        spectrumReading = std::make_unique<corvane::AccessibleReading> (
            "Stereo spectrum", juce::AccessibilityRole::staticText, [this] { return spectrum.summary(); }, juce::Range<double> (0.0, 200.0));
        corvane::setHelpHint (*spectrumReading, spectrumHint);
        spectrumReading->setExplicitFocusOrder (7);
        addAndMakeVisible (*spectrumReading);

        // Sized once to the feed's capacity, so frameStep can read into it on each call without
        // allocating.
        analysisFrames.resize ((size_t) AnalysisFeed::capacity);

        auto& tree = processor.getParameterTree();
        auto* undoManager = &processor.getUndoManager();

        for (size_t i = 0; i < parameters.size(); ++i)
        {
            parameters[i] = tree.getParameter (parameterIds[i]);
            jassert (parameters[i] != nullptr);

            auto callback = [this, i] (float value)
            {
                // Only the crossovers move the sides of the columns, and the child components are
                // placed by those sides alone. A width change therefore needs a repaint but no new
                // layout.
                if (i < 3)
                {
                    widths[i] = value;
                }
                else
                {
                    crossovers[i - 3] = value;
                    layoutChildren();
                }

                repaintBands();
            };

            attachments.push_back (std::make_unique<juce::ParameterAttachment> (*parameters[i], callback, undoManager));
        }

        // Comes last because each initial update runs its callback, and the crossover callbacks
        // call layoutChildren, which dereferences the solo buttons and all four readings. Sent
        // earlier, it would reach null pointers.
        for (auto& attachment : attachments)
            attachment->sendInitialUpdate();

        updateHint();
    }

    BandView::~BandView()
    {
        // A view closed mid-drag still owes the host the end of its gesture.
        if (drag.kind != Target::none)
            attachmentFor (drag).endGesture();

        setAnalysisWanted (false);
    }

    juce::ParameterAttachment& BandView::attachmentFor (Target target)
    {
        // A band or spread target uses its index as it is and a crossover is moved up by 3, so
        // crossover 1 reaches attachment 4. Callers test for Target::none first, since the clamp
        // would otherwise still yield some band's attachment.
        const auto index = target.kind == Target::crossover ? 3 + target.index : target.index;
        return *attachments[(size_t) juce::jlimit (0, 4, index)];
    }

    void BandView::setAnalysisWanted (bool wanted)
    {
        processor.analysisFeed.setWanted (wanted);
    }

    //== Layout =======================================================================================

    void BandView::setLayout (int h)
    {
        // For h = 300 the band area runs from y = 10 to 286, the baseline lies at 264 and
        // fullHeight is 242. A width of 200% then tops out at y = 22, and 100% at 143. The
        // horizontal extent comes from getWidth(), so the component's bounds must be set before
        // this call. Below h = 58 fullHeight turns negative, which is why mouseDrag checks it
        // before dividing.
        const auto a = (float) h - 32.0f;

        bandArea = { margin, 10.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f * margin), juce::jmax (0.0f, a + 8.0f) };
        baseline = bandArea.getY() + bandArea.getHeight() - 22.0f;
        fullHeight = baseline - bandArea.getY() - 12.0f;
        spectrum.setArea (bandArea);

        layoutChildren();
        repaint();
    }

    // Needs a current bandArea, baseline and crossovers. It runs from setLayout and from the
    // crossover callbacks, the two places where these change.
    void BandView::layoutChildren()
    {
        spectrumReading->setBounds (juce::Rectangle<float>::leftTopRightBottom (bandArea.getX(), baseline + 2.0f, bandArea.getRight(), bandArea.getBottom())
                                        .getSmallestIntegerContainer());

        for (int band = 0; band < 3; ++band)
        {
            const auto geometry = bandGeometry (band);

            // A band's column, under the crossover circles so its focus ring clears them.
            spreadReadings[(size_t) band]->setBounds (
                juce::Rectangle<float>::leftTopRightBottom (geometry.left, bandArea.getY() + 22.0f, geometry.right, baseline)
                    .getSmallestIntegerContainer());

            // Above the band area's top edge, where no mark reaches: the label is centred and the handle on the
            // right, so the left part stays free at every width; right of the crossover circle's reach.
            const auto half = 0.5f * (float) SoloButton::diameter;
            const auto centreX = juce::jmin (geometry.left + 19.5f, (geometry.left + geometry.right) / 2.0f);
            solos[(size_t) band]->setBounds (juce::roundToInt (centreX - half), juce::roundToInt (bandArea.getY() - half),
                                             SoloButton::diameter, SoloButton::diameter);
        }
    }

    void BandView::repaintBands()
    {
        // Grown by the margin because circles at the area's edges, and the solo buttons along its
        // top, reach outside bandArea.
        repaint (pixelsAround (bandArea.expanded (margin)));
    }

    float BandView::xForFrequency (float hz) const
    {
        // A logarithmic scale over three decades: 20 Hz falls on the left edge, 20 kHz on the
        // right, and about 632 Hz in the middle. mouseDrag holds the inverse of this formula, so
        // the two must change together.
        return bandArea.getX() + std::log (hz / 20.0f) / std::log (1000.0f) * bandArea.getWidth();
    }

    float BandView::crossoverX (int i) const
    {
        // The second line is never drawn left of the first. With crossovers at 500 and 300 Hz both
        // stand at 500 Hz and the mid column has no width, so left <= right holds for it in
        // bandGeometry.
        return i == 0 ? xForFrequency (crossovers[0]) : xForFrequency (juce::jmax (crossovers[0], crossovers[1]));
    }

    BandView::BandGeometry BandView::bandGeometry (int band) const
    {
        const auto left = band == 0 ? bandArea.getX() : crossoverX (band - 1);
        const auto right = band < 2 ? crossoverX (band) : bandArea.getRight();
        // 200% fills fullHeight. The floor of 3 pixels keeps a band at 0% visible as a thin strip
        // that can still be found and dragged.
        const auto v = juce::jmax (widths[(size_t) band] / 200.0f * fullHeight, 3.0f);
        const auto top = baseline - v;
        // The handle sits 20 pixels in from the right edge in columns wider than 40 pixels, and in
        // the middle of narrower ones, so it does not leave its own column.
        return { left, right, top, { juce::jmax (right - 20.0f, (left + right) / 2.0f), top } };
    }

    juce::Point<float> BandView::handlePosition (int band) const
    {
        return bandGeometry (band).handle;
    }

    juce::Rectangle<float> BandView::bandLabelArea (int band) const
    {
        const auto geometry = bandGeometry (band);
        const auto font = labelFont();
        const auto w = font.getStringWidthFloat (bandLabel (widths[(size_t) band]));
        // drawLabel is given a text baseline 6 pixels above the band's top, so the rectangle
        // starts one ascent higher than that. It must match the position used in paintBands.
        return { (geometry.left + geometry.right) / 2.0f - w / 2.0f, geometry.top - 6.0f - font.getAscent(), w, font.getHeight() };
    }

    //== Pointer ======================================================================================

    // A marker shows what its band does; pressing it works the band.
    BandView::Target BandView::bandUnderMarker (Target target) noexcept
    {
        return target.kind == Target::spread ? Target { Target::band, target.index } : target;
    }

    BandView::Target BandView::findTarget (juce::Point<float> p) const
    {
        // The tests run from the smallest targets to the largest: crossovers, then spread markers,
        // then whole columns. The columns cover nearly the entire area, so testing them earlier
        // would leave the others out of reach. Where both crossover lines coincide, the first one
        // is taken.
        for (int i = 0; i < 2; ++i)
        {
            const auto x = crossoverX (i);
            const juce::Point<float> circle { x, bandArea.getY() + 14.0f };

            if (p.getDistanceFrom (circle) < 11.0f
                || (std::abs (p.x - x) < 6.0f && p.y >= bandArea.getY() && p.y <= baseline))
                return { Target::crossover, i };
        }

        // A marker less than half faded in does not take the pointer, and the band behind it
        // answers instead.
        for (int i = 0; i < 3; ++i)
            if (spreads[(size_t) i].presence.current > 0.5f && spreadMarkerArea (i).contains (p))
                return { Target::spread, i };

        for (int i = 0; i < 3; ++i)
        {
            // The column test includes its left edge and excludes its right, so a shared edge
            // belongs to one band only. The 4 extra pixels under the baseline make a band at 0%
            // easier to catch.
            const auto band = bandGeometry (i);

            if (p.getDistanceFrom (band.handle) < 11.0f
                || (p.x >= band.left && p.x < band.right && p.y >= bandArea.getY() && p.y <= baseline + 4.0f))
                return { Target::band, i };
        }

        return {};
    }

    void BandView::setHover (Target target)
    {
        // Mouse moves arrive far more often than the target changes, so the hint and the repaint
        // are skipped while it stays the same.
        if (target == hover)
            return;

        hover = target;
        updateHint();
        repaintBands();
    }

    void BandView::updateHint()
    {
        // The dragged item takes precedence over the hovered one, because the pointer can leave a
        // band or line that it is still dragging.
        const auto item = drag.kind != Target::none ? drag : hover;
        juce::String hint;

        if (item.kind == Target::crossover)
            hint = "Crossover: drag the line or its circle sideways, Shift = fine, double-click = default";
        else if (item.kind == Target::band)
            hint = bandHint (item.index);
        else if (item.kind == Target::spread)
            hint = spreadHint (item.index);

        // Over nothing of its own, the view leaves the hint to the screen beneath.
        if (hint.isEmpty())
            corvane::clearHelpHint (*this);
        else if (getProperties()[corvane::helpHintProperty].toString() != hint)
            corvane::setHelpHint (*this, hint);
    }

    void BandView::updateCursor()
    {
        const auto item = drag.kind != Target::none ? drag : hover;
        setMouseCursor (item.kind == Target::crossover ? juce::MouseCursor::LeftRightResizeCursor
                        : item.kind != Target::none    ? juce::MouseCursor::UpDownResizeCursor
                                                       : juce::MouseCursor::NormalCursor);
    }

    void BandView::mouseMove (const juce::MouseEvent& e)
    {
        // The hover is set first because updateSpectrumPointer reads it to decide whether the
        // spectrum may show its own tag here.
        setHover (findTarget (e.position));
        updateCursor();
        updateSpectrumPointer (e.position);
    }

    void BandView::mouseExit (const juce::MouseEvent&)
    {
        // A drag may carry the pointer outside the view. The hover then stays as it is, and
        // mouseUp brings it up to date.
        if (drag.kind == Target::none)
        {
            setHover ({});
            updateCursor();
            updateSpectrumPointer ({});
        }
    }

    void BandView::updateSpectrumPointer (std::optional<juce::Point<float>> position)
    {
        // Not over a crossover or a marker, which have tags and hints of their own, and not while dragging.
        const auto reads = position.has_value() && drag.kind == Target::none && hover.kind != Target::crossover
                        && hover.kind != Target::spread && position->y >= bandArea.getY() && position->y <= baseline;
        // The spectrum returns the areas its change affects instead of repainting, since it draws
        // through this view.
        repaintAll (spectrum.setPointer (reads ? std::optional<float> (position->x) : std::nullopt));
    }

    void BandView::repaintAll (const juce::RectangleList<int>& areas)
    {
        for (const auto& area : areas)
            repaint (area);
    }

    void BandView::setSpectrumShown (bool shouldShow)
    {
        repaintAll (spectrum.setShown (shouldShow));
    }

    void BandView::mouseDown (const juce::MouseEvent& e)
    {
        // A second press without a release (a lost mouse-up) closes the first gesture before opening another.
        if (drag.kind != Target::none)
            attachmentFor (drag).endGesture();

        // drag is set before the spectrum's pointer is cleared and the gesture begun, since
        // attachmentFor, updateHint and painting all work from it. A press on a spread marker
        // becomes a drag of its band here, so drag is never of the spread kind.
        drag = bandUnderMarker (findTarget (e.position));
        updateSpectrumPointer ({});

        if (drag.kind == Target::crossover)
        {
            lastDragPos = e.position.x;
            // Starts from the drawn position in pixels, not from the parameter's value. A second
            // crossover held at the first one's line is thus picked up where it is seen, without a
            // jump. For a band, dragValue is in percent instead.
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
        repaintBands();
    }

    void BandView::mouseDrag (const juce::MouseEvent& e)
    {
        // Movement is added step by step from the last position instead of measured from the
        // press, so pressing or releasing Shift in the middle of a drag changes the speed without
        // moving the value.
        const auto fine = e.mods.isShiftDown() ? 0.15f : 1.0f;

        if (drag.kind == Target::crossover)
        {
            if (bandArea.getWidth() <= 0.0f || ! std::isfinite (e.position.x))
                return;

            // The running position is not limited here, only the frequency made from it. A pointer
            // dragged past the range's end must come back the same way before the crossover moves
            // again.
            dragValue += (e.position.x - lastDragPos) * fine;
            lastDragPos = e.position.x;

            const auto& range = parameters[3 + (size_t) drag.index]->getNormalisableRange();
            // Inverts xForFrequency: moving by a third of the area's width changes the frequency
            // tenfold. A result that is not finite becomes the range's upper end before the limits
            // are applied, so no NaN or infinity reaches the parameter.
            const auto hz = 20.0f * std::pow (1000.0f, (dragValue - bandArea.getX()) / bandArea.getWidth());
            attachmentFor (drag).setValueAsPartOfGesture (juce::jlimit (range.start, range.end, std::isfinite (hz) ? hz : range.end));
        }
        else if (drag.kind == Target::band)
        {
            if (fullHeight <= 0.0f || ! std::isfinite (e.position.y))
                return;

            // With a fullHeight of 242, moving up 12.1 pixels adds 10%, or 1.5% with Shift held.
            // The minus sign is there because y grows downwards. The limited value is kept, so a
            // drag that overshoots 200% responds as soon as it turns back.
            const auto v = juce::jlimit (0.0f, 200.0f, dragValue - (e.position.y - lastDragPos) * fine * 200.0f / fullHeight);
            dragValue = v;
            lastDragPos = e.position.y;
            attachmentFor (drag).setValueAsPartOfGesture (v);
        }
    }

    void BandView::mouseUp (const juce::MouseEvent& e)
    {
        if (drag.kind != Target::none)
            attachmentFor (drag).endGesture();

        // Cleared before mouseMove, which then finds the hover under the release point and lets
        // the spectrum read again. updateHint is called once more because setHover does nothing if
        // the hover is unchanged, and the hint must still leave the drag behind.
        drag = {};
        mouseMove (e);
        updateHint();
        repaintBands();
    }

    void BandView::mouseDoubleClick (const juce::MouseEvent& e)
    {
        // JUCE calls this after the second mouseUp, when drag is already empty and its gesture
        // closed, so the target is found again from the position.
        const auto target = bandUnderMarker (findTarget (e.position));

        if (target.kind == Target::none)
            return;

        auto* parameter = parameters[(size_t) (target.kind == Target::crossover ? 3 + target.index : target.index)];
        // getDefaultValue is normalised to 0..1 while the attachment expects real units, hence the
        // conversion. This call begins and ends its own gesture, so none may be open around it.
        attachmentFor (target).setValueAsCompleteGesture (parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    //== Frame step ===================================================================================

    void BandView::frameStep (double dt, bool shown)
    {
        // The audio thread copies blocks for the analysis only while a screen shows it.
        setAnalysisWanted (shown);
        // Stands before the early return, so the feed is also read on steps where the view is not
        // shown. updateSpreads works on the count kept here.
        analysedFrames = processor.analysisFeed.read (analysisFrames.data(), (int) analysisFrames.size());

        if (! shown)
            return;

        // The drag hint belongs to the untouched state. Widths are rounded first, so 99.6% still
        // counts as 100, the figure its label shows.
        const auto neutral = std::all_of (widths.begin(), widths.end(), [] (float w) { return juce::roundToInt (w) == 100; });
        neutralGlide.target = neutral ? 1.0f : 0.0f;

        if (neutralGlide.step (dt))
            repaint (pixelsAround (bandArea));

        followModulation();

        updateSpreads (dt);
    }

    void BandView::followModulation()
    {
        auto moved = false;

        for (size_t i = 0; i < modulated.size(); ++i)
            if (const auto* continuous = dynamic_cast<const juce::AudioParameterFloat*> (parameters[i]))
            {
                const auto now = processor.getModulation().valueOf (*continuous);

                // The comparison is with the last value taken up, not the last one read, so a slow
                // drift adds up until it passes the threshold. At 1000 Hz that is a change of just
                // over 1 Hz, at a width of 100% just over 0.1.
                if (std::abs (now - modulated[i]) > 1.0e-3f * std::abs (modulated[i]) + 1.0e-4f)
                {
                    modulated[i] = now;
                    moved = true;
                }
            }

        if (moved)
            repaint (pixelsAround (bandArea.expanded (margin)));
    }

    void BandView::paintModulation (juce::Graphics& g) const
    {
        // A host's modulation: where the sound is, apart from the set bands and lines, as a thin line in
        // the accent colour: across a band at the width it follows, down the screen at the crossover.
        const auto colour = corvane::accentColour();

        for (int i = 0; i < 3; ++i)
        {
            const auto set = widths[(size_t) i], sound = modulated[(size_t) i];

            if (std::abs (sound - set) < 0.5f)
                continue;

            const auto band = bandGeometry (i);
            const auto l = band.left + 6.0f, r = band.right - 6.0f;
            // Uses the same scale and 3 pixel floor as bandGeometry, so the line would lie on the
            // band's top edge if the modulation were zero.
            const auto y = baseline - juce::jmax (sound / 200.0f * fullHeight, 3.0f);

            if (r - l >= 1.0f)
            {
                g.setColour (colour);
                g.fillRect (l, (float) juce::roundToInt (y) - 0.5f, r - l, 1.5f);
            }
        }

        for (int i = 0; i < 2; ++i)
        {
            const auto set = crossovers[(size_t) i], sound = modulated[3 + (size_t) i];

            if (std::abs (sound - set) < 0.001f * set)
                continue;

            // The same rule as crossoverX, applied to the modulated values: the second line does
            // not pass left of the first.
            const auto x = xForFrequency (i == 0 ? sound : juce::jmax (modulated[3], sound));
            const float dashes[] = { 3.0f, 3.0f };
            g.setColour (colour);
            g.drawDashedLine ({ x, bandArea.getY() + 6.0f, x, baseline }, dashes, 2, 1.5f);
        }
    }

    void BandView::updateSpreads (double dt)
    {
        // The rate is known only once the processor has published one, and it can change later.
        // Filters and window depend on it, so a new rate prepares the analysis again, and until
        // there is one the function goes no further.
        if (const auto rate = processor.analysisFeed.getSampleRate(); rate > 0.0 && rate != analysis.getSampleRate())
            analysis.prepare (rate, spreadWindowSeconds);

        if (analysis.getSampleRate() <= 0.0)
            return;

        float peak = 0.0f;
        // When no frames arrive the loop does not run and the peak stays 0, so stopped audio
        // counts as silence just like a silent stream.
        for (int i = 0; i < analysedFrames; ++i)
        {
            const auto& f = analysisFrames[(size_t) i];
            peak = std::max ({ peak, std::abs (f.inLeft), std::abs (f.inRight), std::abs (f.outLeft), std::abs (f.outRight) });
        }

        // Stopped or digitally silent: the markers fade with the scope instead of holding a stale reading.
        const auto sounding = peak > 1.0e-5f;
        const auto wasLive = quietFrames < quietFrameLimit;
        // One loud step resets the count at once, while going quiet takes 30 calls in a row, so
        // short gaps do not make the markers flicker. Stopping at the limit keeps the counter from
        // growing, and wasLive then differs from live on a single step, the one that resets the
        // analysis.
        quietFrames = sounding ? 0 : std::min (quietFrames + 1, quietFrameLimit);
        const auto live = quietFrames < quietFrameLimit;

        // Once the readings fade, more silence through the bands' filters changes no pixel: they rest, and
        // start again from rest with the audio.
        analysis.setCrossovers (crossovers[0], crossovers[1]);

        if (live)
            analysis.process (analysisFrames.data(), analysedFrames);
        else if (wasLive)
            analysis.reset();

        // Runs in silence too, with sounding and live passed along, so the spectrum can finish its
        // own fade.
        repaintAll (spectrum.frameStep (analysisFrames.data(), analysedFrames, analysis.getSampleRate(), sounding, live, dt));

        for (int i = 0; i < 3; ++i)
        {
            auto& marker = spreads[(size_t) i];
            // The cast takes the first three regions to be low, mid and high in that order,
            // matching the band index.
            const auto region = static_cast<BandAnalysis::Region> (i);
            marker.output = analysis.output (region).reading();
            marker.input = analysis.input (region).reading();
            marker.presence.target = live && marker.output.audible ? 1.0f : 0.0f;

            // An inaudible reading leaves the target alone, so a fading marker stays at its last
            // audible place instead of sliding towards a meaningless value.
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

            const auto hovered = hover == Target { Target::spread, i };
            // The pointer may rest where a marker was: a faded marker has no tag.
            const auto tag = hovered && marker.presence.current > 0.0f ? spreadTag (marker.input, marker.output) : juce::String();
            // Compares in pixels, as that is what shows. With a fullHeight of 242 one percent is
            // 1.21 pixels, so changes under about 0.2% cause no repaint.
            const auto moved = [this] (float a, float b) { return std::abs (spreadY (a) - spreadY (b)) > 0.25f; };

            // A marker faded out and drawn so follows its band unseen, without repaints.
            if (marker.presence.current == 0.0f && marker.drawnPresence == 0.0f)
            {
                marker.drawnOutput = marker.outputGlide.current;
                marker.drawnInput = marker.inputGlide.current;
            }

            // The drawn values record what is on screen, and small steps are held back until they
            // add up. The separate test for a presence of exactly 0 makes sure the last step of a
            // fade is painted: going from 0.003 to 0 is below the 0.004 threshold and would
            // otherwise leave a faint mark behind.
            if (moved (marker.outputGlide.current, marker.drawnOutput) || moved (marker.inputGlide.current, marker.drawnInput)
                || std::abs (marker.presence.current - marker.drawnPresence) > 0.004f
                || (marker.drawnPresence != marker.presence.current && marker.presence.current == 0.0f) || tag != marker.drawnTag)
            {
                // Must be taken before the drawn values are overwritten, since it covers the old
                // mark and tag that have to be erased. The union with the new area repaints both
                // in one go.
                const auto before = spreadRepaintArea (i, marker.drawnOutput, marker.drawnInput, marker.drawnTag);
                marker.drawnOutput = marker.outputGlide.current;
                marker.drawnInput = marker.inputGlide.current;
                marker.drawnPresence = marker.presence.current;
                marker.drawnTag = tag;
                repaint (before.getUnion (spreadRepaintArea (i, marker.drawnOutput, marker.drawnInput, tag)));
            }
        }
    }

    //== Spread markers ===============================================================================

    float BandView::spreadY (float spread) const noexcept
    {
        // The limit holds marks for spreads above 200% at the columns' full height.
        return baseline - juce::jlimit (0.0f, 200.0f, spread) / 200.0f * fullHeight;
    }

    juce::Range<float> BandView::spreadMarkerSpan (int band) const
    {
        // In the column's left part, clear of the band's handle on the right.
        const auto geometry = bandGeometry (band);
        const auto left = geometry.left + 14.0f, room = geometry.right - 6.0f - left - 6.0f;
        // The length is 28% of the room, held between 12 and 32 pixels but never more than the
        // room itself. A 200 pixel column leaves 174 and gives 32, an 80 pixel one leaves 54 and
        // gives about 15, a 30 pixel one leaves 4 and gives 4. Below 26 pixels the span is empty
        // and paintSpreads skips the marker.
        return { left, left + juce::jlimit (0.0f, juce::jmax (0.0f, room), juce::jmax (12.0f, juce::jmin (32.0f, 0.28f * room))) };
    }

    juce::Rectangle<float> BandView::spreadMarkerArea (int band) const
    {
        const auto span = spreadMarkerSpan (band);
        // Uses the drawn value, so the pointer meets the mark where it is on screen. The extra
        // pixels on the left take in the small triangle.
        return { span.getStart() - 7.0f, spreadY (spreads[(size_t) band].drawnOutput) - 6.0f, span.getLength() + 11.0f, 12.0f };
    }

    juce::Rectangle<int> BandView::spreadRepaintArea (int band, float output, float input, const juce::String& tag) const
    {
        const auto span = spreadMarkerSpan (band);
        const auto top = juce::jmin (spreadY (output), spreadY (input)) - 10.0f;
        const auto bottom = juce::jmax (spreadY (output), spreadY (input)) + 10.0f;
        // Must enclose everything paintSpreads draws, including the rim that reaches 7.5 pixels to
        // the left and 5 above and below the output line. A larger mark needs a larger area here,
        // or moving it leaves traces.
        const auto marker = pixelsAround ({ span.getStart() - 8.0f, top, span.getLength() + 12.0f, bottom - top });
        return tag.isEmpty() ? marker
                             : marker.getUnion (pixelsAround (spreadTagArea (band, output, tag).expanded (tagMargin.x + 1.0f, tagMargin.y + 1.0f)));
    }

    juce::Rectangle<float> BandView::spreadTagArea (int band, float output, const juce::String& tag) const
    {
        // Beside the marker: on its right, else on its left, and never past the band area's left edge.
        const auto span = spreadMarkerSpan (band);
        const auto font = tagFont();
        const auto w = font.getStringWidthFloat (tag);
        // With the band area ending at x = 600 and a tag 120 wide, a marker ending at 460 fits, as
        // 588 is within 596, but one ending at 480 puts its tag on the left.
        const auto fitsRight = span.getEnd() + 8.0f + w <= bandArea.getRight() - 4.0f;
        const auto left = fitsRight ? span.getEnd() + 8.0f : juce::jmax (bandArea.getX() + 4.0f, span.getStart() - 10.0f - w);
        return { left, spreadY (output) + 4.0f - font.getAscent(), w, font.getHeight() };
    }

    juce::String BandView::spreadTag (const SpreadReading& input, const SpreadReading& output)
    {
        // The qualifier is needed: inside the class the plain name finds this member first, and
        // the call would recurse without end.
        return screen::spreadTag (input, output);
    }

    corvane::ReadingValue BandView::spreadValue (const SpreadReading& input, const SpreadReading& output)
    {
        // The output decides whether there is a reading at all. A missing input only drops the
        // "in" part of the text, and the number reported is the output's.
        if (! output.audible)
            return { "too quiet to read", std::nullopt };

        const auto spoken = [] (const SpreadReading& r)
        {
            return juce::String (juce::roundToInt (r.spread)) + " %, correlation " + spokenCorrelation (r.correlation);
        };

        const auto out = "out " + spoken (output);
        return { input.audible ? "in " + spoken (input) + ", " + out : out, (double) juce::roundToInt (output.spread) };
    }

    juce::String BandView::bandLabel (float percent)
    {
        // Rounding comes before the test, so 0.4% reads "MONO" and 0.6% reads "1 %", in step with
        // what the rest of the label would show.
        const auto rounded = juce::roundToInt (percent);
        return rounded == 0 ? juce::String ("MONO") : juce::String (rounded) + " %";
    }

    bool BandView::showsHundredMark() const
    {
        // Hides the fixed mark while the high band's top is near it, because both labels would
        // overlap. With a fullHeight of 242 that is between about 82% and 118%.
        return std::abs (bandGeometry (2).top - (baseline - fullHeight / 2.0f)) > 22.0f;
    }

    //== Painting =====================================================================================

    void BandView::paintBackground (juce::Graphics& g) const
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
            // Rounding and adding a half centres the one pixel line on a pixel column, which keeps
            // it sharp.
            const auto x = (float) juce::roundToInt (xForFrequency (hz)) + 0.5f;

            if (baseline > bandArea.getY() + 4.0f)
            {
                g.setColour (gridInk.withAlpha (0.11f));
                g.drawDashedLine ({ x, bandArea.getY() + 4.0f, x, baseline }, dots, 2, 1.0f);
            }

            drawLabel (g, label, x, bandArea.getBottom() - 6.0f, 0.5f, 11.5f, juce::Justification::horizontallyCentred, 2);
        }

        // Half of fullHeight is 100%, as the full height stands for 200%.
        const auto y = baseline - fullHeight / 2.0f;
        if (bandArea.getWidth() > 8.0f)
        {
            g.setColour (gridInk.withAlpha (0.3f));
            g.drawDashedLine ({ bandArea.getX() + 4.0f, y, bandArea.getRight() - 4.0f, y }, dashes, 2, 1.2f);
        }
    }

    void BandView::paint (juce::Graphics& g)
    {
        if (g.clipRegionIntersects (pixelsAround (bandArea.expanded (margin))))
            paintBands (g);

        // The 0.01 cut-off saves laying out text too faint to see. The hint is centred between the
        // two crossover lines, above the 100% line, and follows when they move.
        if (neutralGlide.current >= 0.01f && g.clipRegionIntersects (pixelsAround (bandArea)))
            drawHint (g, "Drag a band up or down", "up = wider, down = narrower",
                      { (crossoverX (0) + crossoverX (1)) / 2.0f, (baseline - fullHeight / 2.0f - bandArea.getY()) * 0.52f + bandArea.getY() },
                      22.0f, neutralGlide.current);
    }

    void BandView::paintBands (juce::Graphics& g)
    {
        const auto hundred = baseline - fullHeight / 2.0f;

        {
            juce::Graphics::ScopedSaveState save (g);
            // Columns, labels and tags are cut off at the band area's sides. The handles and
            // crossover circles are painted after this scope ends, so they stay whole at its
            // edges.
            g.reduceClipRegion (pixelsAround ({ bandArea.getX(), bandArea.getY() - 2.0f, bandArea.getWidth(), bandArea.getHeight() + 4.0f }));

            // Behind the columns, which veil it a little where they stand.
            spectrum.paintTraces (g);

            for (int i = 0; i < 3; ++i)
            {
                const auto band = bandGeometry (i);
                const auto l = band.left + 6.0f, r = band.right - 6.0f;

                // Crossovers close together leave a column no width after the 6 pixel gap on each
                // side. Its handle is still painted further down, so the band can still be
                // dragged.
                if (r - l < 1.0f)
                    continue;

                const auto active = isActive ({ Target::band, i });
                g.setColour (juce::Colour (232, 232, 238).withAlpha (active ? 0.21f : 0.16f));
                g.fillRect (l, band.top, r - l, baseline - band.top);
                g.setColour (ink);
                g.fillRect (l, (float) juce::roundToInt (band.top), r - l, 2.0f);

                // Text is laid out even where it is clipped away: a repaint elsewhere skips it.
                if (g.clipRegionIntersects (pixelsAround (bandLabelArea (i).expanded (3.0f))))
                {
                    paintLabelBacking (g, bandLabelArea (i));
                    drawLabel (g, bandLabel (widths[(size_t) i]), (l + r) / 2.0f,
                               band.top - 6.0f, active ? 0.95f : 0.75f, labelSize, juce::Justification::horizontallyCentred, labelWeight);
                }
            }

            paintSpreads (g);

            if (showsHundredMark() && g.clipRegionIntersects (pixelsAround ({ bandArea.getRight() - 60.0f, hundred - 20.0f, 60.0f, 20.0f })))
            {
                const auto font = corvane::interfaceFont (11.0f, 3);
                const auto w = font.getStringWidthFloat ("100 %");
                paintLabelBacking (g, { bandArea.getRight() - 6.0f - w, hundred - 6.0f - font.getAscent(), w, font.getHeight() });
                drawLabel (g, "100 %", bandArea.getRight() - 6.0f, hundred - 6.0f, 0.45f, 11.0f, juce::Justification::right, 3);
            }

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
                    // getText expects a normalised value, so the crossover's frequency is
                    // converted back first. The parameter's own formatting keeps this text the
                    // same as the host's.
                    const auto text = parameter->getText (parameter->convertTo0to1 (crossovers[(size_t) i]), 32);
                    // The text moves to the left of the line when fewer than 70 pixels remain on
                    // the right, where it would be clipped.
                    const auto right = x + 70.0f >= bandArea.getRight();
                    drawLabel (g, text, right ? x - 12.0f : x + 12.0f, bandArea.getY() + 18.0f, 0.9f, 11.5f,
                               right ? juce::Justification::right : juce::Justification::left, 3);
                }
            }

            // These come after the columns and lines so that nothing in the clipped part covers
            // them, with the tags on top of the modulation lines.
            paintModulation (g);
            paintSpreadTags (g);
            spectrum.paintTag (g);
        }

        for (int i = 0; i < 3; ++i)
        {
            const auto band = bandGeometry (i);
            const auto active = isActive ({ Target::band, i });
            const auto f = active ? 7.2f : 6.0f;

            // The outermost diamond spans 2f + 4.4 pixels, so this square of 2f + 6 contains it. A
            // wider halo needs a wider square, or partial repaints will skip it.
            if (! g.clipRegionIntersects (pixelsAround (juce::Rectangle<float> (2.0f * f + 6.0f, 2.0f * f + 6.0f).withCentre (band.handle))))
                continue;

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

            if (! g.clipRegionIntersects (pixelsAround (juce::Rectangle<float> (2.0f * r + 4.0f, 2.0f * r + 4.0f).withCentre (centre))))
                continue;

            // A disc in the panel's colour first hides the crossover line behind the circle, so
            // the ring and the dot stand on a plain ground.
            g.setColour (panelColour);
            g.fillEllipse (juce::Rectangle<float> (2.0f * r + 2.0f, 2.0f * r + 2.0f).withCentre (centre));
            g.setColour (ink);
            g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre), 1.5f);

            const auto dot = juce::Rectangle<float> (1.16f * r, 1.16f * r).withCentre (centre);
            corvane::chromeFill (g, dot, 1.0f);
            g.fillEllipse (dot);
        }
    }

    void BandView::paintLabelBacking (juce::Graphics& g, juce::Rectangle<float> text) const
    {
        // Where the spectrum's lines may run behind a label, a veil of the panel's colour keeps the figures
        // clear. Not faded with the lines: a fade repaints only the lines.
        if (spectrum.isShown())
        {
            g.setColour (panelColour.withAlpha (0.6f));
            g.fillRoundedRectangle (text.expanded (3.0f, 0.5f), 3.0f);
        }
    }

    void BandView::paintSpreads (juce::Graphics& g)
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto& marker = spreads[(size_t) i];
            const auto span = spreadMarkerSpan (i);

            // The same 0.004 as in updateSpreads: a presence too small to trigger a repaint is
            // also too small to draw.
            if (marker.drawnPresence < 0.004f || span.getLength() < 1.0f)
                continue;

            const auto a = marker.drawnPresence;
            const auto x = span.getStart(), w = span.getLength();
            const auto yOut = spreadY (marker.drawnOutput), yIn = spreadY (marker.drawnInput);

            // Over the spectrum's lines of the same ink, the mark stands on a rim of the panel's colour, so it
            // reads as the band's figure and not as part of a trace.
            if (spectrum.isShown())
            {
                g.setColour (panelColour.withAlpha (0.85f * a));
                g.fillRect (x, yIn - 1.5f, w, 3.0f);
                g.fillRoundedRectangle (x - 7.5f, yOut - 5.0f, w + 9.0f, 10.0f, 3.0f);
            }

            // The input as a faint line, joined to the output so the change reads as one move.
            g.setColour (spreadInk.withAlpha (0.4f * a));
            g.fillRect (x, yIn - 0.5f, w, 1.0f);
            g.setColour (spreadInk.withAlpha (0.25f * a));
            // Either line may be the higher one, depending on whether the band was widened or
            // narrowed, so the joining bar starts at the smaller y and takes the absolute distance
            // as its height.
            g.fillRect (x, juce::jmin (yIn, yOut), 1.0f, std::abs (yOut - yIn));

            g.setColour (spreadInk.withAlpha (0.95f * a));
            g.fillRect (x, yOut - 1.25f, w, 2.5f);
            juce::Path pointer;
            pointer.addTriangle (x - 5.0f, yOut, x, yOut - 3.5f, x, yOut + 3.5f);
            g.fillPath (pointer);

        }
    }

    void BandView::paintSpreadTags (juce::Graphics& g)
    {
        // A second pass, run after all markers are painted, so a tag reaching into the next column
        // is not covered by that column's marker.
        for (int i = 0; i < 3; ++i)
        {
            const auto& marker = spreads[(size_t) i];

            if (marker.drawnTag.isEmpty() || marker.drawnPresence < 0.004f)
                continue;

            drawTag (g, marker.drawnTag, spreadTagArea (i, marker.drawnOutput, marker.drawnTag), marker.drawnPresence);
        }
    }
}
