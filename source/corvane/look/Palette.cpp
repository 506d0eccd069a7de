/*
 * Holds one palette for the whole process and rewrites it in place when the skin changes. Each
 * skin is a column of 20 ARGB values that fill copies into the colour roles; setPalette then adds
 * the darkness flag, the accent and the skin itself. palette() hands out a reference to that one
 * object, so readers see new values at their next read, but nothing here repaints a component. The
 * accent helpers derive their colours from it on each call.
 */
#include "Palette.h"

#include <array>

namespace corvane
{
    namespace
    {
        // Role order: surface0..6, line0..3, text1..4, alert, caution, positive, window, highlight.
        using Column = std::array<juce::uint32, 20>;

        constexpr Column instrumentColumn {
            0xffc6c6bf, 0xffd4d4ce, 0xffe2e2dc, 0xffdcdcd6, 0xffecece7, 0xffecece7, 0xfff6f6f2,
            0x26141514, 0x55141514, 0x14141514, 0x33141514,
            0xff141514, 0xff4a4c49, 0xff585a55, 0xffa3a59f,
            0xffd93b2b, 0xffe0a106, 0xff2f9e5b, 0xffbfc1bd, 0xffdcdcd6
        };

        constexpr Column studioColumn {
            0xff07090d, 0xff0d1117, 0xff131821, 0xff11161e, 0xff1a212c, 0xff222a36, 0xff2b3442,
            0x14ffffff, 0x26ffffff, 0x0dffffff, 0x1affffff,
            0xffe9edf3, 0xff9aa4b3, 0xff808a9a, 0xff3c4452,
            0xffff4d5e, 0xffffb547, 0xff3ddc97, 0xff07090d, 0xffffffff
        };

        constexpr Column materialColumn {
            0xff050506, 0xff0a0a0c, 0xff101013, 0xff0d0d10, 0xff15151a, 0xff17171c, 0xff222229,
            0x18edeaf2, 0x2cedeaf2, 0x10edeaf2, 0x22edeaf2,
            0xffedeaf2, 0xffaaa7b5, 0xff8a8796, 0xff3a3942,
            0xffff6b7a, 0xffffc46b, 0xff8db8ff, 0xff000000, 0xfff2effa
        };

        // Copies by position, so c[11] becomes text1. The darkness flag, accent and skin are left
        // alone and are up to the caller.
        void fill (Palette& p, const Column& c)
        {
            juce::Colour* roles[] = { &p.surface0, &p.surface1, &p.surface2, &p.surface3, &p.surface4, &p.surface5,
                                      &p.surface6, &p.line0, &p.line1, &p.line2, &p.line3, &p.text1, &p.text2,
                                      &p.text3, &p.text4, &p.alert, &p.caution, &p.positive, &p.window, &p.highlight };
            // Catches a role or value added on one side only. It cannot notice two entries in the
            // wrong order, so this list, the columns and the role comment have to change together.
            static_assert (std::size (roles) == std::tuple_size_v<Column>);

            for (size_t i = 0; i < c.size(); ++i)
                *roles[i] = juce::Colour (c[i]);
        }
    }

    Palette startupPalette()
    {
        Palette p;
        fill (p, studioColumn);
        // These two greys differ from the studio column, so they have to follow fill. Calling
        // setPalette with the studio skin later replaces them with the column's own.
        p.text2 = juce::Colour (0xff8e98a8);
        p.text3 = juce::Colour (0xff566070);
        p.isDark = true;
        p.accent = { juce::Colour (0xffff9a3c), juce::Colour (0xffff3d6e), juce::Colour (0xffffbf1a), juce::Colour (0xffe4b09a) };
        p.skin = Skin::studio;
        return p;
    }

    namespace
    {
        Palette& current()
        {
            // Built on first use, so code that asks for the palette during static initialisation
            // still finds it filled.
            static Palette p = startupPalette();
            return p;
        }
    }

    juce::String skinMenuText (Skin skin)
    {
        switch (skin)
        {
            case Skin::instrument: return "Instrument (light)";
            case Skin::studio:     return "Studio (dark)";
            case Skin::material:   break;
        }
        return {};
    }

    juce::String skinSettingValue (Skin skin)
    {
        switch (skin)
        {
            // The stored word is "dark", not the enumerator's name. skinFromSettingValue compares
            // with the same word, so changing one side alone would make saved studio choices load
            // as instrument.
            case Skin::instrument: return "instrument";
            case Skin::studio:     return "dark";
            case Skin::material:   break;
        }
        return {};
    }

    Skin skinFromSettingValue (const juce::String& value)
    {
        // The comparison is exact and case-sensitive: "Dark" or an unknown word selects the
        // instrument skin, and no stored value leads to material.
        return value == "dark" ? Skin::studio : Skin::instrument;
    }

    Accent materialAccent()
    {
        // onLight equals primary here, so accentInk gives the primary colour unchanged instead of
        // deriving a darker one.
        return { juce::Colour (0xffd8ccff), juce::Colour (0xff9ec0ff), juce::Colour (0xffd8ccff), juce::Colour (0xff1b1834) };
    }

    const Palette& palette()
    {
        return current();
    }

    // The accent is taken by value because the material case replaces it before it is stored
    // below.
    void setPalette (Skin skin, Accent accent)
    {
        auto& p = current();

        switch (skin)
        {
            case Skin::instrument:
                fill (p, instrumentColumn);
                p.isDark = false;
                break;
            case Skin::studio:
                fill (p, studioColumn);
                p.isDark = true;
                break;
            case Skin::material:
                fill (p, materialColumn);
                p.isDark = true;
                accent = materialAccent();
                break;
        }

        p.accent = accent;
        p.skin = skin;
    }

    // Restores flag, accent and skin along with the colours. The caller has to have kept a copy: a
    // reference from palette() would have changed together with the current palette.
    void setPalette (const Palette& saved)
    {
        current() = saved;
    }

    bool isMaterial()
    {
        return palette().skin == Skin::material;
    }

    juce::Colour accentInk (const Accent& accent)
    {
        // A default-constructed juce::Colour is transparent, so an accent that leaves onLight
        // unset gets the derived ink.
        if (! accent.onLight.isTransparent())
            return accent.onLight;

        // A primary with saturation 0.80 and brightness 1.0 becomes 0.68 and 0.82, dark enough to
        // stand out more on a light surface.
        return accent.primary.withMultipliedSaturation (0.85f).withMultipliedBrightness (0.82f);
    }

    juce::Colour accentInk()
    {
        return accentInk (palette().accent);
    }

    juce::Colour accentColour()
    {
        return palette().skin == Skin::instrument ? accentInk() : palette().accent.primary;
    }

    juce::Colour menuHighlight()
    {
        const auto& p = palette();

        // The text colour at 4% lies over the ink at 20%. The result is still translucent, at
        // about 23%, so the menu's surface shows through.
        if (p.skin == Skin::instrument)
            return accentInk().withAlpha (0.2f).overlaidWith (p.text1.withAlpha (0.04f));

        return p.accent.primary.withAlpha (0.16f);
    }

    juce::ColourGradient accentGradient (juce::Point<float> from, juce::Point<float> to, float alpha)
    {
        const auto& a = palette().accent;
        // The alpha multiplies the accents' own, so an accent that is already translucent stays so
        // at alpha 1.
        return { a.primary.withMultipliedAlpha (alpha), from, a.secondary.withMultipliedAlpha (alpha), to, false };
    }
}
