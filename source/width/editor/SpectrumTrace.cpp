#include "SpectrumTrace.h"

#include "ScreenDrawing.h"
#include "corvane/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace width
{
    using namespace screen;

    namespace
    {
        // Like the bands' spread marks: a window that steadies a beat and follows a mix's sections.
        constexpr double windowSeconds = 0.3;
        constexpr int numBands = StereoSpectrum::numBands;

        constexpr int bandsPerStrip = 10;

        // Less than this much of a pixel is no change.
        constexpr float pixelStep = 0.25f;

        bool isWarning (const SpreadReading& r) noexcept { return r.audible && r.correlation < 0.0f; }
    }

    SpectrumTrace::SpectrumTrace (Axes a) : axes (std::move (a)) {}

    juce::Colour SpectrumTrace::warningInk()
    {
        return corvane::palette().caution;
    }

    int SpectrumTrace::bandAt (float hz) noexcept
    {
        const auto band = juce::roundToInt (33.0f + 6.0f * std::log2 (juce::jmax (1.0f, hz) / 1000.0f));
        return juce::jlimit (0, numBands - 1, band);
    }

    juce::String SpectrumTrace::frequencyText (float hz)
    {
        // Halves up, as the nominal band names go (62.5 Hz is "63 Hz").
        const auto rounded = [] (float v) { return (int) std::floor (v + 0.5f); };

        if (hz < 999.5f)
            return juce::String (rounded (hz)) + " Hz";

        if (hz < 9950.0f)
            return juce::String ((double) rounded (hz / 100.0f) / 10.0, 1) + " kHz";

        return juce::String (rounded (hz / 1000.0f)) + " kHz";
    }

    //== Frame step ===================================================================================

    juce::RectangleList<int> SpectrumTrace::frameStep (const AnalysisFrame* frames, int numFrames, double sampleRate, bool sounding,
                                                       bool live, double dt)
    {
        if (! shown)
            return {};

        if (sampleRate > 0.0 && sampleRate != spectrum.getSampleRate())
            spectrum.prepare (sampleRate, windowSeconds);

        const auto before = drawn;
        const auto tagBefore = drawnTag.isEmpty() ? juce::Rectangle<float>() : tagArea();
        auto moved = false;

        // Quiet frames are not analysed: the traces hold what the audio last showed while they fade.
        if (sounding && numFrames > 0 && spectrum.getSampleRate() > 0.0)
        {
            if (const auto done = spectrum.process (frames, numFrames); done > 0)
            {
                transforms += done;
                std::array<Drawn, numBands> next;

                for (int b = 0; b < numBands; ++b)
                {
                    next[(size_t) b] = { spectrum.input (b).reading(), spectrum.output (b).reading() };

                    const auto differs = [this] (const SpreadReading& a, const SpreadReading& c)
                    {
                        return a.audible != c.audible || isWarning (a) != isWarning (c)
                            || (a.audible && std::abs (axes.yForSpread (a.spread) - axes.yForSpread (c.spread)) > pixelStep);
                    };

                    moved = moved || differs (next[(size_t) b].input, drawn[(size_t) b].input)
                                  || differs (next[(size_t) b].output, drawn[(size_t) b].output);
                }

                // Only a change that moves a pixel is taken, so a steady signal costs no repaint.
                if (moved)
                    drawn = next;
            }
        }

        const auto audible = std::any_of (drawn.begin(), drawn.end(), [] (const Drawn& d) { return d.output.audible; });
        presence.target = live && audible ? 1.0f : 0.0f;
        presence.step (dt);

        juce::RectangleList<int> dirty;

        // A fade repaints the traces whole; a move only the stretches whose strokes moved.
        if (std::abs (presence.current - drawnPresence) > 0.004f || (presence.current == 0.0f && drawnPresence != 0.0f)
            || (presence.current > 0.0f && drawnPresence == 0.0f))
        {
            dirty.add (traceArea (before));
            drawnPresence = presence.current;
            dirty.add (traceArea (drawn));
        }
        else if (moved && drawnPresence > 0.0f)
        {
            // In a few strips, each as tall as its own stretch moved: a clip of many small rectangles costs
            // every drawing call more than the pixels it saves.
            for (int first = 0; first < numBands; first += bandsPerStrip)
            {
                juce::Rectangle<int> strip;

                for (int b = first; b < std::min (numBands, first + bandsPerStrip); ++b)
                    if (const auto was = bandArea (before, b), now = bandArea (drawn, b); was != now)
                        for (const auto& box : { was, now })
                            strip = strip.isEmpty() ? box : box.isEmpty() ? strip : strip.getUnion (box);

                dirty.add (strip);
            }

            dirty.consolidate();
        }

        const auto tag = tagText();

        if (tag != drawnTag || (moved && tag.isNotEmpty()))
        {
            drawnTag = tag;
            dirty.add (tagRepaintArea (tagBefore));
            dirty.add (drawnTag.isEmpty() ? juce::Rectangle<int>() : tagRepaintArea (tagArea()));
        }

        return dirty;
    }

    juce::RectangleList<int> SpectrumTrace::setShown (bool shouldShow)
    {
        if (shouldShow == shown)
            return {};

        shown = shouldShow;

        // Shown again, it starts from what the audio brings next, not from a stale reading.
        spectrum.reset();
        drawn = {};
        presence.jumpTo (0.0f);
        drawnPresence = 0.0f;
        drawnTag.clear();
        return { pixelsAround (axes.area) };
    }

    juce::RectangleList<int> SpectrumTrace::setPointer (std::optional<float> x)
    {
        auto band = -1;

        if (x.has_value() && *x >= axes.area.getX() && *x <= axes.area.getRight() && axes.area.getWidth() > 0.0f)
        {
            const auto hz = 20.0f * std::pow (1000.0f, (*x - axes.area.getX()) / axes.area.getWidth());
            band = bandAt (hz);
        }

        if (band == hoveredBand)
            return {};

        juce::RectangleList<int> dirty;
        dirty.add (drawnTag.isEmpty() ? juce::Rectangle<int>() : tagRepaintArea (tagArea()));

        // The dots on the traces at the band left and the band arrived at.
        if (drawnPresence > 0.0f)
            for (const auto b : { hoveredBand, band })
                if (b >= 0)
                    dirty.add (bandArea (drawn, b));

        hoveredBand = band;
        drawnTag = tagText();
        dirty.add (drawnTag.isEmpty() ? juce::Rectangle<int>() : tagRepaintArea (tagArea()));
        return dirty;
    }

    //== Geometry =====================================================================================

    juce::Rectangle<float> SpectrumTrace::point (int band, const SpreadReading& r) const
    {
        return juce::Rectangle<float> (axes.xForFrequency (StereoSpectrum::centreFrequency (band)), axes.yForSpread (r.spread), 0.0f, 0.0f);
    }

    juce::Rectangle<int> SpectrumTrace::bandArea (const std::array<Drawn, StereoSpectrum::numBands>& state, int band) const
    {
        // Band b's strokes run from halfway to each neighbour through its own point (or are a short dash), and
        // its hover dots sit on its points: the box of those, grown by the strokes' and dots' reach.
        std::optional<juce::Rectangle<float>> box; // a flat dash has no height, so emptiness cannot tell
        const auto halfStep = 0.5f * (axes.xForFrequency (StereoSpectrum::centreFrequency (1)) - axes.xForFrequency (StereoSpectrum::centreFrequency (0)));

        for (const auto output : { false, true })
        {
            const auto& r = output ? state[(size_t) band].output : state[(size_t) band].input;

            if (! r.audible)
                continue;

            auto stroke = point (band, r);

            for (const auto n : { band - 1, band + 1 })
            {
                const auto& neighbour = n < 0 || n >= numBands ? SpreadReading {} : output ? state[(size_t) n].output : state[(size_t) n].input;
                const auto p = point (band, r).getPosition();
                const auto end = neighbour.audible ? (point (n, neighbour).getPosition() + p) / 2.0f
                                                   : p + juce::Point<float> ((float) (n - band) * 0.6f * halfStep, 0.0f);
                stroke = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (stroke.getX(), end.x), juce::jmin (stroke.getY(), end.y),
                                                                     juce::jmax (stroke.getRight(), end.x), juce::jmax (stroke.getBottom(), end.y));
            }

            box = box.has_value() ? box->getUnion (stroke) : stroke;
        }

        // Never past the floor of the scale: the knob plate's top edge lies just under it, and a rectangle
        // that touched it would repaint the plate too.
        const auto floor = axes.yForSpread (0.0f) + 2.0f;
        return box.has_value() ? pixelsAround (box->expanded (4.0f).withBottom (juce::jmin (floor, box->getBottom() + 4.0f))) : juce::Rectangle<int>();
    }

    juce::Rectangle<int> SpectrumTrace::traceArea (const std::array<Drawn, StereoSpectrum::numBands>& state) const
    {
        juce::Rectangle<int> area;

        for (int b = 0; b < numBands; ++b)
            if (const auto box = bandArea (state, b); ! box.isEmpty())
                area = area.isEmpty() ? box : area.getUnion (box);

        return area;
    }

    juce::Rectangle<int> SpectrumTrace::tagRepaintArea (juce::Rectangle<float> tag)
    {
        return tag.isEmpty() ? juce::Rectangle<int>() : pixelsAround (tag.expanded (tagMargin.x + 1.0f, tagMargin.y + 1.0f));
    }

    juce::String SpectrumTrace::tagText() const
    {
        if (hoveredBand < 0 || drawnPresence <= 0.0f)
            return {};

        const auto& d = drawn[(size_t) hoveredBand];
        const auto frequency = frequencyText (StereoSpectrum::centreFrequency (hoveredBand));
        return frequency + "   " + (d.output.audible || d.input.audible ? spreadTag (d.input, d.output) : juce::String ("too quiet to read"));
    }

    juce::Rectangle<float> SpectrumTrace::tagArea() const
    {
        // Above the band's point on the output trace, below it where the top of the area is near (the band
        // labels and crossover circles live there), and inside the band area.
        const auto font = tagFont();
        const auto w = font.getStringWidthFloat (drawnTag), h = font.getHeight();
        const auto band = juce::jmax (0, hoveredBand);
        const auto& d = drawn[(size_t) band];
        const auto& r = d.output.audible ? d.output : d.input;
        const auto y = r.audible ? axes.yForSpread (r.spread) : axes.yForSpread (100.0f);
        const auto x = axes.xForFrequency (StereoSpectrum::centreFrequency (band));
        const auto left = juce::jlimit (axes.area.getX() + 4.0f, juce::jmax (axes.area.getX() + 4.0f, axes.area.getRight() - 4.0f - w), x - w / 2.0f);
        const auto above = y - 10.0f - h;
        return { left, above >= axes.area.getY() + 26.0f ? above : y + 9.0f, w, h };
    }

    //== Painting =====================================================================================

    void SpectrumTrace::paintTraces (juce::Graphics& g) const
    {
        if (drawnPresence < 0.004f)
            return;

        const auto a = drawnPresence;
        juce::Path input, output, warning;

        const auto at = [this] (int b, const SpreadReading& r) { return point (b, r).getPosition(); };

        // Each band owns the stretch from halfway to its neighbour on one side to halfway on the other, so the
        // warning colour starts and stops where the correlation does; an audible band alone is a short dash.
        // A run of bands of one colour is one polyline: one stroke per run rather than per band, and no caps
        // or rounded joints to build.
        const auto halfStep = 0.5f * (axes.xForFrequency (StereoSpectrum::centreFrequency (1)) - axes.xForFrequency (StereoSpectrum::centreFrequency (0)));

        const auto addTrace = [&] (bool isOutput, auto pathFor)
        {
            const auto reading = [&] (int b) -> const SpreadReading& { return isOutput ? drawn[(size_t) b].output : drawn[(size_t) b].input; };
            const auto has = [&] (int n) { return n >= 0 && n < numBands && reading (n).audible; };
            juce::Path* open = nullptr;

            for (int b = 0; b < numBands; ++b)
            {
                if (! has (b))
                    continue;

                auto& path = pathFor (reading (b));
                const auto p = at (b, reading (b));

                if (open != &path)
                {
                    path.startNewSubPath (has (b - 1) ? (at (b - 1, reading (b - 1)) + p) / 2.0f : p - juce::Point<float> (0.6f * halfStep, 0.0f));
                    open = &path;
                }

                path.lineTo (p);

                // The run ends where the next band is silent or of the other colour.
                if (! has (b + 1) || &pathFor (reading (b + 1)) != &path)
                {
                    path.lineTo (has (b + 1) ? (at (b + 1, reading (b + 1)) + p) / 2.0f : p + juce::Point<float> (0.6f * halfStep, 0.0f));
                    open = nullptr;
                }
            }
        };

        addTrace (false, [&] (const SpreadReading&) -> juce::Path& { return input; });
        addTrace (true, [&] (const SpreadReading& r) -> juce::Path& { return isWarning (r) ? warning : output; });

        const juce::PathStrokeType thin (1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
        const juce::PathStrokeType main (1.6f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);

        g.setColour (spreadInk.withAlpha (0.42f * a));
        g.strokePath (input, thin);
        g.setColour (spreadInk.withAlpha (0.85f * a));
        g.strokePath (output, main);
        g.setColour (warningInk().withAlpha (0.95f * a));
        g.strokePath (warning, main);

        if (hoveredBand >= 0)
        {
            const auto& d = drawn[(size_t) hoveredBand];

            if (d.input.audible)
            {
                g.setColour (spreadInk.withAlpha (0.6f * a));
                g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (at (hoveredBand, d.input)));
            }

            if (d.output.audible)
            {
                g.setColour ((isWarning (d.output) ? warningInk() : spreadInk).withAlpha (a));
                g.fillEllipse (juce::Rectangle<float> (5.5f, 5.5f).withCentre (at (hoveredBand, d.output)));
            }
        }
    }

    void SpectrumTrace::paintTag (juce::Graphics& g) const
    {
        if (drawnTag.isNotEmpty() && drawnPresence >= 0.004f)
            drawTag (g, drawnTag, tagArea(), drawnPresence);
    }

    //== Screen reader ================================================================================

    corvane::ReadingValue SpectrumTrace::summary() const
    {
        if (! shown)
            return { "hidden", std::nullopt };

        if (presence.target <= 0.0f)
            return { "no signal", std::nullopt };

        int widest = -1;
        juce::StringArray phase;
        int runs = 0;

        for (int b = 0; b < numBands; ++b)
        {
            const auto& r = drawn[(size_t) b].output;

            if (r.audible && (widest < 0 || r.spread > drawn[(size_t) widest].output.spread))
                widest = b;

            // Each run of out-of-phase bands, by its first and last centre.
            if (isWarning (r) && (b == 0 || ! isWarning (drawn[(size_t) b - 1].output)))
            {
                auto last = b;
                while (last + 1 < numBands && isWarning (drawn[(size_t) last + 1].output))
                    ++last;

                if (++runs <= 3)
                    phase.add (last == b ? "at " + frequencyText (StereoSpectrum::centreFrequency (b))
                                         : "from " + frequencyText (StereoSpectrum::centreFrequency (b)) + " to "
                                               + frequencyText (StereoSpectrum::centreFrequency (last)));
            }
        }

        if (widest < 0)
            return { "too quiet to read", std::nullopt };

        const auto& w = drawn[(size_t) widest];
        auto text = "output widest at " + frequencyText (StereoSpectrum::centreFrequency (widest)) + ", "
                  + juce::String (juce::roundToInt (w.output.spread)) + " %";

        if (w.input.audible)
            text << " (input " << juce::roundToInt (w.input.spread) << " %)";

        if (runs == 0)
            text << "; no part out of phase";
        else
            text << "; out of phase " << phase.joinIntoString (", ") << (runs > 3 ? ", and " + juce::String (runs - 3) + " more" : juce::String());

        return { text, (double) juce::roundToInt (w.output.spread) };
    }
}
