/*
 * Turns a preset name and ID=VALUE texts into parameter state on a processor, and turns that state
 * back into text for tables, summaries and error messages. A preset replaces the starting state,
 * so settings belong after applyPreset. Each setting goes through findParameter and then one of
 * two parsers, for booleans or for ranges, which return a normalised 0 to 1 value or nothing.
 * Failures come back as a SettingOutcome with an error text; clamped values only add a warning and
 * still apply.
 */
#include "ParameterSettings.h"

#include "corvane/state/SafeText.h"

#include <cmath>

namespace render
{
    namespace
    {
        // Only what the user can actually type as a number: no "nan", "inf" or trailing text. A number past
        // any range (1e99999) is an infinity, which the range clamps and warns about.
        std::optional<float> plainNumber (const juce::String& text)
        {
            if (const auto number = corvane::text::wholeNumber (text))
                return (float) *number;

            return std::nullopt;
        }

        // The magnitude of the first number in a text such as "12.0 kHz" or "100 L".
        std::optional<double> leadingMagnitude (const juce::String& text)
        {
            // The sign is not in the search set, so "-6 dB" starts at the 6 and yields 6. Typed
            // text and range end are reduced the same way before they are compared.
            const auto start = text.indexOfAnyOf ("0123456789.");

            if (start < 0)
                return std::nullopt;

            // A decimal comma is read as a point, so "1,5 kHz" gives 1.5. The unit's "k" is not
            // applied, which is why the result only compares texts in the same unit.
            const auto number = corvane::text::leadingNumber (
                text.substring (start).initialSectionContainingOnly ("0123456789.,").replaceCharacter (',', '.'));
            return number.has_value() ? std::optional<double> (std::abs (*number)) : std::nullopt;
        }

        // getText and getValueForText are private in JUCE's concrete parameters; hosts reach them through the base.
        juce::String textFor (const juce::AudioProcessorParameter& parameter, float normalised)
        {
            // The 100 is the maximum text length the base class asks for, not a value.
            return parameter.getText (normalised, 100);
        }

        float valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
        {
            return parameter.getValueForText (text);
        }

        // Asks for the text at normalised 0 and 1, so the ends appear in the units the user sees.
        juce::String rangeText (const juce::RangedAudioParameter& parameter)
        {
            return parameter.isBoolean() ? juce::String ("on or off") : textFor (parameter, 0.0f) + " .. " + textFor (parameter, 1.0f);
        }

        juce::String validIds (juce::AudioProcessor& processor)
        {
            juce::StringArray ids;

            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    ids.add (ranged->getParameterID());

            return ids.joinIntoString (", ");
        }

        // Expects a normalised value, not one in the parameter's units. The host-notifying setter
        // is used so that the parameter's listeners hear of the change.
        void setNormalised (juce::RangedAudioParameter& parameter, float normalised)
        {
            parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
        }

        // The display text of the default serves as the example for a ranged parameter, so the
        // message shows a form with the parameter's own unit.
        juce::String badValue (const juce::RangedAudioParameter& parameter, const ParameterSetting& setting)
        {
            const auto example = parameter.isBoolean() ? juce::String ("on, off, yes, no, true, false, 1 or 0")
                                                       : "a number from " + juce::String (parameter.getNormalisableRange().start)
                                                             + " to " + juce::String (parameter.getNormalisableRange().end)
                                                             + " or a display text such as '"
                                                             + textFor (parameter, parameter.getDefaultValue()) + "'";
            return "bad value '" + setting.value + "' for " + setting.id + "; expected " + example;
        }

