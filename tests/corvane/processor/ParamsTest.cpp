/*
 * Checks the parameter factories in both directions: plain value to displayed text, and typed text
 * back to plain value. Both table-driven tests build a parameter by name and go through the
 * normalised 0 to 1 value as a host would, so range limits take part in the results. A last test
 * takes the logarithmic range alone and checks its mapping, its inverse and its clamping.
 */
#include "corvane/processor/Params.h"

#include <gtest/gtest.h>

namespace params = corvane::params;

namespace
{
    // Texts and parsers are private overrides in JUCE's parameter classes: reach them as a host does.
    juce::String textOf (juce::AudioProcessorParameter& p, float plainValue)
    {
        // The cast to a reference throws if the parameter has no range, so a wrong type cannot
        // pass unnoticed.
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (p);
        return p.getText (ranged.convertTo0to1 (plainValue), 0);
    }

    float valueOf (juce::AudioProcessorParameter& p, const juce::String& text)
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (p);
        // The parser's result comes back through the range, so text beyond an end reads as that
        // end.
        return ranged.convertFrom0to1 (p.getValueForText (text));
    }

    // Used both ways: the display test expects text from value, the parsing test expects value
    // from text.
    struct TextCase
    {
        const char* factory;
        float value;
        const char* text;
    };

    // A name that matches none of the lines ends up as decibels, so a new factory needs its own
    // line here. The two frequency ranges meet at 1000 Hz, one for texts in Hz and one for kHz.
    std::unique_ptr<juce::AudioParameterFloat> make (const std::string& factory)
    {
        if (factory == "percent") return params::percent ("p", "P", 0.0f, 200.0f, 100.0f);
        if (factory == "lowFrequency") return params::frequency ("f", "F", 1.0f, 1000.0f, 150.0f);
        if (factory == "frequency") return params::frequency ("f", "F", 1000.0f, 12000.0f, 4000.0f);
        if (factory == "balance") return params::balance ("b", "B", 0.0f);
        return params::decibels ("d", "D", -200.0f, 200.0f, 0.0f, 0.0f);
    }
}

TEST (Params, valueTextsFollowTheFamilyRules)
{
    // Halves go to the even neighbour: 99.5 and 100.5 both show 100%, and 101.5 shows 102%.
    // Frequencies keep three significant digits, as in 9.50, 40.0 and 150 Hz. A value that rounds
    // to zero loses its sign, so -0.04 shows 0.0 dB and a balance of -0.5 shows C.
    const TextCase cases[] = {
        { "percent", 100.0f, "100%" },       { "percent", 99.5f, "100%" },       { "percent", 100.5f, "100%" },
        { "percent", 0.0f, "0%" },           { "percent", 101.5f, "102%" },      { "percent", 12.4f, "12%" },
        { "frequency", 4000.0f, "4.00 kHz" },{ "frequency", 12000.0f, "12.0 kHz" },{ "frequency", 1000.0f, "1.00 kHz" },
        { "lowFrequency", 150.0f, "150 Hz" }, { "lowFrequency", 40.0f, "40.0 Hz" },  { "lowFrequency", 9.5f, "9.50 Hz" },
        { "lowFrequency", 100.0f, "100 Hz" }, { "lowFrequency", 250.5f, "250 Hz" },
        { "balance", 0.0f, "C" },            { "balance", -35.0f, "35 L" },      { "balance", 20.0f, "20 R" },
        { "balance", 0.5f, "C" },            { "balance", -0.5f, "C" },          { "balance", -100.0f, "100 L" },
        { "decibels", 3.5f, "+3.5 dB" },     { "decibels", 0.0f, "0.0 dB" },     { "decibels", -24.0f, "-24.0 dB" },
        { "decibels", 0.04f, "0.0 dB" },     { "decibels", -0.04f, "0.0 dB" },   { "decibels", 150.0f, "+150 dB" },
        { "decibels", -0.3f, "-0.3 dB" },
    };

    for (const auto& c : cases)
    {
        auto p = make (c.factory);
        EXPECT_EQ (textOf (*p, c.value), juce::String (c.text)) << c.factory << " " << c.value;
    }
}

