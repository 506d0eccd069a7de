#include "Fonts.h"

#include "Palette.h"

#include <VornelBinaryData.h>

namespace corvane
{
    JUCE_IMPLEMENT_SINGLETON (FontCache)

    namespace
    {
        using Face = FontCache::Face;

        // JUCE 7 applies no OpenType features, so a "tnum" request would do nothing. The embedded Geist and
        // Inter files have their digit code points mapped to the tabular glyphs, and Roboto Condensed's
        // default digits are tabular already: every face here draws tabular figures as it stands.
        struct FontFile
        {
            const char* data;
            int size;
        };

        FontFile fileFor (Face face)
        {
            switch (face)
            {
                case Face::geistRegular:          return { VornelBinary::GeistRegular_ttf, VornelBinary::GeistRegular_ttfSize };
                case Face::geistMedium:           return { VornelBinary::GeistMedium_ttf, VornelBinary::GeistMedium_ttfSize };
                case Face::geistSemiBold:         return { VornelBinary::GeistSemiBold_ttf, VornelBinary::GeistSemiBold_ttfSize };
                case Face::geistBold:             return { VornelBinary::GeistBold_ttf, VornelBinary::GeistBold_ttfSize };
                case Face::geistExtraBold:        return { VornelBinary::GeistExtraBold_ttf, VornelBinary::GeistExtraBold_ttfSize };
                case Face::interRegular:          return { VornelBinary::InterRegular_ttf, VornelBinary::InterRegular_ttfSize };
                case Face::interMedium:           return { VornelBinary::InterMedium_ttf, VornelBinary::InterMedium_ttfSize };
                case Face::interSemiBold:         return { VornelBinary::InterSemiBold_ttf, VornelBinary::InterSemiBold_ttfSize };
                case Face::interBold:             return { VornelBinary::InterBold_ttf, VornelBinary::InterBold_ttfSize };
                case Face::robotoCondensedMedium: return { VornelBinary::RobotoCondensedMedium_ttf, VornelBinary::RobotoCondensedMedium_ttfSize };
                case Face::robotoCondensedBold:   return { VornelBinary::RobotoCondensedBold_ttf, VornelBinary::RobotoCondensedBold_ttfSize };
                case Face::sedgwickAve:           return { VornelBinary::SedgwickAveRegularlatin_ttf, VornelBinary::SedgwickAveRegularlatin_ttfSize };
                case Face::sedgwickAveDisplay:    return { VornelBinary::SedgwickAveDisplayRegularlatin_ttf, VornelBinary::SedgwickAveDisplayRegularlatin_ttfSize };
                case Face::count:                 break;
            }

            jassertfalse;
            return { VornelBinary::GeistRegular_ttf, VornelBinary::GeistRegular_ttfSize };
        }

        // Small heights are raised so labels and values stay legible.
        float legibleHeight (float h)
        {
            return h < 13.0f ? juce::jmax (h + 1.0f, 11.0f) : h;
        }
    }

    FontCache& FontCache::get()
    {
        return *getInstance();
    }

    FontCache::~FontCache()
    {
        clearSingletonInstance();
    }

    juce::Typeface::Ptr FontCache::typeface (Face face)
    {
        auto& slot = faces[(size_t) face];

        if (slot == nullptr)
        {
            const auto file = fileFor (face);
            slot = juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);
        }

        return slot;
    }

    juce::Typeface::Ptr FontCache::geist (int weightIndex)
    {
        return typeface ((Face) ((int) Face::geistRegular + juce::jlimit (0, 4, weightIndex)));
    }

    juce::Typeface::Ptr FontCache::inter (int weightIndex)
    {
        return typeface ((Face) ((int) Face::interRegular + juce::jlimit (0, 3, weightIndex)));
    }

    juce::Font embeddedFont (Face face, float height)
    {
        return juce::Font (FontCache::get().typeface (face)).withHeight (height);
    }

    juce::Font geistFont (int weightIndex, float height)
    {
        return juce::Font (FontCache::get().geist (weightIndex)).withHeight (height);
    }

    juce::Font interfaceFont (float h, int weightIndex)
    {
        if (isMaterial())
            return juce::Font (FontCache::get().inter (weightIndex)).withHeight (juce::jmax (h, 12.5f));

        return geistFont (weightIndex, h * 1.12f);
    }

    juce::Font labelFont (float h)
    {
        h = legibleHeight (h);

        if (isMaterial())
            return condensedFont (h, weight::semiBold, false);

        return geistFont (weight::medium, h * 1.12f).withExtraKerningFactor (0.01f);
    }

    juce::Font valueFont (float h, int weightIndex)
    {
        h = legibleHeight (h);

        if (isMaterial())
            return condensedFont (h, weightIndex, true);

        return geistFont (weightIndex, h * 1.08f);
    }

    juce::Font displayFont (float h, int cssWeight)
    {
        const auto index = cssWeight < 450 ? 0 : cssWeight < 550 ? 1 : cssWeight < 650 ? 2 : cssWeight < 750 ? 3 : 4;

        if (isMaterial())
            return condensedFont (h, index, false);

        return geistFont (index, h * 1.12f).withExtraKerningFactor (index <= 2 ? -0.005f : -0.025f);
    }

    juce::Font condensedFont (float h, int weightIndex, bool tabularFigures)
    {
        juce::ignoreUnused (tabularFigures); // Roboto Condensed's digits are tabular by default.
        return embeddedFont (weightIndex > 3 ? Face::robotoCondensedBold : Face::robotoCondensedMedium, h * 1.355f);
    }

    juce::Font scriptFont (float h, bool display)
    {
        return embeddedFont (display ? Face::sedgwickAveDisplay : Face::sedgwickAve, h);
    }
}
