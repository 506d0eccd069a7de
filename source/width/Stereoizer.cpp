#include "Stereoizer.h"

#include "corvane/processor/RealFft.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace width
{
    namespace
    {
        constexpr double periodsOfDelay = 3.5;    // group delay in periods of the frequency...
        constexpr double longestDelay = 0.010;    // ...up to this, reached at 350 Hz
        constexpr double filterSeconds = 0.016;   // the FIR's length: with a partition's latency, under 20 ms

        int partitionFor (double sampleRate) noexcept
        {
            // About 2.7 ms: short enough to keep the click tight, long enough to keep the FFTs cheap.
            int partition = 64;

            while (partition * 2 <= sampleRate / 300.0)
                partition *= 2;

            return partition;
        }
    }

    std::vector<float> Stereoizer::designTaps (double sampleRate)
    {
        const auto partition = partitionFor (sampleRate);
        const auto length = partition * std::max (1, (int) std::ceil (filterSeconds * sampleRate / partition));

        auto gridSize = 1;
        while (gridSize < 8 * length)
            gridSize *= 2;

        // The phase is minus 2 pi times the integral of the group delay: linear up to the knee, where the
        // delay reaches its longest, logarithmic above.
        const auto pi = juce::MathConstants<double>::pi;
        const auto knee = periodsOfDelay / longestDelay;
        corvane::FftBuffer spectrum (gridSize + 2), time (gridSize);

        for (int k = 0; k <= gridSize / 2; ++k)
        {
            const auto f = k * sampleRate / gridSize;
            const auto integral = f <= knee ? longestDelay * f : longestDelay * knee + periodsOfDelay * std::log (f / knee);
            const auto phase = -2.0 * pi * integral;
            const auto nyquist = k == gridSize / 2;
            spectrum.data()[2 * k] = (float) (std::cos (phase) / gridSize);
            spectrum.data()[2 * k + 1] = nyquist ? 0.0f : (float) (std::sin (phase) / gridSize);
        }

        corvane::RealFft (gridSize).inverse (spectrum.data(), time.data());

        // Flat, then a raised cosine over the last quarter.
        std::vector<float> taps ((size_t) length);
        const auto flat = 3 * length / 4;

        for (int n = 0; n < length; ++n)
        {
            const auto window = n < flat ? 1.0 : 0.5 * (1.0 + std::cos (pi * (n - flat + 1) / (length - flat + 1)));
            taps[(size_t) n] = (float) (time.data()[n] * window);
        }

        return taps;
    }

    void Stereoizer::prepare (double sampleRate)
    {
        decorrelator.prepare (designTaps (sampleRate), partitionFor (sampleRate));
        clear();
    }

    void Stereoizer::clear() noexcept
    {
        decorrelator.clear();
        std::fill (&state[0][0], &state[0][0] + 4, 0.0f);
    }

    void Stereoizer::process (float* left, float* right, const float* amount, int n, float crossover1Gain) noexcept
    {
        if (crossover1Gain != lastGain)
        {
            highPass = integratorsFor (crossover1Gain, butterworthDamping);
            lastGain = crossover1Gain;
        }

        // The mid through the low crossover's high pass (two Butterworth stages: its Linkwitz-Riley half).
        float added[64];

        for (int start = 0; start < n; start += 64)
        {
            const auto count = std::min (64, n - start);

            for (int i = 0; i < count; ++i)
            {
                auto x = (left[start + i] + right[start + i]) * 0.5f;

                for (auto& s : state)
                {
                    const auto v3 = x - s[1];
                    const auto v1 = highPass.a1 * s[0] + highPass.a2 * v3;
                    const auto v2 = s[1] + highPass.a2 * s[0] + highPass.a3 * v3;
                    s[0] = 2.0f * v1 - s[0];
                    s[1] = 2.0f * v2 - s[1];
                    x = x - butterworthDamping * v1 - v2;
                }

                added[i] = x;
            }

            decorrelator.process (added, added, count);

            for (int i = 0; i < count; ++i)
            {
                const auto side = amount[start + i] * added[i];
                left[start + i] += side;
                right[start + i] -= side;
            }
        }
    }
}
