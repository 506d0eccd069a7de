/*
 * Carries parameter values between the live parameters and stored trees. Snapshots and resets are
 * limited to what isSoundParameter accepts, so they leave bypass and monitoring alone, while the
 * settle functions cover those too. Stored values pass through normalisedFromStored before they
 * reach a parameter. applySnapshot and resetToDefaults then write with setAsGesture; the settle
 * functions set the value with no gesture around it.
 */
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
            // Stored in the parameter's own units: 0.25 on a linear 0 to 200 range is kept as 50.
            child.setProperty (stateIds::value, p->convertFrom0to1 (p->getValue()), nullptr);
            snapshot.appendChild (child, nullptr);
        }

        return snapshot;
    }

    void applySnapshot (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& tree, Unnamed unnamed)
    {
        // Only parameters the tree lacks move here, so a named one goes straight to its stored
        // value.
        if (unnamed == Unnamed::takeDefault)
            for (auto* p : snapshotParameters (parameters))
                if (! tree.getChildWithProperty (stateIds::id, p->paramID).isValid())
                    setAsGesture (*p, p->getDefaultValue());

        for (const auto& child : tree)
        {
            // An id without a parameter is skipped, and of two children with one id the later
            // stands. A child with no value yields the default.
            if (auto* p = parameters.getParameter (child[stateIds::id].toString()); p != nullptr && isSoundParameter (*p))
                setAsGesture (*p, normalisedFromStored (*p, child[stateIds::value]));
        }
    }

    void resetToDefaults (juce::AudioProcessorValueTreeState& parameters)
    {
        // The trip through the plain value snaps the default to the parameter's steps, as a stored
        // value would be.
        for (auto* p : snapshotParameters (parameters))
            setAsGesture (*p, p->convertTo0to1 (p->convertFrom0to1 (p->getDefaultValue())));
    }

    float normalisedFromStored (const juce::RangedAudioParameter& parameter, const juce::var& plainValue)
    {
        const auto& range = parameter.getNormalisableRange();
        const auto stored = text::storedNumber (plainValue);
        const auto plain = stored.has_value() ? (float) *stored : 0.0f;

        // Checked after narrowing to float: 1e300 is finite as a double but not as a float and
        // gives the default, whereas 250 on a 0 to 200 range is clamped to 200.
        if (! stored.has_value() || ! std::isfinite (plain))
            return parameter.getDefaultValue();

        // JUCE asserts when asked to normalise a value outside the range; the parameter's own conversion
        // snaps to its steps, so a switch stored as 0.3 loads as off.
        return parameter.convertTo0to1 (juce::jlimit (range.start, range.end, plain));
    }

    void settleToStored (juce::RangedAudioParameter& parameter, const juce::var& plainValue)
    {
        // Compares exactly, without the tolerance of setAsGesture, so even a tiny difference is
        // settled.
        if (const auto target = normalisedFromStored (parameter, plainValue); parameter.getValue() != target)
            parameter.setValueNotifyingHost (target);
    }

    void settleToState (juce::AudioProcessorValueTreeState& parameters)
    {
        // A parameter without a "PARAM" child in the state keeps its value.
        for (auto* p : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (const auto child = paramChild (parameters.state, ranged->paramID); child.isValid())
                    settleToStored (*ranged, child[stateIds::value]);
    }

    UndoSettler::UndoSettler (juce::AudioProcessorValueTreeState& p, const juce::UndoManager& um)
        : parameters (p), undoManager (um)
    {
        parameters.state.addListener (this);
    }

    UndoSettler::~UndoSettler()
    {
        // Uses parameters once more, so they must outlive the settler.
        parameters.state.removeListener (this);
    }

    void UndoSettler::valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property)
    {
        // Ordinary edits of the tree reach this listener too; the undo test keeps it from
        // answering them.
        if (property.toString() != stateIds::value || ! child.hasType (stateIds::param) || ! undoManager.isPerformingUndoRedo())
            return;

        if (auto* p = parameters.getParameter (child[stateIds::id].toString()))
            settleToStored (*p, child[stateIds::value]);
    }

    void setAsGesture (juce::RangedAudioParameter& parameter, float normalisedTarget)
    {
        // Returning before the gesture opens keeps begin and end paired.
        if (std::abs (normalisedTarget - parameter.getValue()) < 1.0e-7f)
            return;

        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedTarget);
        parameter.endChangeGesture();
    }
}
