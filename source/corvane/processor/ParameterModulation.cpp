/*
 * Keeps one atomic offset per parameter index and adds it to the parameter's own value on request.
 * Each slot stands alone, so relaxed loads and stores are enough and no lock is taken.
 */
#include "ParameterModulation.h"

namespace corvane
{
    ParameterModulation::ParameterModulation (int numParameters)
        : size (numParameters), offsets (std::make_unique<std::atomic<float>[]> ((size_t) numParameters))
    {
        clear();
    }

    void ParameterModulation::setOffset (int parameterIndex, float offset) noexcept
    {
        // An index outside the array is ignored, and a NaN or infinite offset is stored as 0, so
        // it cannot spread into valueOf's sum.
        if (juce::isPositiveAndBelow (parameterIndex, size))
            offsets[(size_t) parameterIndex].store (std::isfinite (offset) ? offset : 0.0f, std::memory_order_relaxed);
    }

    float ParameterModulation::getOffset (int parameterIndex) const noexcept
    {
        return juce::isPositiveAndBelow (parameterIndex, size) ? offsets[(size_t) parameterIndex].load (std::memory_order_relaxed)
                                                               : 0.0f;
    }

    void ParameterModulation::clear() noexcept
    {
        for (int i = 0; i < size; ++i)
            offsets[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }

    float ParameterModulation::valueOf (const juce::AudioParameterFloat& parameter) const noexcept
    {
        const auto base = parameter.get();
        const auto offset = getOffset (parameter.getParameterIndex());

        if (offset == 0.0f)
            return base;

        // The sum is held inside the range: base 90 with offset 20 in 0..100 gives 100.
        const auto& range = parameter.getNormalisableRange();
        return juce::jlimit (range.start, range.end, base + offset);
    }
}
