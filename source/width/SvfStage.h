#pragma once

namespace width
{
    // Damping of a second-order Butterworth section; two in series give a Linkwitz-Riley pair.
    inline constexpr float butterworthDamping = 1.4142135f;

    // Integrator gain tan(pi f / fs), with f held below 0.49 fs so the bilinear map stays stable.
    float prewarpedGain (double sampleRate, float frequency) noexcept;

    struct Integrators
    {
        float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
    };

    // The trapezoidal integrator coefficients for a gain and a damping. Inline, as the setters below:
    // a ramping crossover sets them every 16 samples.
    inline Integrators integratorsFor (float gain, float damping) noexcept
    {
        Integrators result;
        result.a1 = 1.0f / (1.0f + gain * (gain + damping));
        result.a2 = gain * result.a1;
        result.a3 = gain * result.a2;
        return result;
    }

    // One trapezoidal-integrated state-variable filter stage. The per-sample recurrence lives in the
    // imager kernel, which runs several stages side by side.
    struct SvfStage
    {
        enum class Mode
        {
            lowPass,
            highPass,
            allPass
        };

        double sampleRate = 44100.0;
        float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
        float m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
        float ic1eq = 0.0f, ic2eq = 0.0f;

        // Stores the rate and the output mix and clears the state.
        void prepare (double rate, Mode mode) noexcept;
        void setGain (float gain) noexcept { setIntegrators (integratorsFor (gain, butterworthDamping)); }
        void setIntegrators (Integrators integrators) noexcept
        {
            a1 = integrators.a1;
            a2 = integrators.a2;
            a3 = integrators.a3;
        }
        void setFrequency (float frequency) noexcept { setGain (prewarpedGain (sampleRate, frequency)); }
        void clear() noexcept { ic1eq = ic2eq = 0.0f; }
    };
}
