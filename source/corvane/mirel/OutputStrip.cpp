/*
 * Runs and paints a two-channel peak meter with a numeric readout, clip lamps and a column of
 * knobs. frameStep() takes new peaks from the meter source, updates the channel states and the
 * overall maximum, then compares shown() with the last snapshot to decide whether to repaint.
 * resized() sets the readout and meter rectangles, and meterY() maps decibels into the latter for
 * both the snapshot and the painting. The painting reads this state without changing it, apart
 * from the cached plate. resetPeaks() clears the latched values, from a click or from the
 * accessible peak reading.
 */
#include "OutputStrip.h"

#include "Material.h"

#include "corvane/look/HelpHint.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Fonts.h"

#include <cmath>

namespace mirel
{
    namespace
    {
        const juce::Colour red { 0xffff3b30 };
        const juce::Colour scaleInk { 0xfff2f2f5 };
        const juce::Colour readoutInk { 0xfff4f4f7 };
        const juce::Colour ink = juce::Colour::fromRGB (16, 14, 24);

        // Fixed positions from the strip's left edge. The bars span 30.4 to 44.8 and 50.4 to 64.8,
        // and each lamp's x is its bar's centre (30.4 + 7.2 = 37.6), so a change to one array
        // needs the matching change to the other.
        constexpr float barWidth = 14.4f;
        constexpr std::array<float, 2> barX { 30.4f, 50.4f };
        constexpr std::array<float, 2> lampX { 37.6f, 57.6f };
        constexpr float lampY = 68.8f, lampRadius = 2.6f;
        // Slightly below 0 dB, so a full-scale peak still counts as a clip after rounding in the
        // logarithm. A peak of 0.9999 is about -0.0009 dB and counts too.
        constexpr float clipDb = -0.001f;
        // Bottom of the drawn scale. Levels at or below it get no bar, while the stored level can
        // go on falling to floorDb.
        constexpr float barFloorDb = -60.0f;

        const char* helpText = "Output: peak meter. Click it to reset the peak and the clip lamps";


        // A peak in dB, bounded so that silence, overloads and non-finite samples all stay drawable.
        float peakDb (float peak)
        {
            // The logarithm of zero is minus infinity and a NaN would spread into the stored
            // levels, so both leave here as the floor.
            if (std::isnan (peak) || peak <= 0.0f)
                return OutputStrip::floorDb;

            // The peak is capped before the logarithm, so an infinite sample becomes 1000 and
            // reads as 20 * 3 = 60 dB.
            return juce::jlimit (OutputStrip::floorDb, 60.0f, 20.0f * std::log10 (juce::jmin (peak, 1.0e3f)));
        }

        // Rounds to the nearest device pixel edge so that horizontal edges stay crisp: 10.3 at
        // scale 2 becomes 21 / 2 = 10.5.
        float snap (float y, float pixelScale)
        {
            return std::round (y * pixelScale) / pixelScale;
        }

        juce::String withMinusSigns (juce::String text)
        {
            // The bytes are the UTF-8 form of the typographic minus sign. They need the explicit
            // UTF-8 wrapper because a plain char string is taken as ASCII by juce::String.
            return text.replace ("-", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")));
        }
    }

    // The knobs are kept as plain pointers and not owned. A null entry is allowed: it is not added
    // as a child, but it still takes a place in the layout.
    OutputStrip::OutputStrip (corvane::LevelMeterSource& meterSource, std::vector<juce::Component*> stripKnobs,
                              const juce::String& title)
        : source (meterSource),
          knobs (std::move (stripKnobs)),
          label (title),
          frames (this, [this] (double seconds) { frameStep (seconds); }),
          peakReading ("Output peak", juce::AccessibilityRole::button, [this] { return peakValue(); }, { -60.0, 24.0 }),
          leftLevel ("Left level", juce::AccessibilityRole::progressBar, [this] { return levelValue (0); }, { -60.0, 24.0 }),
          rightLevel ("Right level", juce::AccessibilityRole::progressBar, [this] { return levelValue (1); }, { -60.0, 24.0 })
    {
        corvane::makeAccessibleGroup (*this, "Output meter");

        // The readings come first in the keyboard's order, then the knobs under them.
        int order = 1;
        for (auto* reading : { &peakReading, &leftLevel, &rightLevel })
        {
            // JUCE sorts children without an explicit order after those with one, so numbering the
            // readings 1 to 3 puts them ahead of knobs that have no number of their own.
            reading->setExplicitFocusOrder (order++);
            addAndMakeVisible (*reading);
        }

        peakReading.onPress = [this] { resetPeaks(); };
        corvane::setHelpHint (peakReading, "Output peak: the highest level since the last reset; press to reset");
        leftLevel.setDescription (helpText);
        rightLevel.setDescription (helpText);

        for (auto* knob : knobs)
            if (knob != nullptr)
                addAndMakeVisible (*knob);

        corvane::setHelpHint (*this, helpText);
        setHelpText (helpText);
        // Starts from the silent state, so a first frame without signal finds nothing changed.
        lastShown = shown();
    }

