/*
 * Builds, once at construction, the list of parameters a CLAP host sees, and converts values and
 * texts between the host's plain units and JUCE's 0 to 1. The position in entries is the host's
 * parameter index, and byId is a sorted side table of ids pointing into it. Entry pointers and
 * positions are handed out, so entries must not change afterwards. An event or query arrives with
 * an id, goes through find() and then to one of the conversions.
 */
#include "ClapParameters.h"

#include <algorithm>

namespace corvane::clap
{
    namespace
    {
        void copyText (const juce::String& source, char* destination, size_t size)
        {
            if (size == 0)
                return;

            source.copyToUTF8 (destination, size);
        }
    }

    clap_id ParameterTable::idFor (const juce::String& parameterId) noexcept
    {
        // The mask turns a hash of -1 into 0x7fffffff, so CLAP_INVALID_ID, which has all its bits
        // set, cannot come out of here.
        return (clap_id) parameterId.hashCode() & 0x7fffffffu;
    }

    ParameterTable::ParameterTable (juce::AudioProcessor& processor)
    {
        auto* bypass = processor.getBypassParameter();

        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            // A skipped parameter makes positions here differ from the processor's own indices,
            // which is why Entry keeps both apart and findByIndex() has to search.
            if (ranged == nullptr)
                continue;

            Entry entry;
            entry.parameter = ranged;
            entry.index = ranged->getParameterIndex();
            entry.id = idFor (ranged->paramID);
            entry.flags = CLAP_PARAM_IS_AUTOMATABLE;

            const auto isChoice = dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr;
            const auto stepped = ranged->isBoolean() || ranged->isDiscrete() || isChoice
                              || dynamic_cast<juce::AudioParameterInt*> (ranged) != nullptr;

            if (stepped)
                entry.flags |= CLAP_PARAM_IS_STEPPED;
            else
                entry.flags |= CLAP_PARAM_IS_MODULATABLE;

            if (p == bypass)
                entry.flags |= CLAP_PARAM_IS_BYPASS;

            entries.push_back (entry);
        }

        for (size_t i = 0; i < entries.size(); ++i)
            byId.emplace_back (entries[i].id, i);

        // Pairs sort by id first, the order that the binary search in find() relies on.
        std::sort (byId.begin(), byId.end());
        // Two JUCE IDs of one hash would make both unreachable for the host.
        jassert (std::adjacent_find (byId.begin(), byId.end(), [] (const auto& a, const auto& b) { return a.first == b.first; })
                 == byId.end());
    }

    const ParameterTable::Entry* ParameterTable::find (clap_id id) const noexcept
    {
        // lower_bound() may land on a larger id or on the end, hence both checks below: with ids 3
        // and 8, a search for 5 lands on 8 and gives null.
        const auto found = std::lower_bound (byId.begin(), byId.end(), id, [] (const auto& e, clap_id value) { return e.first < value; });
        return found != byId.end() && found->first == id ? &entries[found->second] : nullptr;
    }

    const ParameterTable::Entry* ParameterTable::findById (const juce::String& parameterId) const noexcept
    {
        return find (idFor (parameterId));
    }

    const ParameterTable::Entry* ParameterTable::findByIndex (int index) const noexcept
    {
        for (const auto& entry : entries)
            if (entry.index == index)
                return &entry;

        return nullptr;
    }

    void ParameterTable::describe (size_t position, clap_param_info_t& info) const
    {
        const auto& entry = entries[position];
        const auto& range = entry.parameter->getNormalisableRange();

        info = {};
        info.id = entry.id;
        info.flags = entry.flags;
        info.cookie = nullptr;
        copyText (entry.parameter->getName (CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));
        copyText ({}, info.module, sizeof (info.module));
        info.min_value = range.start;
        info.max_value = range.end;
        // JUCE keeps the default as 0 to 1, while the host expects it in the units of the minimum
        // and maximum: 0.5 in a linear range of 0 to 10 goes out as 5.
        info.default_value = entry.parameter->convertFrom0to1 (entry.parameter->getDefaultValue());
    }

    double ParameterTable::plainValue (const Entry& entry) noexcept
    {
        return entry.parameter->convertFrom0to1 (entry.parameter->getValue());
    }

    float ParameterTable::normalised (const Entry& entry, double plain) noexcept
    {
        // NaN or infinity keeps the current value. A finite value is clamped: 14 in a range of 0
        // to 10 counts as 10 and gives 1.0.
        if (! std::isfinite (plain))
            return entry.parameter->getValue();

        const auto& range = entry.parameter->getNormalisableRange();
        return entry.parameter->convertTo0to1 (juce::jlimit (range.start, range.end, (float) plain));
    }

    bool ParameterTable::toText (const Entry& entry, double plain, char* text, uint32_t size)
    {
        if (text == nullptr || size == 0)
            return false;

        // 128 characters, as the VST3 asks for.
        copyText (entry.parameter->getText (normalised (entry, plain), 128), text, size);
        return true;
    }

    bool ParameterTable::fromText (const Entry& entry, const char* text, double& plain)
    {
        if (text == nullptr)
            return false;

        // plain is written before the check, so a caller may use it only when this returns true.
        plain = entry.parameter->convertFrom0to1 (entry.parameter->getValueForText (juce::String::fromUTF8 (text)));
        return std::isfinite (plain);
    }
}
