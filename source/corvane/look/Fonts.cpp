/*
 * Turns the embedded font files into cached typefaces and builds the interface's fonts from them.
 * The functions for interface, label, value and display text ask isMaterial() on each call, choose
 * Inter or Roboto Condensed if it holds and Geist otherwise, and adjust the height for that
 * family. They then reach FontCache, which creates a face on its first request and reuses it
 * afterwards. On Windows the file's bytes first pass through withWindowsMetricsMatched. A Font
 * kept across a change of look stays in the old family until it is built again.
 */
#include "Fonts.h"

#include "Palette.h"

#include <VornelBinaryData.h>

#include <cstring>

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

            // Only a value that names no face gets here, such as Face::count. Debug builds stop;
            // release builds go on with Geist Regular.
            jassertfalse;
            return { VornelBinary::GeistRegular_ttf, VornelBinary::GeistRegular_ttfSize };
        }

        // Small heights are raised so labels and values stay legible.
        float legibleHeight (float h)
        {
            // Below 13 a height gains one pixel and is never less than 11: 9 becomes 11, 12
            // becomes 13, and 13 stays as it is.
            return h < 13.0f ? juce::jmax (h + 1.0f, 11.0f) : h;
        }
    }

    // Works on a copy and leaves the input alone. It finds the two tables in the font's directory,
    // copies the line metrics from one to the other and renews the changed table's checksum. Each
    // early return comes before the first write, so a rejected font is returned unmodified.
    juce::MemoryBlock withWindowsMetricsMatched (const void* data, size_t size)
    {
        juce::MemoryBlock font (data, size);
        auto* bytes = static_cast<juce::uint8*> (font.getData());

        // Font files are big-endian, so values are put together byte by byte whatever the
        // machine's order. These helpers check no bounds; the size and length tests below must
        // come before each use.
        const auto read16 = [&] (size_t at) { return (juce::uint16) ((bytes[at] << 8) | bytes[at + 1]); };
        const auto read32 = [&] (size_t at) { return ((juce::uint32) read16 (at) << 16) | read16 (at + 2); };
        const auto write16 = [&] (size_t at, juce::uint16 v) { bytes[at] = (juce::uint8) (v >> 8); bytes[at + 1] = (juce::uint8) v; };
        const auto write32 = [&] (size_t at, juce::uint32 v) { write16 (at, (juce::uint16) (v >> 16)); write16 (at + 2, (juce::uint16) v); };

        if (size < 12)
            return font;

        struct Table { size_t record = 0, offset = 0, length = 0; };
        Table hhea, os2;
        const auto numTables = (size_t) read16 (4);

        // The directory starts after the 12-byte header with 16 bytes per table: tag, checksum,
        // offset, length. The second condition ends the loop at the last whole record if the count
        // promises more than the data holds.
        for (size_t i = 0; i < numTables && 12 + 16 * (i + 1) <= size; ++i)
        {
            const auto record = 12 + 16 * i;
            const Table table { record, read32 (record + 8), read32 (record + 12) };

            // A table that runs past the end of the data is passed over, so its entry keeps length
            // 0 and the length test below rejects the font.
            if (table.offset + table.length > size)
                continue;

            if (std::memcmp (bytes + record, "hhea", 4) == 0)
                hhea = table;
            else if (std::memcmp (bytes + record, "OS/2", 4) == 0)
                os2 = table;
        }

        // The writes at 74 and 76 take two bytes each, so OS/2 must have at least 78. A table that
        // was not found has length 0 and fails here as well.
        if (hhea.length < 10 || os2.length < 78)
            return font;

        const auto ascender = (juce::int16) read16 (hhea.offset + 4);
        const auto descender = (juce::int16) read16 (hhea.offset + 6);

        // hhea gives the descender as a negative number and OS/2 wants a positive distance, so the
        // sign is turned below. An ascender of 900 and a descender of -250 are written as 900 and
        // 250; a positive descender would wrap to a huge unsigned value.
        if (ascender <= 0 || descender > 0)
            return font;

        write16 (os2.offset + 74, (juce::uint16) ascender);
        write16 (os2.offset + 76, (juce::uint16) -descender);

        // The table's checksum, for readers that check it: the sum of its big-endian words, zero-padded.
        juce::uint32 sum = 0;
        // Runs after both metrics are written, because the sum covers them. A length that is no
        // multiple of four ends in a partial word: 78 bytes make 19 full words and one with two
        // bytes of data.
        for (size_t at = 0; at < os2.length; at += 4)
        {
            juce::uint8 word[4] {};
            std::memcpy (word, bytes + os2.offset + at, std::min<size_t> (4, os2.length - at));
            sum += ((juce::uint32) word[0] << 24) | ((juce::uint32) word[1] << 16) | ((juce::uint32) word[2] << 8) | word[3];
        }

        write32 (os2.record + 4, sum);
        return font;
    }

    // The first call creates the cache. The single-threaded singleton takes no lock, so fonts must
    // be requested from one thread.
    FontCache& FontCache::get()
    {
        return *getInstance();
    }

    FontCache::~FontCache()
    {
        // Clears the singleton's pointer so that it does not dangle. The false in the declaration
        // allows a later get() to create a new cache.
        clearSingletonInstance();
    }

    juce::Typeface::Ptr FontCache::typeface (Face face)
    {
        // The index is not checked, so face must be a real face and not Face::count.
        auto& slot = faces[(size_t) face];

        if (slot == nullptr)
        {
            const auto file = fileFor (face);

           #if JUCE_WINDOWS
            // GDI sizes by the Windows metrics; the script faces keep theirs tall for their swashes, which
            // would draw them at about 40 % of their size there.
            auto& data = fontData[(size_t) face];
            // Kept in a member and not a local, so the changed bytes stay in place after this call
            // for as long as the cache lives.
            data = withWindowsMetricsMatched (file.data, (size_t) file.size);
            slot = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
           #else
            slot = juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);
           #endif
        }

        return slot;
    }

    juce::Typeface::Ptr FontCache::geist (int weightIndex)
    {
        // Relies on the enum listing the Geist faces together from light to heavy: index 2 gives
        // geistSemiBold, and 7 is clamped to 4, geistExtraBold. Reordering Face would change
        // weights without a compile error.
        return typeface ((Face) ((int) Face::geistRegular + juce::jlimit (0, 4, weightIndex)));
    }

    juce::Typeface::Ptr FontCache::inter (int weightIndex)
    {
        // Inter has four faces, so weight::extraBold is clamped to interBold.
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
        // Only Inter has a minimum height: for h = 10 this returns 12.5, while Geist below gets
        // 11.2.
        if (isMaterial())
            return juce::Font (FontCache::get().inter (weightIndex)).withHeight (juce::jmax (h, 12.5f));

        return geistFont (weightIndex, h * 1.12f);
    }

    juce::Font labelFont (float h)
    {
        // Raised before the family's factor is applied, so the minimum holds for both looks: h = 9
        // becomes 11, then 12.32 in Geist or about 14.9 in Roboto Condensed.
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
        // The limits lie halfway between the CSS hundreds, so 400, 500, 600, 700 and 800 map to
        // indices 0 to 4 and a value in between goes to the nearest.
        const auto index = cssWeight < 450 ? 0 : cssWeight < 550 ? 1 : cssWeight < 650 ? 2 : cssWeight < 750 ? 3 : 4;

        if (isMaterial())
            return condensedFont (h, index, false);

        // The kerning factor is a share of the font height, so the tightening grows with the size.
        // Bold and extra bold are drawn closer: at a height of 40, -0.025 takes one pixel from
        // each advance.
        return geistFont (index, h * 1.12f).withExtraKerningFactor (index <= 2 ? -0.005f : -0.025f);
    }

    juce::Font condensedFont (float h, int weightIndex, bool tabularFigures)
    {
        juce::ignoreUnused (tabularFigures); // Roboto Condensed's digits are tabular by default.
        // Two weights serve all five indices, and only extraBold (4) selects the bold face;
        // weight::bold (3) still draws in medium. The factor turns h = 20 into a font height of
        // 27.1.
        return embeddedFont (weightIndex > 3 ? Face::robotoCondensedBold : Face::robotoCondensedMedium, h * 1.355f);
    }

    juce::Font scriptFont (float h, bool display)
    {
        // The height is used as given, without the legibility minimum or a family factor.
        return embeddedFont (display ? Face::sedgwickAveDisplay : Face::sedgwickAve, h);
    }
}