    float OutputStrip::meterY (float db) const noexcept
    {
        // Two straight pieces that meet at -24 dB, where both give 0.62. The upper 24 dB take 62%
        // of the height and the next 36 dB take 38%: -12 dB gives 0.31, and -42 dB gives 0.62 +
        // 0.19 = 0.81.
        const auto a = db > -24.0f ? -db / 24.0f * 0.62f : 0.62f + (-db - 24.0f) / 36.0f * 0.38f;
        // Keeps 4.8 units free at each end, and the clamp pins levels above 0 dB to the top. With
        // a window lower than 9.6 the span turns negative, which is why paintBar() guards its
        // heights and its division.
        return meterArea.getY() + 4.8f + (meterArea.getHeight() - 9.6f) * juce::jlimit (0.0f, 1.0f, a);
    }

    juce::Rectangle<int> OutputStrip::meterColumn() const
    {
        // The lamps lie between the two rectangles, glow included, so the union covers them
        // without a term of their own.
        const auto column = readoutArea.getUnion (meterArea).expanded (4.0f, 0.0f);
        return juce::Rectangle<float>::leftTopRightBottom (column.getX(), 0.0f, column.getRight(), column.getBottom() + 4.0f)
            .getSmallestIntegerContainer();
    }

    corvane::ReadingValue OutputStrip::peakValue() const
    {
        // The same -100 dB limit as in readoutText(), so the spoken and the drawn readout agree on
        // when there is no signal.
        if (maxPeak <= -100.0f)
            return { "no signal", std::nullopt };

        const auto clipped = channels[0].clip || channels[1].clip;
        // The number is parsed back from the rounded text so that both halves agree: -3.14 gives
        // "-3.1 dB" and -3.1.
        return { juce::String (maxPeak, 1) + " dB" + (clipped ? ", clipped" : ""), juce::String (maxPeak, 1).getDoubleValue() };
    }

    corvane::ReadingValue OutputStrip::levelValue (int channel) const
    {
        // Whole decibels: a screen reader gains nothing from tenths that change at every frame.
        const auto& c = getChannel (channel);

        if (c.level <= barFloorDb)
            return { "silent", std::nullopt };

        const auto db = juce::roundToInt (c.level);
        return { juce::String (db) + " dB" + (c.clip ? ", clipped" : ""), (double) db };
    }

    juce::String OutputStrip::readoutText() const
    {
        return maxPeak > -100.0f ? withMinusSigns (juce::String (maxPeak, 1)) : juce::String ("-");
    }

    OutputStrip::Shown OutputStrip::shown() const
    {
        // Quarter units: what a 4x display can tell apart.
        const auto row = [this] (float db) { return db > barFloorDb ? juce::roundToInt (meterY (db) * 4.0f) : -1; };

        // A row of -1 stands for "not drawn". Visible rows are positive, so a bar or line that
        // appears or vanishes always changes the snapshot.
        Shown s;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            s.bar[ch] = row (channels[ch].level);
            // The low bit carries the line's colour, because a hold can turn red without moving.
            // With the window's top at 83.2, holds of -0.002 and 0 dB both land on row 352 but
            // give 704 and 705.
            s.hold[ch] = row (channels[ch].hold) * 2 + (channels[ch].hold >= clipDb ? 1 : 0);
            s.clip[ch] = channels[ch].clip;
        }
        // The mark is never drawn. It makes the snapshot differ when the readout turns red while
        // its rounded text stays the same.
        s.readout = readoutText() + (maxPeak >= clipDb ? "!" : "");
        return s;
    }

