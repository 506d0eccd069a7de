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
            return (float) juce::jlimit (-largest, largest, value);
        }
    }

    float parseNumber (const juce::String& text)
    {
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
        if (value >= 1000.0f)
            return juce::String (value / 1000.0f, value >= 10000.0f ? 1 : 2) + " kHz";

        if (value >= 100.0f)
            return juce::String ((int) roundHalfEven (value)) + " Hz";

        return juce::String (value, value >= 10.0f ? 1 : 2) + " Hz";
    }

    juce::String balanceText (float value)
    {
        const auto rounded = (int) roundHalfEven (value);

        if (rounded == 0)
            return "C";

        return juce::String (std::abs (rounded)) + (rounded < 0 ? " L" : " R");
    }

    juce::String decibelsText (float value)
    {
        if (std::abs (value) < 0.05f)
            value = 0.0f;

        return (value > 0.0f ? "+" : "") + fixed (value, std::abs (value) < 100.0f ? 1 : 0) + " dB";
    }

    float parseFrequency (const juce::String& text)
    {
        const auto lower = text.toLowerCase();
        const auto number = parseNumber (lower);
        return lower.containsChar ('k') ? finite (number * 1000.0) : number;
    }

    float parseBalance (const juce::String& text)
    {
        const auto upper = text.trim().toUpperCase();
        const auto magnitude = std::abs (parseNumber (upper.retainCharacters ("0123456789.,-+")));
        const auto letters = upper.removeCharacters ("0123456789.,-+ %");

        if (letters == "L") return -magnitude;
        if (letters == "R") return magnitude;
        return parseNumber (upper);
    }

    juce::NormalisableRange<float> logRange (float start, float end)
    {
        return { start, end,
                 [powers = floatMaths::PowersOf (end / start)] (float s, float, float proportion) { return s * powers (proportion); },
                 [] (float s, float e, float value) { return floatMaths::log (juce::jlimit (s, e, value) / s) / floatMaths::log (e / s); },
                 [] (float s, float e, float value) { return juce::jlimit (s, e, value); } };
    }

    namespace
    {
        using ToText = juce::String (*) (float);
        using FromText = float (*) (const juce::String&);

        FloatParameter makeFloat (const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
                                  float defaultValue, ToText toText, FromText fromText)
        {
            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withStringFromValueFunction ([toText] (float v, int) { return toText (v); })
                                  .withValueFromStringFunction ([fromText] (const juce::String& t) { return fromText (t); });

            return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name, range,
                                                                defaultValue, attributes);
        }
    }

    FloatParameter percent (const juce::String& id, const juce::String& name, float min, float max, float defaultValue)
    {
        return makeFloat (id, name, { min, max }, defaultValue, percentText, parseNumber);
    }

    FloatParameter frequency (const juce::String& id, const juce::String& name, float min, float max, float defaultValue)
    {
        return makeFloat (id, name, logRange (min, max), defaultValue, frequencyText, parseFrequency);
    }

    FloatParameter balance (const juce::String& id, const juce::String& name, float defaultValue)
    {
        return makeFloat (id, name, { -100.0f, 100.0f }, defaultValue, balanceText, parseBalance);
    }

    FloatParameter decibels (const juce::String& id, const juce::String& name, float min, float max, float defaultValue, float interval)
    {
        return makeFloat (id, name, { min, max, interval }, defaultValue, decibelsText, parseNumber);
    }

    namespace
    {
        template <typename Base>
        struct MonitoringParameter final : Base, corvane::Monitoring
        {
            using Base::Base;
        };

        template <typename Parameter>
        std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, const juce::String& name,
                                                                const juce::StringArray& choices, int defaultIndex)
        {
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
        return std::make_unique<MonitoringParameter<juce::AudioParameterBool>> (juce::ParameterID { id, versionHint }, name, false);
    }

    std::unique_ptr<juce::AudioParameterChoice> monitoringChoice (const juce::String& id, const juce::String& name,
                                                                   const juce::StringArray& choices, int defaultIndex)
    {
        return makeChoice<MonitoringParameter<juce::AudioParameterChoice>> (id, name, choices, defaultIndex);
    }
}
