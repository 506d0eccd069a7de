/*
 * Pins down where one wheel notch takes a value, first for rules built by name and then for those
 * that wheel::defaultFor picks from a parameter. A rule takes the current value, a direction and a
 * fine flag, and returns the new value without writing it anywhere. Default rules are checked on
 * the imager's own parameters and on made-up ones whose range and value text are chosen to steer
 * the choice.
 */
#include "ParameterHost.h"
#include "corvane/controls/WheelRules.h"

#include <gtest/gtest.h>

namespace
{
    struct StepCase
    {
        const char* rule;
        float value;
        int direction;
        bool fine;
        float expected;
    };

    // An unknown name gives an empty rule, which the table test calls without checking, so a new
    // name in the table needs a branch here.
    wheel::Rule ruleNamed (const std::string& name)
    {
        if (name == "linear 5") return wheel::linear (5.0f);
        if (name == "linear 1") return wheel::linear (1.0f);
        if (name == "linear 0.5") return wheel::linear (0.5f);
        if (name == "ratio 20") return wheel::list (wheel::ratioStops (20.0f));
        if (name == "time") return wheel::time();
        if (name == "seconds") return wheel::seconds();
        return {};
    }
}

TEST (WheelRules, eachRuleStepsToTheNextValue)
{
    // Linear rules go to the next grid line rather than adding the step: from 102 by 5, up gives
    // 105 and down gives 100. They don't clamp, so 0 down gives -5; the ratio list does, holding
    // at 1 and 20. 2.9995 counts as already on 3 and goes to 4. For time, 100 ms rises by 10 but
    // falls by 5, because the step comes from the range being entered.
    const StepCase cases[] = {
        // Width knobs: 5 % a notch, 1 % with Shift, always landing on the grid.
        { "linear 5", 100.0f, 1, false, 105.0f },
        { "linear 5", 100.0f, 1, true, 101.0f },
        { "linear 5", 102.0f, -1, false, 100.0f },
        { "linear 5", 102.0f, 1, false, 105.0f },
        { "linear 5", 100.0f, -1, false, 95.0f },
        { "linear 5", 100.0f, -1, true, 99.0f },
        { "linear 5", 0.0f, -1, false, -5.0f },
        // Output: 1 dB, 0.2 dB with Shift; a value just off the grid still moves.
        { "linear 1", 0.0f, 1, false, 1.0f },
        { "linear 1", 0.0f, -1, true, -0.2f },
        { "linear 1", 2.9995f, 1, false, 4.0f },
        { "linear 0.5", 1.2f, 1, false, 1.5f },
        // Ratio stops.
        { "ratio 20", 4.0f, 1, false, 6.0f },
        { "ratio 20", 4.0f, -1, false, 3.0f },
        { "ratio 20", 5.0f, 1, false, 6.0f },
        { "ratio 20", 1.0f, -1, false, 1.0f },
        { "ratio 20", 20.0f, 1, true, 20.0f },
        { "ratio 20", 0.5f, -1, false, 1.0f },
        // Milliseconds: the step depends on where the value is heading.
        { "time", 100.0f, 1, false, 110.0f },
        { "time", 100.0f, -1, false, 95.0f },
        { "time", 100.0f, 1, true, 102.0f },
        { "time", 0.05f, 1, false, 0.06f },
        { "time", 1.0f, -1, false, 0.9f },
        { "time", 7000.0f, 1, false, 7500.0f },
        { "seconds", 0.1f, 1, false, 0.11f },
        { "seconds", 1.0f, -1, false, 0.95f },
    };

    for (const auto& c : cases)
    {
        // Names the failing row, since the check below reports the same source position for all of
        // them.
        SCOPED_TRACE (std::string (c.rule) + " from " + std::to_string (c.value) + (c.direction > 0 ? " up" : " down")
                      + (c.fine ? " fine" : ""));
        EXPECT_NEAR (ruleNamed (c.rule) (c.value, c.direction, c.fine), c.expected, 1.0e-4f);
    }
}

TEST (WheelRules, ratioStopsEndOnTheRangeEnd)
{
    using Stops = std::vector<float>;
    // Stops rise by 1 up to 4, then by 2. The range end is listed once even when it is a regular
    // stop, as 20 is here.
    EXPECT_EQ (wheel::ratioStops (20.0f), (Stops { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20 }));
    // The regular stops finish at 24, so 26 and 28 are skipped and the end, 30, follows directly.
    EXPECT_EQ (wheel::ratioStops (30.0f), (Stops { 1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 30 }));
    EXPECT_EQ (wheel::ratioStops (5.0f), (Stops { 1, 2, 3, 4, 5 }));
    // An end below the first stop leaves the end alone in the list.
    EXPECT_EQ (wheel::ratioStops (0.5f), (Stops { 0.5f }));
}

