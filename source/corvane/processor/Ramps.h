#pragma once

#include "corvane/processor/FloatMaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace corvane
{
    // JUCE's SmoothedValue step for step, plus runs of values worked out in a register: getNextValue
    // keeps the value in memory, so a loop of it waits on a store and a load for every sample.
    template <typename Derived>
    class Ramp : public juce::SmoothedValueBase<Derived>
    {
    public:
        void reset (double sampleRate, double rampLengthInSeconds) noexcept
        {
            stepsToTarget = (int) std::floor (rampLengthInSeconds * sampleRate);
            this->setCurrentAndTargetValue (this->target);
        }

        void setTargetValue (float newValue) noexcept
        {
            if (newValue == this->target)
                return;

            if (stepsToTarget <= 0)
            {
                this->setCurrentAndTargetValue (newValue);
                return;
            }

            this->target = newValue;
            this->countdown = stepsToTarget;
            step = Derived::stepFor (this->currentValue, this->target, this->countdown);
        }

        float getNextValue() noexcept
        {
            float value = this->target;
            run (1, [&value] (int, float next) { value = next; });
            return value;
        }

        // The next n values, exactly as n calls of getNextValue give them.
        void nextValues (float* destination, int n) noexcept
        {
            run (n, [destination] (int i, float next) { destination[i] = next; });
        }

        void skip (int n) noexcept
        {
            run (n, [] (int, float) {});
        }

    private:
        template <typename Sink>
        void run (int n, Sink&& sink) noexcept
        {
            // The last step of a ramp lands on the target exactly.
            const auto stepped = std::clamp (this->countdown - 1, 0, n);
            auto value = this->currentValue;
            int i = 0;

            for (; i < stepped; ++i)
                sink (i, value = Derived::advance (value, step));

            for (; i < n; ++i)
                sink (i, this->target);

            if (n > stepped && this->countdown > 0)
                value = this->target;

            this->countdown -= std::min (n, this->countdown);
            this->currentValue = value;
        }

        float step = 0.0f;
        int stepsToTarget = 0;
    };

    // A template only because JUCE's base reads the value type from its argument.
    template <typename FloatType>
    class LinearRamp : public Ramp<LinearRamp<FloatType>>
    {
    public:
        static_assert (std::is_same_v<FloatType, float>);

        LinearRamp() noexcept { this->setCurrentAndTargetValue (0.0f); }

        static float stepFor (float current, float target, int steps) noexcept { return (target - current) / (float) steps; }
        static float advance (float value, float step) noexcept { return value + step; }
    };

    // The step's log and exp come from floatMaths: a host that automates a crossover retargets its ramp
    // every block, and on Windows std::log and std::exp would be MinGW's slow ones. Never zero: a
    // multiplicative ramp cannot reach it.
    template <typename FloatType>
    class MultiplicativeRamp : public Ramp<MultiplicativeRamp<FloatType>>
    {
    public:
        static_assert (std::is_same_v<FloatType, float>);

        MultiplicativeRamp() noexcept { this->setCurrentAndTargetValue (1.0f); }

        static float stepFor (float current, float target, int steps) noexcept
        {
            return floatMaths::exp ((floatMaths::log (std::abs (target)) - floatMaths::log (std::abs (current))) / (float) steps);
        }

        static float advance (float value, float step) noexcept { return value * step; }
    };
}
