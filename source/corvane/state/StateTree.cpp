/*
 * Looks up parameter entries and per-instance properties in the state tree, and returns the
 * version and maker strings the build defines. Getters supply the fallback for an absent property.
 * Setters take the tree by value, yet write to the caller's: a ValueTree is a handle to shared
 * data.
 */
#include "StateTree.h"

#include "SafeText.h"

#include <cmath>

namespace corvane
{
    juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& parameterId)
    {
        // A child of another type with the same id is passed over, which getChildWithProperty
        // would not do.
        for (const auto& child : tree)
            if (child.hasType (stateIds::param) && child[stateIds::id].toString() == parameterId)
                return child;

        return {};
    }

    juce::String productVersion()
    {
        // Set by the plug-in build from the VERSION file.
        return JucePlugin_VersionString;
    }

    juce::String makerName()
    {
        return JucePlugin_Manufacturer;
    }

    namespace instance
    {
        juce::String presetName (const juce::ValueTree& state)
        {
            return state.getProperty (stateIds::presetName, "Default").toString();
        }

        void setPresetName (juce::ValueTree state, const juce::String& name)
        {
            state.setProperty (stateIds::presetName, name, nullptr);
        }

        float uiScale (const juce::ValueTree& state)
        {
            // A stored text works too: "1.5" reads as 1.5. Text without a number gives 1, and the
            // test below turns 0, -2 and infinity into 1.
            const auto scale = (float) text::storedNumber (state.getProperty (stateIds::uiScale, 1.0f)).value_or (1.0);
            return std::isfinite (scale) && scale > 0.0f ? scale : 1.0f;
        }

        void setUiScale (juce::ValueTree state, float scale)
        {
            // An editor opening at the scale the state reads already changes nothing the session keeps.
            if (uiScale (state) != scale)
                state.setProperty (stateIds::uiScale, scale, nullptr);
        }

        int mirelFinish (const juce::ValueTree& state)
        {
            return (int) state.getProperty (stateIds::mirelFinish, 1);
        }

        void setMirelFinish (juce::ValueTree state, int finish)
        {
            state.setProperty (stateIds::mirelFinish, finish, nullptr);
        }
    }
}