    void OutputStrip::frameStep (double seconds)
    {
        // Hold times are measured on the sum of these steps, not on the time passed in.
        const auto dt = frameClock.advance (seconds);
        clock += dt;

        std::array<corvane::LevelMeterSource::Reading, 2> readings;
        readings[0] = source.drain (0);
        // A source with one channel drives both bars from the same reading, so the right side does
        // not stay dark.
        readings[1] = source.getNumChannels() >= 2 ? source.drain (1) : readings[0];

        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto& c = channels[ch];
            const auto hasData = readings[ch].sampleCount >= 1;
            const auto d = peakDb (readings[ch].peak);

            // The level rises at once and falls by 15 dB per second: at 60 frames a second -10 dB
            // becomes -10.25 dB. A frame without new samples just continues the fall.
            c.level = juce::jmax (floorDb, juce::jmax (c.level - 15.0f * (float) dt, hasData ? d : floorDb));

            // A peak that reaches the hold restarts its time. Otherwise the line stays for 1.5
            // seconds and then drops to the bar's current level, which by now includes this
            // frame's peak.
            if (d >= c.hold || clock - c.holdTime > 1.5)
            {
                c.hold = c.level;
                c.holdTime = clock;
            }

            if (hasData)
            {
                // The lamp latches: quieter frames leave it lit until resetPeaks().
                c.clip = c.clip || d >= clipDb;
                maxPeak = juce::jmax (maxPeak, d);
            }
        }

