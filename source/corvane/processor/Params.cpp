/*
 * Builds JUCE parameters whose text, parsing and value grid belong together. Each public factory
 * picks a range, a formatter and a parser and hands them to a shared builder, makeFloat or
 * makeChoice. Typed text is reduced to a number, clamped to what a float can hold, and later
 * snapped by the range's own legal-value function. The formatters choose their decimals by the
 * rounded value, so that shown text can be typed back.
 */
#include "Params.h"

#include "FloatMaths.h"

#include "corvane/state/Monitoring.h"
#include "corvane/state/SafeText.h"

#include <cmath>
#include <limits>

namespace corvane::params
{
    float roundHalfEven (float value) noexcept
    {
        // The default floating-point rounding mode is round-to-nearest-even.
        return std::nearbyint (value);
    }

    namespace
    {
        // A huge typed number is the end of the range, not an infinity a range function may turn into NaN.
        float finite (double value) noexcept
        {
            constexpr auto largest = (double) std::numeric_limits<float>::max();
            // Clamps while the value is still a double: 1e39 becomes the largest float, about
            // 3.4e38, instead of overflowing as it is narrowed.
            return (float) juce::jlimit (-largest, largest, value);
        }
    }

    float parseNumber (const juce::String& text)
    {
        // Units such as "Hz", "dB" and "%" fall away here. So does the "k" of "kHz", which is why
        // parseFrequency looks for it in the text itself.
        const auto kept = text.trim().retainCharacters ("0123456789.,-+eE").replaceCharacter (',', '.');
        return finite (text::leadingNumber (kept).value_or (0.0));
    }

    namespace
    {
        // JUCE reads 0 decimals as "as many as needed", so whole numbers go through the integer path.
        juce::String fixed (float value, int decimals)
        {
            return decimals > 0 ? juce::String (value, decimals) : juce::String ((int) roundHalfEven (value));
        }
    }

    juce::String percentText (float value)
    {
        return juce::String ((int) roundHalfEven (value)) + "%";
    }

    juce::String frequencyText (float value)
    {
        // Unit and decimals by the value as it rounds, so a text reads back as the same text: 9999.7 Hz
        // is "10.0 kHz" (as 10 kHz is), not "10.00 kHz".
        if (value >= 999.5f)
            return juce::String (value / 1000.0f, value >= 9995.0f ? 1 : 2) + " kHz";

        // 99.95 already rounds to 100, so it is written "100 Hz" and not "100.0 Hz"; the 9.995
        // limit below does the same for "10.0 Hz".
        if (value >= 99.95f)
            return juce::String ((int) roundHalfEven (value)) + " Hz";

        return juce::String (value, value >= 9.995f ? 1 : 2) + " Hz";
    }

    juce::String balanceText (float value)
    {
        const auto rounded = (int) roundHalfEven (value);

        // Tested after rounding, so 0.4 and -0.4 both read "C" and never "0 R" or "0 L".
        if (rounded == 0)
            return "C";

        return juce::String (std::abs (rounded)) + (rounded < 0 ? " L" : " R");
    }

    juce::String decibelsText (float value)
    {
        // Anything that would round to zero at one decimal becomes plain zero, which avoids "+0.0
        // dB" and "-0.0 dB".
        if (std::abs (value) < 0.05f)
            value = 0.0f;

        return (value > 0.0f ? "+" : "") + fixed (value, std::abs (value) < 100.0f ? 1 : 0) + " dB";
    }

    float parseFrequency (const juce::String& text)
    {
        const auto lower = text.toLowerCase();
        const auto number = parseNumber (lower);
        // The multiplication runs in double and passes through finite again, since a number that
        // fits a float may not fit once it is a thousand times larger.
        return lower.containsChar ('k') ? finite (number * 1000.0) : number;
    }

    float parseBalance (const juce::String& text)
    {
        const auto upper = text.trim().toUpperCase();
        // The number as any other is read (an exponent too); the side is the letter left beside it.
        const auto magnitude = std::abs (parseNumber (upper.removeCharacters ("LR")));
        // Strips digits, signs, spaces and the exponent's E, so "30 L" leaves exactly "L".
        const auto letters = upper.removeCharacters ("0123456789.,-+ %E");

        // A side letter outranks a typed sign, because the magnitude is absolute: "-30 R" is 30 to
        // the right.
        if (letters == "L") return -magnitude;
        if (letters == "R") return magnitude;
        // Without a lone side letter the sign decides, so "-30" is left; "C" holds no digits and
        // reads as 0, the centre.
        return parseNumber (upper);
    }

    namespace
    {
        // The power of ten at or below a positive value.
        int decadeOf (double value) noexcept
        {
            // The value must be positive and finite. At most one loop runs: 200 climbs to 2 in the
            // first, 0.05 falls to -2 in the second.
            auto exponent = 0;

            for (auto power = 1.0; value >= power * 10.0; power *= 10.0)
                ++exponent;

            for (auto power = 1.0; value < power; power /= 10.0)
                --exponent;

            return exponent;
        }

        // The nearest multiple of 10^exponent, worked out in double with exact powers of ten: the same
        // bits on every system, and a typed 150 or 12.3 comes out as the float that reads so.
        float nearestMultipleOfPowerOfTen (float value, int exponent) noexcept
        {
            auto power = 1.0;

            for (auto i = 0; i < std::abs (exponent); ++i)
                power *= 10.0;

            const auto v = (double) value;
            // Negative exponents multiply first and then divide, because 0.001 has no exact binary
            // form while 1000 has. With exponent -3, 12.3 becomes 12300 and then 12.3 again.
            return (float) (exponent < 0 ? std::nearbyint (v * power) / power : std::nearbyint (v / power) * power);
        }
    }

