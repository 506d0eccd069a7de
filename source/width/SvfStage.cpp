/*
 * Turns a crossover frequency into an integrator gain, and gives a filter stage its output mix and
 * a silent start.
 */
#include "SvfStage.h"

#include "corvane/processor/FloatMaths.h"

#include <algorithm>

namespace width
{
    float prewarpedGain (double sampleRate, float frequency) noexcept
    {
        // At 48 kHz the limit is 23520 Hz; at half the rate itself the tan would have no finite
        // value.
        const auto fs = static_cast<float> (sampleRate);
        const auto limited = std::min (0.49f * fs, frequency);
        return corvane::floatMaths::tan (3.1415927f * limited / fs);
    }

    void SvfStage::prepare (double rate, Mode mode) noexcept
    {
        sampleRate = rate;

        switch (mode)
        {
            case Mode::lowPass:  m0 = 0.0f; m1 = 0.0f;                       m2 = 1.0f;  break;
            case Mode::highPass: m0 = 1.0f; m1 = -butterworthDamping;        m2 = -1.0f; break;
            case Mode::allPass:  m0 = 1.0f; m1 = -2.0f * butterworthDamping; m2 = 0.0f;  break;
        }

        clear();
    }
}
