#include "SvfStage.h"

#include "corvane/processor/FloatMaths.h"

#include <algorithm>

namespace width
{
    float prewarpedGain (double sampleRate, float frequency) noexcept
    {
        const auto fs = static_cast<float> (sampleRate);
        const auto limited = std::min (0.49f * fs, frequency);
        return corvane::floatMaths::tan (3.1415927f * limited / fs);
    }

    Integrators integratorsFor (float gain, float damping) noexcept
    {
        Integrators result;
        result.a1 = 1.0f / (1.0f + gain * (gain + damping));
        result.a2 = gain * result.a1;
        result.a3 = gain * result.a2;
        return result;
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

    void SvfStage::setIntegrators (Integrators integrators) noexcept
    {
        a1 = integrators.a1;
        a2 = integrators.a2;
        a3 = integrators.a3;
    }
}