        // Booleans take 0/1 and JUCE's boolean words; the parameter's own parser then decides the value.
        std::optional<float> booleanValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
        {
            if (const auto number = plainNumber (text))
            {
                // "1" and "1.0" both pass; "0.5" or "2" is refused instead of being rounded to a
                // state.
                if (*number == 0.0f || *number == 1.0f)
                    return *number;

                return std::nullopt;
            }

            static const juce::StringArray words { "on", "off", "yes", "no", "true", "false" };

            // The word list is checked first because a boolean parser returns some value for any
            // text, so a typing mistake would otherwise switch the parameter silently. Case is
            // ignored.
            if (! words.contains (text.trim(), true))
                return std::nullopt;

            return valueForText (parameter, text.trim());
        }

        // Returns the normalised value, or nothing when the text makes no sense. A plain number is
        // clamped here in the parameter's units; other text goes to the parameter's parser, and
        // clamping has to be inferred from its result.
        std::optional<float> rangedValue (const juce::RangedAudioParameter& parameter, const ParameterSetting& setting,
                                          SettingOutcome& outcome)
        {
            const auto& range = parameter.getNormalisableRange();
            const auto outOfRange = [&] (float normalised)
            {
                outcome.warnings.add (setting.id + "=" + setting.value + " is outside the range " + rangeText (parameter)
                                      + "; clamped to " + textFor (parameter, normalised));
            };

            if (const auto number = plainNumber (setting.value))
            {
                // Clamping comes before the conversion so the typed number can be compared with
                // the result: in a range of 0 to 200, 250 becomes 200, differs, and is warned
                // about, while 200 passes quietly.
                const auto clamped = juce::jlimit (range.start, range.end, *number);
                const auto normalised = parameter.convertTo0to1 (clamped);

                if (clamped != *number)
                    outOfRange (normalised);

                return normalised;
            }

            // Parsers read any text; a value without a digit only counts when it is a display text itself ("C").
            const auto normalised = valueForText (parameter, setting.value);
            // The value is turned back into text to see what the parser understood. Input such as
            // "abc" that comes back as "0.0 dB" is refused below.
            const auto shown = textFor (parameter, normalised);

            if (! setting.value.containsAnyOf ("0123456789") && ! setting.value.trim().equalsIgnoreCase (shown.trim()))
                return std::nullopt;

            // The parser clamps, so a result on a range end is checked against that end's own number.
            if (normalised <= 0.0f || normalised >= 1.0f)
            {
                const auto typed = leadingMagnitude (setting.value);
                const auto limit = leadingMagnitude (shown);

                // The tolerance is one part in ten thousand of the limit, and at least 0.0001, to
                // absorb rounding. With a limit shown as "12.0 dB" it is 0.0012: "18 dB" differs
                // by 6 and warns, "12 dB" does not. If either text has no number, no warning is
                // given.
                if (typed.has_value() && limit.has_value() && std::abs (*typed - *limit) > 1.0e-4 * std::max (1.0, *limit))
                    outOfRange (normalised);
            }

            return normalised;
        }
    }

    juce::StringArray presetNames (corvane::CorvaneProcessor& processor)
    {
        juce::StringArray names { initPreset, defaultPreset };

        for (const auto& entry : processor.getPresetManager().getEntries())
            names.add (entry.name);

        return names;
    }

    // An exact ID wins wherever it stands in the list; otherwise the first match ignoring case is
    // returned. The result is null for an unknown ID, and the processor keeps ownership of the
    // parameter.
    juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
    {
        juce::RangedAudioParameter* caseInsensitiveMatch = nullptr;

        for (auto* parameter : processor.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                if (ranged->getParameterID() == id)
                    return ranged;

                if (caseInsensitiveMatch == nullptr && ranged->getParameterID().equalsIgnoreCase (id))
                    caseInsensitiveMatch = ranged;
            }
        }

