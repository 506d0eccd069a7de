#include "Snapshot.h"

#include "StateTree.h"

#include "Monitoring.h"
#include "SafeText.h"

#include <cmath>

namespace corvane
{
    bool isSoundParameter (const juce::AudioProcessorParameter& parameter) noexcept
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
        return ranged != nullptr && ranged->paramID != stateIds::bypass && ! isMonitoring (parameter);
    }

    std::vector<juce::RangedAudioParameter*> snapshotParameters (juce::AudioProcessorValueTreeState& parameters)
    {
        std::vector<juce::RangedAudioParameter*> result;

        for (auto* p : parameters.processor.getParameters())
            if (isSoundParameter (*p))
                result.push_back (static_cast<juce::RangedAudioParameter*> (p));

        return result;
    }

    juce::ValueTree buildSnapshot (juce::AudioProcessorValueTreeState& parameters)
    {
        juce::ValueTree snapshot (stateIds::snapshot);

        for (auto* p : snapshotParameters (parameters))
        {
            juce::ValueTree child (stateIds::param);
            child.setProperty (stateIds::id, p->paramID, nullptr);
            child.setProperty (stateIds::value, p->convertFrom0to1 (p->getValue()), nullptr);
            snapshot.appendChild (child, nullptr);
        }

        return snapshot;
    }

    void applySnapshot (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree, Unnamed unnamed)
    {
        if (unnamed == Unnamed::takeDefault)
            for (auto* p : snapshotParameters (parameters))
                if (! tree.getChildWithProperty (stateIds::id, p->paramID).isValid())
                    setAsGesture (*p, p->getDefaultValue());

        for (const auto& child : tree)
        {
            if (auto* p = parameters.getParameter (child[stateIds::id].toString()); p != nullptr && isSoundParameter (*p))
                setAsGesture (*p, normalisedFromStored (*p, child[stateIds::value]));
        }
    }

    void resetToDefaults (juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* p : snapshotParameters (parameters))
            setAsGesture (*p, p->convertTo0to1 (p->convertFrom0to1 (p->getDefaultValue())));
    }

    float normalisedFromStored (const juce::RangedAudioParameter& parameter, const juce::var& plainValue)
    {
        const auto& range = parameter.getNormalisableRange();
        const auto stored = text::storedNumber (plainValue);
        const auto plain = stored.has_value() ? (float) *stored : 0.0f;

        if (! stored.has_value() || ! std::isfinite (plain))
            return parameter.getDefaultValue();

        // JUCE asserts when asked to normalise a value outside the range.
        return range.convertTo0to1 (juce::jlimit (range.start, range.end, plain));
    }

    void setAsGesture (juce::RangedAudioParameter& parameter, float normalisedTarget)
    {
        if (std::abs (normalisedTarget - parameter.getValue()) < 1.0e-7f)
            return;

        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedTarget);
        parameter.endChangeGesture();
    }
}
