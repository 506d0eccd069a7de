/*
 * Decodes raw bytes into JUCE strings and reads decimal numbers out of text, with an empty
 * optional as the answer to input it refuses. File contents go through decode, which picks UTF-16
 * or UTF-8 by the byte order mark and rejects the whole text at the first malformed sequence or
 * zero character. Numbers go through readNumber, which advances a text pointer so that its callers
 * can tell what followed the number. The functions share no state and need no call order.
 */
#include "SafeText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane::text
{
    // Walks one sequence at a time: the lead byte fixes the length and the smallest code point
    // that length may carry, then the continuation bytes add six bits each. A zero byte is refused
    // because it would end a JUCE string early. Empty input is valid.
    bool isValidUtf8 (const char* data, size_t size) noexcept
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (data);

        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];

            if (lead == 0)
                return false;

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra = 0;
            juce::uint32 code = 0, smallest = 0;

            // Leads 0xc0 and 0xc1 are left out because they could only encode values below 0x80,
            // which take one byte.
            if (lead >= 0xc2 && lead <= 0xdf)
                extra = 1, code = lead & 0x1fu, smallest = 0x80;
            else if ((lead & 0xf0) == 0xe0)
                extra = 2, code = lead & 0x0fu, smallest = 0x800;
            else if (lead >= 0xf0 && lead <= 0xf4)
                extra = 3, code = lead & 0x07u, smallest = 0x10000;
            else
                return false;

            // The remaining count includes the lead byte, so a three-byte sequence (extra 2) with
            // two bytes left stops here, before the loop would read past the end.
            if (size - i <= extra)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                const auto next = bytes[i + k];

                if ((next & 0xc0) != 0x80)
                    return false;

                code = (code << 6) | (next & 0x3fu);
            }

            // Bit patterns alone let through overlong forms and surrogates: e0 80 80 decodes to 0,
            // below 0x800, and ed a0 80 decodes to 0xd800.
            if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;

            i += extra + 1;
        }

        return true;
    }

    namespace
    {
        std::optional<juce::String> decodeUtf16 (const unsigned char* bytes, size_t size, bool bigEndian)
        {
            if (size % 2 != 0)
                return std::nullopt;

            std::vector<juce::juce_wchar> characters;
            characters.reserve (size / 2 + 1);

            const auto unitAt = [&] (size_t i)
            {
                return bigEndian ? (juce::uint32) ((bytes[i] << 8) | bytes[i + 1])
                                 : (juce::uint32) ((bytes[i + 1] << 8) | bytes[i]);
            };

            for (size_t i = 0; i < size; i += 2)
            {
                auto code = unitAt (i);

                if (code >= 0xd800 && code <= 0xdbff)
                {
                    // A high surrogate at the very end gets 0 as its partner, which fails the
                    // range test below.
                    const auto low = i + 2 < size ? unitAt (i + 2) : 0u;

                    if (low < 0xdc00 || low > 0xdfff)
                        return std::nullopt;

                    // Each half carries ten bits: d83d de00 gives 0x10000 + 0xf400 + 0x200 =
                    // 0x1f600. The extra step skips the low half, which is already used.
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    i += 2;
                }
                else if (code == 0 || (code >= 0xdc00 && code <= 0xdfff))
                {
                    return std::nullopt;
                }

                characters.push_back ((juce::juce_wchar) code);
            }

            // The UTF-32 pointer carries no length, so the string ends at this zero; it also keeps
            // data() readable when there were no units.
            characters.push_back (0);
            return juce::String (juce::CharPointer_UTF32 (characters.data()));
        }
    }

    bool hasUtf16ByteOrderMark (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        return size >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe));
    }

    // The mark is stripped before decoding and never reaches the string. Null or empty input is an
    // empty string, not a failure.
    std::optional<juce::String> decode (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);

        if (size == 0 || bytes == nullptr)
            return juce::String();

        if (hasUtf16ByteOrderMark (bytes, size))
            return decodeUtf16 (bytes + 2, size - 2, bytes[0] == 0xfe);

        if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
            bytes += 3, size -= 3;

        const auto* text = reinterpret_cast<const char*> (bytes);

        // The length is passed to JUCE as an int, so a larger size must be refused before the
        // cast.
        if (size > (size_t) std::numeric_limits<int>::max() || ! isValidUtf8 (text, size))
            return std::nullopt;

        // Never a pointer JUCE would read from when there is nothing after the byte order mark.
        return size == 0 ? juce::String() : juce::String::fromUTF8 (text, (int) size);
    }

    std::optional<juce::String> readFile (const juce::File& file, juce::int64 maxBytes)
    {
        // The size is checked before loading, so an oversized file is not read into memory.
        if (! file.existsAsFile() || file.getSize() > maxBytes)
            return std::nullopt;

        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
            return std::nullopt;

        return decode (data.getData(), data.getSize());
    }

    namespace
    {
        bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

        // Reads a number at p and moves p past it; p stays where it was when there is none.
        std::optional<double> readNumber (juce::String::CharPointerType& p)
        {
            auto s = p.findEndOfWhitespace();
            const auto negative = *s == '-';

            if (*s == '-' || *s == '+')
                ++s;

            std::string whole, fraction;
            // Digits before the first significant one, to tell an overflow from an underflow.
            juce::int64 significantWholeDigits = 0, zerosBeforeFraction = 0;
            auto significant = false;

            for (; isDigit (*s); ++s)
            {
                whole += (char) *s;
                significant = significant || *s != '0';
                significantWholeDigits += significant ? 1 : 0;
            }

            if (*s == '.')
            {
                for (++s; isDigit (*s); ++s)
                {
                    fraction += (char) *s;

                    // Only zeros ahead of the first significant digit count: "0.001" gives 2,
                    // "0.101" and "1.001" give 0.
                    if (! significant && *s == '0')
                        ++zerosBeforeFraction;

                    significant = significant || *s != '0';
                }
            }

            if (whole.empty() && fraction.empty())
                return std::nullopt;

            // The exponent saturates: anything past a billion is as far out of range.
            juce::int64 exponent = 0;

            if (*s == 'e' || *s == 'E')
            {
                // Looks ahead on a copy: in "3em" no digit follows the e, so s stays on it and the
                // number read is 3.
                auto e = s + 1;
                const auto negativeExponent = *e == '-';

                if (*e == '-' || *e == '+')
                    ++e;

                if (isDigit (*e))
                {
                    for (; isDigit (*e); ++e)
                        exponent = std::min<juce::int64> (exponent * 10 + (*e - '0'), 1000000000);

                    exponent = negativeExponent ? -exponent : exponent;
                    s = e;
                }
            }

            p = s;

            // Zero returns here with its sign, so the magnitude worked out below can rely on a
            // significant digit.
            if (! significant)
                return negative ? -0.0 : 0.0;

            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a chain of string additions.
            std::string ascii;
            ascii.reserve (whole.size() + fraction.size() + 16);
            // Rebuilt in plain ASCII because from_chars takes no leading plus sign; ".5" becomes
            // "0.5e0". It also ignores the locale, so the point is always the decimal separator.
            ascii.append (negative ? "-" : "").append (whole.empty() ? "0" : whole);

            if (! fraction.empty())
                ascii.append (".").append (fraction);

            ascii.append ("e").append (std::to_string (exponent));
            auto value = 0.0;
            const auto [end, error] = std::from_chars (ascii.data(), ascii.data() + ascii.size(), value);

            if (error == std::errc::result_out_of_range)
            {
                // The decimal exponent of the first significant digit tells the two range errors
                // apart: "123e400" gives 2 + 400, so infinity; "0.001e-400" gives -3 - 400, so
                // zero.
                const auto magnitude = (significantWholeDigits > 0 ? significantWholeDigits - 1 : -(zerosBeforeFraction + 1))
                                     + exponent;
                value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
                return negative ? -value : value;
            }

            if (error != std::errc() || end != ascii.data() + ascii.size())
                return std::nullopt;

            return value;
        }
    }

    std::optional<double> leadingNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();
        return readNumber (p);
    }

    // Whole means the entire text, not an integer: "1.5 " passes, "12px" does not. Infinity can
    // come back for an overflowing number.
    std::optional<double> wholeNumber (const juce::String& text)
    {
        auto p = text.getCharPointer();
        const auto number = readNumber (p);

        if (! number.has_value() || ! p.findEndOfWhitespace().isEmpty())
            return std::nullopt;

        return number;
    }

    // Strings need only begin with a number, so "12px" gives 12. Booleans count as 0 or 1; other
    // kinds, such as void, arrays and objects, give no number.
    std::optional<double> storedNumber (const juce::var& value)
    {
        if (value.isString())
            return leadingNumber (value.toString());

        if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
            return (double) value;

        return std::nullopt;
    }
}
