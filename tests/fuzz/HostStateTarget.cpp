// A host's stored state, as setStateInformation gets it from a session file.
#include "FuzzTarget.h"

namespace fuzz
{
    namespace
    {
        juce::String describe (const juce::MemoryBlock& state)
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String ("no XML");
        }

        // The parameter tree reads a parameter from the first child of any type carrying its ID: a loaded
        // state holds one such child for each, and it is a "PARAM".
        void expectOneParamChildEach (const juce::MemoryBlock& state)
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            expect (xml != nullptr, "a saved state is XML");
            juce::StringArray parameterIds, ids;

            for (auto* parameter : processor().getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    parameterIds.add (ranged->paramID);

            for (auto* child : xml->getChildIterator())
            {
                if (! parameterIds.contains (child->getStringAttribute ("id")))
                    continue;

                if (child->getTagName() != "PARAM" || ids.contains (child->getStringAttribute ("id")))
                    fail ("a loaded state names each parameter once, in a PARAM child (" + describe (state) + ")");

                ids.add (child->getStringAttribute ("id"));
            }
        }

        std::vector<Input> seeds()
        {
            auto& p = processor();
            auto& presets = p.getPresetManager();
            std::vector<Input> all { baselineState() };

            // Every factory preset, and one with the other A/B slot holding a different sound.
            for (int i = 0; i < (int) presets.getEntries().size(); ++i)
            {
                presets.loadPreset (i);
                all.push_back (stateOf (p));
            }

            p.getABCompare().select (1);
            presets.loadPreset (0);
            all.push_back (stateOf (p));
            p.getABCompare().select (0);
            all.push_back (stateOf (p));

            restoreBaseline();
            return all;
        }

        void run (const Input& input)
        {
            auto& p = processor();
            p.setStateInformation (input.getData(), (int) input.getSize());

            // Refused, the baseline stays; accepted, the state stays what it became through a save and load.
            if (const auto loaded = stateOf (p); loaded != baselineState())
            {
                expectOneParamChildEach (loaded);
                p.setStateInformation (loaded.getData(), (int) loaded.getSize());
                if (const auto again = stateOf (p); again != loaded)
                    fail ("an accepted state saves and loads back the same (" + describe (loaded) + " came back as " + describe (again) + ")");
            }

            expectSaneParametersAndAudio (p);
            restoreBaseline();
        }

        const Registration registration ({ "host-state", seeds, run });
    }
}