TEST (Params, typedTextIsParsedInTheParameterUnits)
{
    // A comma counts as a decimal point: "12,5 kHz" is 12500 and is cut to the range end of 12000.
    // A side letter outranks the sign, so " r -25 " is 25 to the right, while a bare "-30" goes
    // left. "nonsense" gives 1000, the bottom of its range, and the tiny decibel value reads as 0,
    // the middle of its range.
    const TextCase cases[] = {
        { "frequency", 1000.0f, "1k" },         { "frequency", 1000.0f, "1e3" },      { "frequency", 12000.0f, "12,5 kHz" },
        { "frequency", 1500.0f, "1.5 kHz" },    { "frequency", 2500.0f, "2500 Hz" },  { "frequency", 1000.0f, "nonsense" },
        { "balance", -40.0f, "l 40" },          { "balance", -40.0f, "40L" },         { "balance", 0.0f, "R" },
        { "balance", 0.0f, "C" },               { "balance", -30.0f, "-30" },         { "balance", 25.0f, " r -25 " },
        { "balance", -12.5f, "12,5 L" },
        // An exponent with a side letter, either way round.
        { "balance", -100.0f, "1e2 L" },        { "balance", 100.0f, "1E2R" },        { "balance", -25.0f, "l 2.5e1" },
        { "balance", 0.5f, "5e-1 r" },          { "balance", -100.0f, "-1e2" },
        { "percent", 150.0f, "150%" },          { "percent", 42.5f, " 42,5 % " },     { "percent", 0.0f, "" },
        { "decibels", -6.0f, "-6 dB" },         { "decibels", 3.0f, "+3.0 dB" },
        // A huge exponent is the end of the range, read without JUCE's parser (whose exponent overflows).
        { "percent", 200.0f, "1e99999999999" }, { "percent", 0.0f, "-1e99999999999 %" },
        { "frequency", 12000.0f, "1e99999999999 kHz" }, { "decibels", 0.0f, "1e-99999999999 dB" },
    };

    for (const auto& c : cases)
    {
        auto p = make (c.factory);
        // The tolerance scales with the size of the value, 0.12 at 12000 for example. For an
        // expected 0 that would demand an exact match, hence the fixed 1.0e-4.
        EXPECT_NEAR (valueOf (*p, c.text), c.value, c.value == 0.0f ? 1.0e-4f : std::abs (c.value) * 1.0e-5f)
            << c.factory << " '" << c.text << "'";
    }
}

TEST (Params, logRangeMapsBothWaysAndClamps)
{
    const auto range = params::logRange (40.0f, 1000.0f);

    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 40.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 1000.0f);
    // Halfway along, the start is multiplied by the root of the ratio: 1000 / 40 is 25, and 40
    // times 5 is 200.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 200.0f, 1.0e-3f); // geometric mean of 40 and 1000
    EXPECT_NEAR (range.convertTo0to1 (200.0f), 0.5f, 1.0e-6f);

    // 0.125 is exact in binary, so the loop really reaches 1 and tests nine points, both ends
    // included.
    for (auto p = 0.0f; p <= 1.0f; p += 0.125f)
        EXPECT_NEAR (range.convertTo0to1 (range.convertFrom0to1 (p)), p, 1.0e-6f);

    // Without the clamp, 10 would map to about -0.43, outside what a host accepts.
    EXPECT_FLOAT_EQ (range.convertTo0to1 (10.0f), 0.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (5000.0f), 1.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (5000.0f), 1000.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (1.0f), 40.0f);
    // Inside the range there is no step grid: a legal value comes back as it was.
    EXPECT_FLOAT_EQ (range.snapToLegalValue (333.0f), 333.0f);
}
