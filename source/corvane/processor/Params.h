#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's parameter factories: one place for every value text and parser.
namespace corvane::params
{
    constexpr int versionHint = 1;

    // Nearest integer, halves to the even neighbour (99.5 -> 100, 100.5 -> 100).
    float roundHalfEven (float value) noexcept;

    // Trims, keeps "0123456789.,-+eE", reads "," as "." and an empty result as 0.
    float parseNumber (const juce::String& text);

    juce::String percentText (float value);
    juce::String frequencyText (float value);
    juce::String balanceText (float value);
    juce::String decibelsText (float value);

    float parseFrequency (const juce::String& text);
    float parseBalance (const juce::String& text);

    // Continuous parameters hold values on a decimal grid far finer than any text shows: a typed value is
    // stored as typed, and a stored value loads as itself (normalising and back lands on the same step).
    // Linear: steps of 10^-5 of the range's decade (0.001 over 0..200); log: six significant digits.
    constexpr int linearGridDigits = 5;
    constexpr int logGridDigits = 6;
    float onLinearGrid (float value, float start, float end) noexcept;
    float onLogGrid (float value, float start, float end) noexcept;

    juce::NormalisableRange<float> linearRange (float start, float end);
    juce::NormalisableRange<float> logRange (float start, float end);

    using FloatParameter = std::unique_ptr<juce::AudioParameterFloat>;

    FloatParameter percent (const juce::String& id, const juce::String& name, float min, float max, float defaultValue);
    FloatParameter frequency (const juce::String& id, const juce::String& name, float min, float max, float defaultValue);
    FloatParameter balance (const juce::String& id, const juce::String& name, float defaultValue);
    // Choices read back whatever their case ("linear" is "Linear").
    std::unique_ptr<juce::AudioParameterChoice> choice (const juce::String& id, const juce::String& name,
                                                         const juce::StringArray& choices, int defaultIndex);

    FloatParameter decibels (const juce::String& id, const juce::String& name, float min, float max, float defaultValue, float interval);

    // Parameters marked as monitoring (see corvane/state/Monitoring.h).
    std::unique_ptr<juce::AudioParameterBool> monitoringSwitch (const juce::String& id, const juce::String& name);
    std::unique_ptr<juce::AudioParameterChoice> monitoringChoice (const juce::String& id, const juce::String& name,
                                                                   const juce::StringArray& choices, int defaultIndex);
}
