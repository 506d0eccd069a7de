/*
 * Works out the value a mouse-wheel notch leads to, in a parameter's own units. Most rules rest on
 * nextMultiple, which snaps to a grid; time rules first pick the grid from the value's size, and
 * list rules walk fixed stops. defaultFor chooses among them from the parameter's type, range and
 * sample text. Apart from list, the rules do not clamp, so the caller has to keep the result
 * within the parameter's range.
 */
#include "WheelRules.h"

#include <algorithm>
#include <cmath>

namespace wheel
{
    namespace
    {
        // The 0.001 tolerance makes a value that is a rounding error away from a multiple count as
        // being on it. With step 1, going up from 2.9995 gives 4, not a barely visible move to 3;
        // from 2.5 the results are 3 up and 2 down.
        float nextMultiple (float v, float s, int direction)
        {
            if (direction <= 0)
                return (std::ceil (v / s - 0.001f) - 1.0f) * s;

            return (std::floor (v / s + 0.001f) + 1.0f) * s;
        }

        float timeStepFor (float probe)
        {
            static constexpr std::pair<float, float> steps[] = {
                { 0.1f, 0.01f }, { 1.0f, 0.1f }, { 5.0f, 0.5f }, { 20.0f, 1.0f }, { 50.0f, 2.0f }, { 100.0f, 5.0f },
                { 200.0f, 10.0f }, { 500.0f, 20.0f }, { 1000.0f, 50.0f }, { 2000.0f, 100.0f }, { 5000.0f, 200.0f }
            };

            for (const auto& [below, step] : steps)
                if (probe < below)
                    return step;

            return 500.0f;
        }

        float stepTime (float ms, int direction, bool fine)
        {
            // The nudge picks the step of the side being entered when the value sits on a table
            // limit. From 20 ms, down probes 19.998 and steps by 1 to 19, while up probes 20.002
            // and steps by 2 to 22.
            const auto probe = ms * (direction <= 0 ? 0.9999f : 1.0001f);
            const auto step = timeStepFor (probe) * (fine ? 0.2f : 1.0f);
            return nextMultiple (ms, step, direction);
        }
    }

    Rule linear (float step)
    {
        return [step] (float v, int direction, bool fine)
        {
            return nextMultiple (v, fine ? step * 0.2f : step, direction);
        };
    }

    Rule list (std::vector<float> stops)
    {
        return [stops = std::move (stops)] (float v, int direction, bool)
        {
            if (stops.empty())
                return v;

            // A stop within 0.1 % of the value (0.001 at least) counts as the current one and is
            // skipped. Past either end the outermost stop is returned.
            const auto t = std::max (std::abs (v), 1.0f) * 0.001f;

            if (direction <= 0)
            {
                for (auto it = stops.rbegin(); it != stops.rend(); ++it)
                    if (*it < v - t)
                        return *it;

                return stops.front();
            }

            for (const auto stop : stops)
                if (stop > v + t)
                    return stop;

            return stops.back();
        };
    }

    Rule time()
    {
        return stepTime;
    }

    Rule seconds()
    {
        return [] (float v, int direction, bool fine) { return stepTime (v * 1000.0f, direction, fine) / 1000.0f; };
    }

    std::vector<float> ratioStops (float end)
    {
        std::vector<float> stops;

        for (const auto stop : { 1.0f, 2.0f, 3.0f, 4.0f })
            if (stop <= end + 0.001f)
                stops.push_back (stop);

        for (float stop = 6.0f; stop <= 24.0f && stop <= end + 0.001f; stop += 2.0f)
            stops.push_back (stop);

        // An end of 5 gives 1, 2, 3, 4, 5 and an end of 30 gives the stops up to 24, then 30. The
        // list is never empty, so back() is valid here.
        if (stops.empty() || stops.back() < end - 0.001f)
            stops.push_back (end);

        return stops;
    }

    Rule defaultFor (juce::RangedAudioParameter& parameter)
    {
        if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr
            || dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr
            || dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            return linear (1.0f);

        const auto& base = static_cast<juce::AudioProcessorParameter&> (parameter);
        const auto text = base.getText (0.5f, 32).trim();
        const auto& range = parameter.getNormalisableRange();
        const auto span = range.end - range.start;

        if (text.endsWith (" dB"))
            return linear (span < 12.0f ? 0.5f : 1.0f);

        if (text.endsWith (" ms") || text.endsWith (" s"))
        {
            const auto mid = range.convertFrom0to1 (0.5f);
            const auto shown = text.retainCharacters ("0123456789.").getFloatValue() * (text.endsWith (" ms") ? 1.0f : 1000.0f);

            // Tells the stored unit from the shown one by comparing them at mid-range. A parameter
            // storing 0.05 and showing "50 ms" gives 1000, so it holds seconds; one storing 50
            // gives 1. The margin of 50 allows for rounded text.
            if (mid > 0.0f && std::abs (shown / mid - 1000.0f) < 50.0f)
                return seconds();

            return time();
        }

        if (text.endsWith (": 1"))
            return list (ratioStops (range.end));

        if (text.endsWith ("%"))
            return linear (span < 50.0f ? 1.0f : 5.0f);

        return {};
    }
}
