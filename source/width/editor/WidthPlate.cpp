/*
 * Lays out seven parameter knobs in equal columns on a drawn plate and engraves dividers between
 * their groups. Everything is measured from the inner face, which is the component's bounds less
 * the shadow margin: knob positions, dividers and the area that takes clicks. The order of
 * getKnobs() sets the columns, and the dividers rely on that order.
 */
#include "WidthPlate.h"

#include "width/WidthProcessor.h"

#include "corvane/look/HelpHint.h"

namespace width
{
    namespace
    {
        constexpr int margin = mirel::PlateRenderer::shadowMargin;

        // The id must exist in the processor's parameter tree; debug builds assert it before the
        // reference is taken.
        juce::RangedAudioParameter& parameterOf (WidthProcessor& processor, const juce::String& id)
        {
            auto* parameter = processor.getParameterTree().getParameter (id);
            jassert (parameter != nullptr);
            return *parameter;
        }

        juce::String crossoverId (int band)
        {
            // Bands count from 1 here: crossoverId (1) gives "xover1", the split above the low
            // band.
            return "xover" + juce::String (band);
        }
    }

    WidthPlate::WidthPlate (WidthProcessor& p)
        : lowWidth (parameterOf (p, "lowWidth"), &p.getUndoManager(), "Low Width"),
          midWidth (parameterOf (p, "midWidth"), &p.getUndoManager(), "Mid Width"),
          highWidth (parameterOf (p, "highWidth"), &p.getUndoManager(), "High Width"),
          stereoize (parameterOf (p, "stereoize"), &p.getUndoManager(), "Stereoize"),
          lowXover (parameterOf (p, crossoverId (1)), &p.getUndoManager(), "Low Xover"),
          highXover (parameterOf (p, crossoverId (2)), &p.getUndoManager(), "High Xover"),
          balance (parameterOf (p, "balance"), &p.getUndoManager(), "Balance", corvane::Knob::Style::bipolar)
    {
        // The array's size is numKnobs, so adding a knob means extending this table, getKnobs()
        // and the constant together.
        const std::array<std::pair<corvane::Knob*, const char*>, numKnobs> hints {{
            { &lowWidth, "Low Width: low-band width. 0% = mono bass (tighter, club-safe). Drag its band on the screen too" },
            { &midWidth, "Mid Width: mid-band width. 0% = mono, 200% = extra wide. Drag its band on the screen too" },
            { &highWidth, "High Width: high-band width. 0% = mono, 200% = extra wide. Drag its band on the screen too" },
            { &stereoize, "Stereoize: adds width to mono or narrow sources above the low crossover; the mono sum stays the same" },
            { &lowXover, "Low Xover: split between low and mid bands. Drag its line on the screen too" },
            { &highXover, "High Xover: split between mid and high bands. Drag its line on the screen too" },
            { &balance, "Balance: shifts the image left or right" },
        }};

        for (auto& [knob, hint] : hints)
        {
            corvane::setHelpHint (*knob, hint);
            addAndMakeVisible (*knob);
        }

        corvane::makeAccessibleGroup (*this, "Controls");
        // The plate engraves "Xover"; a screen reader would spell it out.
        lowXover.setTitle ("Low Crossover");
        highXover.setTitle ("High Crossover");
    }

    // Left to right as laid out. Moving an entry also moves its column, and the dividers in
    // paint() are fixed at columns 4 and 6.
    std::array<corvane::Knob*, WidthPlate::numKnobs> WidthPlate::getKnobs() noexcept
    {
        return { &lowWidth, &midWidth, &highWidth, &stereoize, &lowXover, &highXover, &balance };
    }

    juce::Rectangle<int> WidthPlate::innerBounds() const
    {
        const auto inner = getLocalBounds().reduced (margin);
        // A plate too small to hold its margins has no face at all: it takes no clicks and paints
        // nothing.
        return inner.getWidth() < 1 || inner.getHeight() < 1 ? juce::Rectangle<int>() : inner;
    }

    bool WidthPlate::hitTest (int x, int y)
    {
        // Clicks on the shadow margin belong to the screen below.
        return innerBounds().contains (x, y);
    }

    float WidthPlate::columnWidth() const
    {
        // Keeps 6 free at each side of the face: an inner width of 712 leaves 700, or 100 for each
        // of the seven columns. An empty face gives a negative width, which resized() clamps.
        return ((float) innerBounds().getWidth() - 12.0f) / (float) numKnobs;
    }

    void WidthPlate::resized()
    {
        const auto inner = innerBounds();
        const auto col = columnWidth();
        auto knobs = getKnobs();

        for (size_t i = 0; i < knobs.size(); ++i)
        {
            // Each position is computed from the index and rounded on its own, so rounding errors
            // don't add up across the row. With columns of 100, knob 4 starts 406 from the face's
            // left edge.
            const auto x = (float) inner.getX() + 6.0f + (float) i * col;
            knobs[i]->setBounds (juce::roundToInt (x), inner.getY() + 18, juce::jmax (0, juce::roundToInt (col)), 118);
        }
    }

    void WidthPlate::paint (juce::Graphics& g)
    {
        const auto inner = innerBounds();
        if (inner.isEmpty())
            return;

        // Drawn before the clip test below, because the shadow lies outside the face and may need
        // repainting when the face does not. Without a getFinish callback the purple finish is
        // used.
        plate.draw (g, *this, inner, getFinish ? getFinish() : mirel::Finish::purple, 9);

        // When only the margin is being repainted, the dividers can be skipped.
        if (! g.clipRegionIntersects (inner))
            return;

        // Engraved dividers: the widths with Stereoize, the crossovers, and balance read as three groups.
        const auto col = columnWidth();
        const auto top = (float) inner.getY() + 22.0f, bottom = (float) inner.getY() + 128.0f;

        // A divider stands at the left edge of its column: 4 is the low crossover and 6 is
        // balance, counting from 0.
        for (const auto column : { 4, 6 })
        {
            const auto x = (float) inner.getX() + 6.0f + (float) column * col;
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
            // A faint light line directly right of the dark one makes the pair look like a cut
            // groove.
            g.setColour (juce::Colour::fromRGB (235, 235, 242).withAlpha (0.12f));
            g.fillRect (juce::Rectangle<float> (x + 1.0f, top, 1.0f, bottom - top));
        }
    }
}