namespace
{
    // Builds a parameter whose shown text comes from the given function, since the default rule
    // reads its unit from that text. The default value is the range's start.
    std::unique_ptr<juce::AudioParameterFloat> floatWithText (juce::NormalisableRange<float> range, std::function<juce::String (float)> text)
    {
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "p", 1 }, "P", range, range.start,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction ([text] (float v, int) { return text (v); }));
    }

    // Steps from the given plain value, not from the parameter's current one, which stays
    // unchanged.
    float stepOnce (juce::RangedAudioParameter& p, float value, int direction, bool fine = false)
    {
        const auto rule = wheel::defaultFor (p);
        // NaN makes both EXPECT_FLOAT_EQ and EXPECT_NEAR fail, so a parameter without a rule shows
        // up as a failed check instead of a call to an empty rule.
        return rule ? rule (value, direction, fine) : std::numeric_limits<float>::quiet_NaN();
    }
}

TEST (WheelRules, defaultRuleFollowsTheImagersParameters)
{
    corvane::test::ParameterHost host;

    for (const auto* id : { "lowWidth", "midWidth", "highWidth" })
    {
        EXPECT_FLOAT_EQ (stepOnce (host.parameter (id), 100.0f, 1), 105.0f) << id;
        EXPECT_FLOAT_EQ (stepOnce (host.parameter (id), 100.0f, 1, true), 101.0f) << id;
    }

    EXPECT_FLOAT_EQ (stepOnce (host.parameter ("output"), 0.0f, 1), 1.0f);
    EXPECT_FLOAT_EQ (stepOnce (host.parameter ("output"), 0.0f, 1, true), 0.2f);
    EXPECT_FLOAT_EQ (stepOnce (host.parameter ("mono"), 0.0f, 1), 1.0f);

    // Crossovers and balance step in normalised units.
    for (const auto* id : { "xover1", "xover2", "balance" })
        EXPECT_FALSE (wheel::defaultFor (host.parameter (id))) << id;
}

TEST (WheelRules, defaultRuleReadsUnitsFromTheValueText)
{
    // The returned function keeps only the pointer to the unit, which is fine for the string
    // literals passed below.
    const auto fixed = [] (const char* unit) { return [unit] (float v) { return juce::String (v, 1) + unit; }; };

    // A small dB range steps by half a dB.
    auto trim = floatWithText ({ -5.0f, 5.0f }, fixed (" dB"));
    EXPECT_FLOAT_EQ (stepOnce (*trim, 0.0f, 1), 0.5f);

    // A small percentage range steps by 1.
    auto mix = floatWithText ({ 0.0f, 40.0f }, fixed ("%"));
    EXPECT_FLOAT_EQ (stepOnce (*mix, 10.0f, 1), 11.0f);

    // Milliseconds stored as milliseconds.
    auto attack = floatWithText ({ 0.1f, 200.0f }, fixed (" ms"));
    EXPECT_FLOAT_EQ (stepOnce (*attack, 100.0f, 1), 110.0f);

    // Seconds stored, milliseconds shown: the text is a thousand times the stored value.
    auto release = floatWithText ({ 0.01f, 2.0f }, [] (float v) { return juce::String (v * 1000.0f, 0) + " ms"; });
    // 0.1 shows as "100 ms", so the step is taken at 100 ms: 110 ms, returned as 0.11 in stored
    // units.
    EXPECT_NEAR (stepOnce (*release, 0.1f, 1), 0.11f, 1.0e-6f);

    // Seconds shown and stored: stepped on the millisecond grid (1 s is 1000 ms, whose step is 100 ms).
    auto hold = floatWithText ({ 0.0f, 10.0f }, fixed (" s"));
    EXPECT_NEAR (stepOnce (*hold, 1.0f, 1), 1.1f, 1.0e-5f);

    // A ratio steps through the ratio stops up to its end.
    auto ratio = floatWithText ({ 1.0f, 30.0f }, [] (float v) { return juce::String (v, 1) + ": 1"; });
    EXPECT_FLOAT_EQ (stepOnce (*ratio, 24.0f, 1), 30.0f);

    auto plain = floatWithText ({ 0.0f, 1.0f }, [] (float v) { return juce::String (v, 2); });
    // A bare number names no unit, so no rule is chosen.
    EXPECT_FALSE (wheel::defaultFor (*plain));
}
