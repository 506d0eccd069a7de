#include "HostState.h"

#include "SafeXml.h"
#include "Snapshot.h"
#include "StateTree.h"

namespace corvane::hostState
{
    namespace
    {
        // Every parameter gets exactly one "PARAM" child holding a value it accepts: missing ones take
        // their default, so a state from an older version does not leave new parameters where they were.
        void completeParameters (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
        {
            for (auto* p : parameters.processor.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

                if (ranged == nullptr)
                    continue;

                auto child = paramChild (tree, ranged->paramID);

                if (! child.isValid())
                {
                    child = juce::ValueTree (stateIds::param);
                    child.setProperty (stateIds::id, ranged->paramID, nullptr);
                    child.setProperty (stateIds::value, ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
                    tree.appendChild (child, nullptr);
                }
                else
                {
                    // JUCE asserts on values outside the range and on values that are not numbers.
                    child.setProperty (stateIds::value,
                                       ranged->convertFrom0to1 (normalisedFromStored (*ranged, child[stateIds::value])),
                                       nullptr);
                }

                // The parameter tree reads the first child of any type with the parameter's ID, unchecked:
                // only this "PARAM" child keeps it (a "PARCM" one with a huge exponent overflowed JUCE's parser).
                for (auto other = tree.getNumChildren(); --other >= 0;)
                {
                    const auto sibling = tree.getChild (other);

                    if (sibling != child && sibling[stateIds::id].toString() == ranged->paramID)
                        tree.removeChild (other, nullptr);
                }
            }
        }
    }

    void save (juce::AudioProcessorValueTreeState& parameters, const ABCompare& ab, juce::MemoryBlock& destination)
    {
        auto stored = parameters.copyState();
        stored.appendChild (ab.toTree(), nullptr);
        stored.setProperty (stateIds::stateVersion, currentStateVersion, nullptr);
        stored.setProperty (stateIds::savedBy, productVersion(), nullptr);

        if (auto xml = stored.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }

    bool load (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters, ABCompare& ab,
               const Migration& migrate)
    {
        auto xml = xml::fromHostBlob (data, sizeInBytes);

        // Exact: hasTagName ignores case and asserts when only the case differs.
        if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
            return false;

        auto tree = xml::toTree (*xml);

        // A negative version would otherwise mean billions of migration steps.
        for (auto version = juce::jmax (0, (int) tree.getProperty (stateIds::stateVersion, 0));
             version < currentStateVersion; ++version)
            migrate (tree, version);

        completeParameters (parameters, tree);

        tree.removeProperty (stateIds::stateVersion, nullptr);
        tree.removeProperty (stateIds::savedBy, nullptr);

        // Only the first counts; stale extra copies must not come back at the next load.
        const auto abTree = tree.getChildWithName (stateIds::abCompare);

        while (tree.getChildWithName (stateIds::abCompare).isValid())
            tree.removeChild (tree.getChildWithName (stateIds::abCompare), nullptr);

        parameters.replaceState (tree);
        settleToState (parameters);
        ab.restoreFromTree (abTree);
        return true;
    }
}
