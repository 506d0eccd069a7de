// The one rule for text and numbers from outside: what is not strict UTF-8 (or UTF-16 with a byte order
// mark) is refused, and numbers are read without JUCE's parser, whose exponent overflows.
#include "corvane/state/SafeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace text = corvane::text;

TEST (SafeText, onlyStrictUtf8OrUtf16WithAByteOrderMarkIsText)
{
    struct Case
    {
        std::string bytes;
        const char* expected; // UTF-8 of the text; nullptr: refused
    };

    const Case cases[] = {
        { "", "" },
        { "plain", "plain" },
        { "\xef\xbb\xbf", "" },                                // only a byte order mark
        { "\xef\xbb\xbfGr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e" },
        { "\xe2\x82\xac \xf0\x9f\x8e\xa7 \xf4\x8f\xbf\xbf", "\xe2\x82\xac \xf0\x9f\x8e\xa7 \xf4\x8f\xbf\xbf" },
        { "<P\xc1\x81RAM/>", nullptr },                        // overlong "A"
        { "\xc0\x80", nullptr },                               // overlong NUL
        { "\xe0\x81\x81", nullptr },                           // overlong, three bytes
        { "\xf0\x80\x81\x81", nullptr },                       // overlong, four bytes
        { "\xed\xa0\x80", nullptr },                           // a surrogate
        { "\xf4\xb4\xb4\xb4", nullptr },                       // past U+10FFFF, JUCE's "&#1264948;" once written
        { "\xf5\x80\x80\x80", nullptr },
        { "caf\xe9", nullptr },                                // Windows-1252, not UTF-8
        { "\xe2\x82", nullptr },                               // cut short
        { "\x80", nullptr },                                   // a lone continuation byte
        { std::string ("a\0b", 3), nullptr },                  // a NUL would end a JUCE string early
        { std::string ("\xff\xfe" "A\0\xac\x20", 6), "A\xe2\x82\xac" },           // UTF-16 little endian
        { std::string ("\xfe\xff\0A\xd8\x3c\xdf\xa7", 8), "A\xf0\x9f\x8e\xa7" },  // big endian, a pair
        { std::string ("\xfe\xff\xd8\x3c\0A", 6), nullptr },   // half a pair
        { std::string ("\xff\xfe" "A", 3), nullptr },          // an odd number of bytes
        { "\xfe\xff", "" },
    };

    for (const auto& c : cases)
    {
        const auto decoded = text::decode (c.bytes.data(), c.bytes.size());

        if (c.expected == nullptr)
        {
            EXPECT_FALSE (decoded.has_value()) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
            continue;
        }

        ASSERT_TRUE (decoded.has_value()) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (decoded->toStdString(), std::string (c.expected));
    }
}

TEST (SafeText, numbersAreReadWhateverTheirExponent)
{
    const auto infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        std::string typed;
        std::optional<double> leading, whole;
    };

    const Case cases[] = {
        { "1.5", 1.5, 1.5 },
        { "  -2e3 ", -2000.0, -2000.0 },
        { "+.5", 0.5, 0.5 },
        { "5.", 5.0, 5.0 },
        { "7 dB", 7.0, std::nullopt },
        { "1e", 1.0, std::nullopt },
        { "1e+x", 1.0, std::nullopt },
        { "1e99999999999", infinity, infinity },
        { "-1e99999999999", -infinity, -infinity },
        { "1e-99999999999", 0.0, 0.0 },
        { "0.0000e99999999999", 0.0, 0.0 },
        { "1" + std::string (400, '0'), infinity, infinity },
        { "0." + std::string (400, '0') + "1", 0.0, 0.0 },
        { "0.001e400", infinity, infinity },
        { "1e308", 1e308, 1e308 },
        { "abc", std::nullopt, std::nullopt },
        { "-", std::nullopt, std::nullopt },
        { ".", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
        { "nan", std::nullopt, std::nullopt },
        { "inf", std::nullopt, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const juce::String typed (c.typed);
        EXPECT_EQ (text::leadingNumber (typed), c.leading) << c.typed.substr (0, 40);
        EXPECT_EQ (text::wholeNumber (typed), c.whole) << c.typed.substr (0, 40);
    }

    EXPECT_EQ (text::storedNumber (juce::var ("1e99999999999")), infinity);
    EXPECT_EQ (text::storedNumber (juce::var (0.25)), 0.25);
    EXPECT_EQ (text::storedNumber (juce::var (3)), 3.0);
    EXPECT_EQ (text::storedNumber (juce::var()), std::nullopt);
    EXPECT_EQ (text::storedNumber (juce::var ("level")), std::nullopt);
}