        if (const auto now = shown(); now != lastShown)
        {
            lastShown = now;
            ++frameRepaints;
            repaint (meterColumn());
        }
    }

    void OutputStrip::resetPeaks()
    {
        for (auto& c : channels)
        {
            // The hold falls to the bar rather than to the floor, so the line stays on a level
            // that is still sounding.
            c.hold = c.level;
            c.clip = false;
            c.holdTime = clock;
        }

        maxPeak = floorDb;
        // Takes the new state as already shown, since the repaint below covers it; the next frame
        // then asks again only for a real change.
        lastShown = shown();
        repaint();
    }

    void OutputStrip::mouseDown (const juce::MouseEvent& e)
    {
        // Events forwarded from a child carry that child as eventComponent, so using a knob cannot
        // clear the peaks.
        if (e.eventComponent == this)
            resetPeaks();
    }

    void OutputStrip::resized()
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const auto k = (int) knobs.size();
        // In design units of 0.8 pixel: 171 for one knob and 127 for each further one. Two knobs
        // need 298, or 238.4 pixels, which leaves a strip 500 high with a meter of 178.4.
        const auto knobSpace = k == 0 ? 40.0f : (float) (k - 1) * 127.0f + 171.0f;

        readoutArea = { w / 2.0f - 26.4f, 32.8f, 52.8f, 20.8f };
        meterArea = { 25.6f, 83.2f, 44.0f, juce::jmax (0.0f, h - 83.2f - 0.8f * knobSpace) };

        peakReading.setBounds (readoutArea.expanded (4.0f).getSmallestIntegerContainer());
        // Each half of the window holds one bar, so each level reading covers its own channel.
        const auto [left, right] = std::pair (meterArea.withWidth (meterArea.getWidth() / 2.0f),
                                              meterArea.withTrimmedLeft (meterArea.getWidth() / 2.0f));
        leftLevel.setBounds (left.getSmallestIntegerContainer());
        rightLevel.setBounds (right.getSmallestIntegerContainer());

        // Stacks from the bottom up, so the last knob sits lowest. The step of 101.6 is the 127
        // units reserved above, and it is taken for null entries too, which leaves a gap.
        auto y = h - 14.4f;
        for (auto it = knobs.rbegin(); it != knobs.rend(); ++it)
        {
            if (*it != nullptr)
                (*it)->setBounds (juce::roundToInt (w / 2.0f - 30.0f), juce::roundToInt (y - 85.6f), 60, 86);
            y -= 101.6f;
        }

        // The snapshot's rows depend on meterArea, so they are taken anew here; otherwise the next
        // frame would count the resize as a change of level.
        lastShown = shown();
    }

    // Built from the back: shadow, bezel, optional glow, then the lens over them. All radii but
    // the small offsets scale with r.
    void drawLamp (juce::Graphics& g, juce::Point<float> c, float r, bool lit)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (juce::Rectangle<float> (2.8f * r, 2.8f * r).withCentre (c.translated (0.0f, 1.0f)));
        g.setColour (juce::Colour (0xffb9b9be));
        g.fillEllipse (juce::Rectangle<float> (2.6f * r, 2.6f * r).withCentre (c));

        if (lit)
        {
            // The gradient ends at 3.5 r, which is also the circle's radius, so the glow fades to
            // nothing at its edge.
            g.setGradientFill ({ red.withAlpha (0.5f), c, red.withAlpha (0.0f), c.translated (3.5f * r, 0.0f), true });
            g.fillEllipse (juce::Rectangle<float> (7.0f * r, 7.0f * r).withCentre (c));
        }

        juce::ColourGradient lens (lit ? red.brighter (0.6f) : juce::Colour (0xff58585e), c.translated (-1.0f, -1.0f),
                                   lit ? red.darker (0.4f) : juce::Colour (0xff141416), c.translated (r, r), true);
        lens.addColour (0.4, lit ? red : juce::Colour (0xff2c2c30));
        g.setGradientFill (lens);
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c));
    }

    void OutputStrip::paintScale (juce::Graphics& g)
    {
        // Back to design units to choose how many marks fit. A window of 178.4 pixels gives 223
        // and the shortest list, so labels do not crowd each other.
        const auto H = meterArea.getHeight() / 0.8f;
        const std::vector<int> marks = H > 300.0f ? std::vector<int> { 0, 3, 6, 9, 12, 18, 24, 36, 48, 60 }
                                     : H > 260.0f ? std::vector<int> { 0, 3, 6, 12, 18, 24, 36, 60 }
                                                  : std::vector<int> { 0, 6, 12, 24, 60 };

        g.setFont (corvane::condensedFont (11.0f, corvane::weight::bold, true));
        const auto labelWidth = juce::jmax (0.0f, meterArea.getX() - 5.0f);

        for (const auto v : marks)
        {
            const auto y = meterY ((float) -v);
            const auto text = juce::String (v);
            // A dark copy 0.6 lower goes first, and the light text over it then looks engraved.
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            corvane::drawFittedLine (g, text, { 0.0f, y - 5.4f, labelWidth, 11.0f }, juce::Justification::centredRight);
            g.setColour (scaleInk.withAlpha (v == 0 ? 0.9f : 0.6f));
            corvane::drawFittedLine (g, text, { 0.0f, y - 6.0f, labelWidth, 11.0f }, juce::Justification::centredRight);
            g.setColour (scaleInk.withAlpha (0.35f));
            g.fillRect (juce::Rectangle<float> (meterArea.getX() - 3.5f, y - 0.4f, 2.5f, 0.8f));
        }
    }

    void OutputStrip::paintBar (juce::Graphics& g, const Channel& c, float x, float pixelScale)
    {
        const auto bottom = snap (meterY (barFloorDb), pixelScale);

        // The gradient is tied to the scale, not to the bar's own height, so a given decibel value
        // keeps its colour while the bar moves.
        const auto levelGradient = [this, x] (float alpha)
        {
            juce::ColourGradient gradient (juce::Colour (0xff6e6a80).withMultipliedAlpha (alpha), x, meterY (-60.0f),
                                           juce::Colour (0xfff6f4fa).withMultipliedAlpha (alpha), x, meterY (0.0f), false);
            const auto span = meterY (-60.0f) - meterY (0.0f);
            if (span > 0.0f)
            {
                // Stops count from the bottom: -24 dB falls at 0.38 and -9 dB at about 0.77.
                gradient.addColour ((meterY (-60.0f) - meterY (-24.0f)) / span, juce::Colour (0xffa6a2b6).withMultipliedAlpha (alpha));
                gradient.addColour ((meterY (-60.0f) - meterY (-9.0f)) / span, juce::Colour (0xffd6d3e0).withMultipliedAlpha (alpha));
            }
            return gradient;
        };

        const auto sheen = [x] (float alphaScale)
        {
            juce::ColourGradient gradient (ink.withAlpha (0.34f * alphaScale), x, 0.0f,
                                           ink.withAlpha (0.42f * alphaScale), x + barWidth, 0.0f, false);
            gradient.addColour (0.16, ink.withAlpha (0.08f * alphaScale));
            gradient.addColour (0.36, juce::Colours::white.withAlpha (0.16f * alphaScale));
            gradient.addColour (0.58, ink.withAlpha (0.0f));
            gradient.addColour (0.84, ink.withAlpha (0.18f * alphaScale));
            return gradient;
        };

        // The empty track.
        const auto trackTop = snap (meterY (0.0f), pixelScale);
        const juce::Rectangle<float> track (x, trackTop, barWidth, juce::jmax (0.0f, bottom - trackTop));
        g.setGradientFill (levelGradient (0.07f));
        g.fillRect (track);
        g.setGradientFill (sheen (0.5f));
        g.fillRect (track);

        if (c.level > barFloorDb)
        {
            const auto top = snap (meterY (c.level), pixelScale);
            const juce::Rectangle<float> bar (x, top, barWidth, juce::jmax (0.0f, bottom - top));
            g.setGradientFill (levelGradient (1.0f));
            g.fillRect (bar);
            g.setGradientFill (sheen (1.0f));
            g.fillRect (bar);
            g.setColour (juce::Colours::white.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (x, top, barWidth, 1.0f / pixelScale));
        }

        // Tested apart from the bar, because the level can fall off the scale while its hold is
        // still visible.
        if (c.hold > barFloorDb)
        {
            g.setColour (c.hold >= clipDb ? red : juce::Colours::white.withAlpha (0.95f));
            g.fillRect (juce::Rectangle<float> (x, snap (meterY (c.hold), pixelScale) - 0.75f, barWidth, 1.5f));
        }
    }

    void OutputStrip::paint (juce::Graphics& g)
    {
        const auto finish = getFinish ? getFinish() : Finish::purple;
        const auto w = (float) getWidth();
        // The lower bound keeps the divisions by pixelScale, in snap() and for the one-pixel
        // highlight, away from zero.
        const auto pixelScale = juce::jmax (0.5f, g.getInternalContext().getPhysicalPixelScaleFactor());

        if (getWidth() > 0 && getHeight() > 0)
            plate.draw (g, *this, getLocalBounds(), finish, 37);

        g.setGradientFill ({ juce::Colours::black.withAlpha (0.45f), w / 2.0f, 24.0f,
                             juce::Colours::black.withAlpha (0.0f), w / 2.0f + 32.0f, 24.0f, true });
        g.fillRect (juce::Rectangle<float> (w / 2.0f - 32.0f, 14.4f, 64.0f, 17.6f));

        drawEngravedLabel (g, label, w / 2.0f, 27.2f, { 11.5f, 0.92f, 65.6f });
        drawGlass (g, readoutArea, finish);

        for (const auto x : lampX)
            drawLamp (g, { x, lampY }, lampRadius, false);

        drawGlass (g, meterArea, finish);
        paintScale (g);

        for (size_t ch = 0; ch < 2; ++ch)
            drawEngravedLabel (g, ch == 0 ? "L" : "R", lampX[ch], meterArea.getBottom() + 14.4f, { 9.0f, 0.7f, 0.0f });

        drawGlassText (g, readoutArea, readoutText(), 13.5f, {}, juce::Justification::centred,
                       maxPeak >= clipDb ? red : readoutInk, 1.0f);

        // Drawn over the unlit lamps, so the glow also covers what was painted around them.
        for (size_t ch = 0; ch < 2; ++ch)
            if (channels[ch].clip)
                drawLamp (g, { lampX[ch], lampY }, lampRadius, true);

        for (size_t ch = 0; ch < 2; ++ch)
            paintBar (g, channels[ch], barX[ch], pixelScale);
    }
}
