#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace corvane
{
    // Weight indices of the interface fonts.
    namespace weight
    {
        inline constexpr int regular = 0;
        inline constexpr int medium = 1;
        inline constexpr int semiBold = 2;
        inline constexpr int bold = 3;
        inline constexpr int extraBold = 4;
    }

    // The embedded typefaces, each made from its font file on first use. Every framework font is built
    // from these typeface pointers, so text never depends on the fonts installed on the machine.
    class FontCache final : private juce::DeletedAtShutdown
    {
    public:
        enum class Face
        {
            geistRegular, geistMedium, geistSemiBold, geistBold, geistExtraBold,
            interRegular, interMedium, interSemiBold, interBold,
            robotoCondensedMedium, robotoCondensedBold,
            sedgwickAve, sedgwickAveDisplay,
            count
        };

        static FontCache& get();

        juce::Typeface::Ptr typeface (Face face);

        // Weight indices outside a family's table are clamped to its first and last entry.
        juce::Typeface::Ptr geist (int weightIndex);
        juce::Typeface::Ptr inter (int weightIndex);

        ~FontCache() override;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED (FontCache, false)

    private:
        FontCache() = default;

        std::array<juce::Typeface::Ptr, (size_t) Face::count> faces;
        std::array<juce::MemoryBlock, (size_t) Face::count> fontData; // what the faces were made from, where it was changed
    };

    // A TrueType font whose Windows line metrics (OS/2 usWinAscent and usWinDescent, by which GDI sizes
    // text) are set to its ascender and descender (hhea, by which FreeType and CoreText size it), so the
    // face draws at one size on every platform. Data that is no TrueType font comes back as it was.
    juce::MemoryBlock withWindowsMetricsMatched (const void* data, size_t size);

    // A font of one embedded face at height h (ascent plus descent, in pixels).
    juce::Font embeddedFont (FontCache::Face face, float height);

    // Geist of a weight index at height h.
    juce::Font geistFont (int weightIndex, float height);

    juce::Font interfaceFont (float h, int weightIndex);
    juce::Font labelFont (float h);
    juce::Font valueFont (float h, int weightIndex);
    juce::Font displayFont (float h, int cssWeight);
    juce::Font condensedFont (float h, int weightIndex, bool tabularFigures);
    juce::Font scriptFont (float h, bool display);
}
