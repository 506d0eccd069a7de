// Text for a parameter: typed into a knob or pasted, given to the renderer's --set, or stored as a value.
#include "FuzzTarget.h"

#include "ParameterSettings.h"
#include "corvane/state/Snapshot.h"

#include <cmath>

namespace fuzz
{
    namespace
    {
        bool isNormalised (float value)
        {
            return std::isfinite (value) && value >= 0.0f && value <= 1.0f;
        }

        std::vector<Input> seeds()
        {
            std::vector<Input> all;

            // Each parameter's own texts at its ends and default, and numbers as users type them.
            for (auto* p : processor().getParameters())
                for (auto value : { 0.0f, p->getDefaultValue(), 1.0f })
                    all.push_back (inputOf (p->getText (value, 64)));

            for (auto* text : { "150", "-3.5 dB", "1,5 kHz", "+12", "1e3", "L30", "R 100", "C", "on", "Linear" })
                all.push_back (inputOf (text));

            return all;
        }

        void run (const Input& input)
        {
            auto& p = processor();
            const auto text = textOf (input);

            for (auto* parameter : p.getParameters())
            {
                const auto typed = parameter->getValueForText (text);
                expect (isNormalised (typed), "typed text gives a value in 0..1");

                // The text a value is shown as reads back as the same text.
                const auto shown = parameter->getText (typed, 64);
                if (const auto again = parameter->getText (parameter->getValueForText (shown), 64); again != shown)
                    fail ("a parameter's text reads back as the same text (" + parameter->getName (64) + ": \"" + shown
                          + "\" read back as \"" + again + "\")");

                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                {
                    expect (isNormalised (corvane::normalisedFromStored (*ranged, text)), "a stored text value gives a value in 0..1");

                    const auto before = parameter->getValue();
                    const auto outcome = render::applySetting (p, { ranged->paramID, text });

                    if (! outcome.ok())
                        expect (parameter->getValue() == before, "a refused --set changes nothing");
                }
            }

            render::describeSettings (p);
            expectSaneParametersAndAudio (p);
            restoreBaseline();
        }

        const Registration registration ({ "parameter-text", seeds, run });
    }
}