        return caseInsensitiveMatch;
    }

    // On an error the processor may already have been changed: an unknown name is found only after
    // Init was loaded. Callers must check ok() before rendering.
    SettingOutcome applyPreset (corvane::CorvaneProcessor& processor, const juce::String& name)
    {
        SettingOutcome outcome;
        auto& presets = processor.getPresetManager();
        const auto wanted = name.trim();

        // Returns true when the file must not be loaded. It replaces the default usage code with
        // exitPreset, so a damaged file is told apart from a mistyped name.
        const auto refuseFile = [&outcome, &presets] (const juce::File& file)
        {
            if (const auto problem = presets.problemWithPresetFile (file); problem.isNotEmpty())
            {
                outcome.error = "cannot use the preset file " + file.getFullPathName() + ": " + problem;
                outcome.code = exitPreset;
            }

            return ! outcome.ok();
        };

        if (wanted.equalsIgnoreCase (defaultPreset))
        {
            // The file is checked only when the user has set a Default; without one there is no
            // file to refuse.
            if (presets.hasUserDefault() && refuseFile (presets.defaultFile()))
                return outcome;

            presets.loadDefault();
            return outcome;
        }

        // Every other render starts from Init, so a command line means the same on every machine
        // whatever Default its user has set.
        presets.loadInit();

        if (wanted.isEmpty() || wanted.equalsIgnoreCase (initPreset))
            return outcome;

        const auto& entries = presets.getEntries();
        // Names are compared without case, and the first entry wins if two names match.
        const auto found = std::find_if (entries.begin(), entries.end(),
                                         [&] (const corvane::PresetEntry& e) { return e.name.equalsIgnoreCase (wanted); });

        if (found == entries.end())
        {
            outcome.error = "unknown preset '" + name + "'; available presets: " + presetNames (processor).joinIntoString (", ");
            return outcome;
        }

        // Only user presets have a file to check, and the check has to come before the load.
        if (! found->isFactory && refuseFile (found->file))
            return outcome;

        // The index passed on is the entry's position in the list from getEntries(), so the search
        // must run over that same list, unsorted and unfiltered.
        presets.loadPreset ((int) std::distance (entries.begin(), found));
        return outcome;
    }

    // The parameter is written only after its value has been accepted, so a refused setting leaves
    // it as it was.
    SettingOutcome applySetting (juce::AudioProcessor& processor, const ParameterSetting& setting)
    {
        SettingOutcome outcome;
        auto* parameter = findParameter (processor, setting.id);

        if (parameter == nullptr)
        {
            outcome.error = "unknown parameter '" + setting.id + "'; valid IDs: " + validIds (processor);
            return outcome;
        }

        // An empty value is refused before either parser sees it, since a parser could read it as
        // some number. Only the ranged branch can add warnings.
        const auto normalised = setting.value.isEmpty() ? std::nullopt
                              : parameter->isBoolean()  ? booleanValue (*parameter, setting.value)
                                                        : rangedValue (*parameter, setting, outcome);

        if (! normalised.has_value())
        {
            outcome.error = badValue (*parameter, setting);
            return outcome;
        }

        setNormalised (*parameter, *normalised);
        return outcome;
    }

    juce::String parameterTable (juce::AudioProcessor& processor)
    {
        juce::String table;

        for (auto* parameter : processor.getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                // Padding widens short texts but does not cut long ones, so an ID over 11
                // characters shifts the rest of its line.
                table << "  " << ranged->getParameterID().paddedRight (' ', 11) << ranged->getName (100).paddedRight (' ', 16)
                      << rangeText (*ranged) << ", default " << textFor (*ranged, ranged->getDefaultValue()) << "\n";
            }
        }

        return table;
    }

    juce::String describeSettings (juce::AudioProcessor& processor)
    {
        juce::StringArray changed;

        // Normalised values are compared, so one tolerance suits all units; it keeps float
        // rounding from listing an untouched parameter as changed.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (std::abs (ranged->getValue() - ranged->getDefaultValue()) > 1.0e-6f)
                    changed.add (ranged->getParameterID() + " " + ranged->getCurrentValueAsText());

        return changed.isEmpty() ? juce::String ("defaults") : changed.joinIntoString (", ");
    }
}
