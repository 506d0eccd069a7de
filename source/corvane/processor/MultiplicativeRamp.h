#pragma once

#include "corvane/processor/FloatMaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane
{
    // JUCE's multiplicative SmoothedValue step for step, with the step's log and exp from floatMaths: a
    // host that automates a crossover retargets its ramp every block, and on Windows JUCE's std::log and
    // std::exp would be MinGW's slow ones.
    template <typename FloatType>
    class MultiplicativeRamp : public juce::SmoothedValueBase<MultiplicativeRamp<FloatType>>
    {
    public:
        static_assert (std::is_same_v<FloatType, float>);

        MultiplicativeRamp() noexcept { this->setCurrentAndTargetValue (1.0f); }

        void reset (double sampleRate, double rampLengthInSeconds) noexcept
        {
            stepsToTarget = (int) std::floor (rampLengthInSeconds * sampleRate);
            this->setCurrentAndTargetValue (this->target);
        }

        // Never zero: a multiplicative ramp cannot reach it.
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
            step = floatMaths::exp ((floatMaths::log (std::abs (this->target)) - floatMaths::log (std::abs (this->currentValue)))
                                    / (float) this->countdown);
        }

        float getNextValue() noexcept
        {
            if (! this->isSmoothing())
                return this->target;

            --(this->countdown);
            this->currentValue = this->isSmoothing() ? this->currentValue * step : this->target;
            return this->currentValue;
        }

    private:
        float step = 0.0f;
        int stepsToTarget = 0;
    };
}
