#include "HeaderBar.h"

#include "corvane/look/Drawing.h"
#include "corvane/look/Family.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/Logo.h"

namespace corvane
{
    namespace
    {
        constexpr auto familyWord = "Vornel";

        int brandWidthFor (Skin skin)
        {
            switch (skin)
            {
                case Skin::material:   return 300;
                case Skin::studio:     return 200;
                case Skin::instrument: return 330;
            }
            return 300;
        }
    }

    HeaderBar::HeaderBar (CorvaneProcessor& p, const juce::String& name)
        : processor (p), productName (name)
    {
        setOpaque (true);
    }

    HeaderBar::~HeaderBar() = default;

    void HeaderBar::resized()
    {
        const auto h = getHeight();
        const auto itemHeight = h < 18 ? 0 : h - 16 - 2;
        brandArea = { 12, 8, juce::jmax (0, juce::jmin (getWidth() - 24, brandWidthFor (palette().skin))), itemHeight };
    }

    void HeaderBar::paint (juce::Graphics& g)
    {
        const auto& p = palette();
        g.fillAll (juce::Colour (0xff050506));
        g.setColour (p.line0);
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
        paintBrand (g);
    }

    void HeaderBar::paintBrand (juce::Graphics& g)
    {
        const auto& p = palette();

        if (! logoLoaded)
        {
            logo = makerLogo();
            logoLoaded = true;
        }

        auto area = brandArea.toFloat();
        const auto centreY = area.getCentreY();

        const auto logoSlot = area.removeFromLeft (juce::jmin (area.getWidth(), 46.0f));
        if (logo.isValid() && logo.getHeight() > 0)
        {
            const auto lh = juce::jmin (42.0f, area.getHeight() - 8.0f);
            const auto lw = (float) logo.getWidth() * lh / (float) logo.getHeight();
            const juce::Rectangle<float> target (logoSlot.getCentreX() - lw * 0.5f, centreY - lh * 0.5f, lw, lh);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setOpacity (1.0f);
            g.drawImage (logo, target);
        }

        area.removeFromLeft (juce::jmin (area.getWidth(), 8.0f));

        // The family word: script glyphs turned slightly uphill and filled with chrome.
        const auto script = scriptFont (31.0f, true);
        const auto wordSlot = area.removeFromLeft (juce::jmin (area.getWidth(), (float) textWidth (script, familyWord) + 8.0f));
        if (wordSlot.getWidth() > 0)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (script, familyWord, wordSlot.getX(), centreY + 0.36f * script.getAscent());
            juce::Path word;
            glyphs.createPath (word);
            word.applyTransform (juce::AffineTransform::rotation (-0.0523599f, wordSlot.getCentreX(), centreY));
            chromeFill (g, word.getBounds(), 1.0f);
            g.fillPath (word);
        }

        area.removeFromLeft (juce::jmin (area.getWidth(), 10.0f));

        if (area.getWidth() > 0)
        {
            auto top = area.withHeight (area.getHeight() * 0.52f);
            auto bottom = area.withTrimmedTop (top.getHeight());
            g.setColour (p.text1);
            g.setFont (interfaceFont (14.0f, weight::bold));
            drawFittedLine (g, categoryFor (productName), top, juce::Justification::bottomLeft);
            g.setColour (p.text3);
            g.setFont (interfaceFont (11.0f, weight::semiBold));
            drawFittedLine (g, makerName(), bottom, juce::Justification::topLeft);
        }
    }
}