    float onLinearGrid (float value, float start, float end) noexcept
    {
        // The step depends on the range's width, not on the value: 0..200 has decade 2, so the
        // exponent is 2 - 5 = -3. The end must lie above the start. Clamping comes last because
        // rounding may step past an end that is off the grid.
        return juce::jlimit (start, end, nearestMultipleOfPowerOfTen (value, decadeOf ((double) end - start) - linearGridDigits));
    }

    float onLogGrid (float value, float start, float end) noexcept
    {
        // Clamped before decadeOf, which needs a positive value, so the start must be above zero.
        // For 1234.567 the decade is 3 and the exponent 3 + 1 - 6 = -2, giving 1234.57. The second
        // clamp catches rounding past an end.
        value = juce::jlimit (start, end, value);
        return juce::jlimit (start, end, nearestMultipleOfPowerOfTen (value, decadeOf (value) + 1 - logGridDigits));
    }

    juce::NormalisableRange<float> linearRange (float start, float end)
    {
        // JUCE's own linear mapping, with the grid as the legal values.
        return { start, end,
                 [] (float s, float e, float proportion) { return s + (e - s) * proportion; },
                 [] (float s, float e, float value) { return (value - s) / (e - s); },
                 [] (float s, float e, float value) { return onLinearGrid (value, s, e); } };
    }

    juce::NormalisableRange<float> logRange (float start, float end)
    {
        // The ratio is captured once, so the first function ignores the end it is passed and fits
        // this range only. The second is its inverse: in 20..20000 the value 632.5 sits at about
        // 0.5. Its clamp keeps the logarithm's argument at 1 or more.
        return { start, end,
                 [powers = floatMaths::PowersOf (end / start)] (float s, float, float proportion) { return s * powers (proportion); },
                 [] (float s, float e, float value) { return floatMaths::log (juce::jlimit (s, e, value) / s) / floatMaths::log (e / s); },
                 [] (float s, float e, float value) { return onLogGrid (value, s, e); } };
    }

    namespace
    {
        using ToText = juce::String (*) (float);
        using FromText = float (*) (const juce::String&);

        FloatParameter makeFloat (const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
                                  float defaultValue, ToText toText, FromText fromText)
        {
            // Plain function pointers are captured by value, so the lambdas depend on nothing
            // local. The ignored int is the maximum text length JUCE passes along.
            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withStringFromValueFunction ([toText] (float v, int) { return toText (v); })
                                  .withValueFromStringFunction ([fromText] (const juce::String& t) { return fromText (t); });

            return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name, range,
                                                                defaultValue, attributes);
        }
    }

    FloatParameter percent (const juce::String& id, const juce::String& name, float min, float max, float defaultValue)
    {
        return makeFloat (id, name, linearRange (min, max), defaultValue, percentText, parseNumber);
    }

    FloatParameter frequency (const juce::String& id, const juce::String& name, float min, float max, float defaultValue)
    {
        return makeFloat (id, name, logRange (min, max), defaultValue, frequencyText, parseFrequency);
    }

    FloatParameter balance (const juce::String& id, const juce::String& name, float defaultValue)
    {
        return makeFloat (id, name, linearRange (-100.0f, 100.0f), defaultValue, balanceText, parseBalance);
    }

    FloatParameter decibels (const juce::String& id, const juce::String& name, float min, float max, float defaultValue, float interval)
    {
        // A positive interval gives JUCE's evenly stepped range; zero or less selects the fine
        // decimal grid.
        const auto range = interval > 0.0f ? juce::NormalisableRange<float> { min, max, interval } : linearRange (min, max);
        return makeFloat (id, name, range, defaultValue, decibelsText, parseNumber);
    }

    namespace
    {
        // Adds Monitoring as a second base to a JUCE parameter type. The inherited constructors
        // let the factories pass the same arguments as for the plain type.
        template <typename Base>
        struct MonitoringParameter final : Base, corvane::Monitoring
        {
            using Base::Base;
        };

        template <typename Parameter>
        std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, const juce::String& name,
                                                                const juce::StringArray& choices, int defaultIndex)
        {
            // The lambda keeps its own copy of the choices, as it outlives this call. Unknown text
            // gives index -1, which is raised to 0, the first choice.
            const auto attributes = juce::AudioParameterChoiceAttributes().withValueFromStringFunction (
                [choices] (const juce::String& text) { return (float) std::max (0, choices.indexOf (text.trim(), true)); });
            return std::make_unique<Parameter> (juce::ParameterID { id, versionHint }, name, choices, defaultIndex, attributes);
        }
    }

    std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                         const juce::StringArray& choices, int defaultIndex)
    {
        return makeChoice<juce::AudioParameterChoice> (id, name, choices, defaultIndex);
    }

    std::unique_ptr<juce::AudioParameterBool> monitoringSwitch (const juce::String& id, const juce::String& name)
    {
        // Starts switched off. The returned pointer is to JUCE's own type, so the Monitoring base
        // shows only in the object's dynamic type.
        return std::make_unique<MonitoringParameter<juce::AudioParameterBool>> (juce::ParameterID { id, versionHint }, name, false);
    }

    std::unique_ptr<juce::AudioParameterChoice> monitoringChoice (const juce::String& id, const juce::String& name,
                                                                   const juce::StringArray& choices, int defaultIndex)
    {
        return makeChoice<MonitoringParameter<juce::AudioParameterChoice>> (id, name, choices, defaultIndex);
    }
}
