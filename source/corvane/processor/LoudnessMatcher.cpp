#include "LoudnessMatcher.h"

#include <cmath>

namespace corvane
{
    namespace
    {
        // Mean square of -70 LUFS: the absolute gate of BS.1770.
        const double absoluteGate = std::pow (10.0, (-70.0 + 0.691) / 10.0);

        inline double tick (const LoudnessMatcher::Biquad& f, std::array<double, 2>& s, double x) noexcept
        {
            const auto y = f.b0 * x + s[0];
            s[0] = f.b1 * x - f.a1 * y + s[1];
            s[1] = f.b2 * x - f.a2 * y;
            return y;
        }
    }

    LoudnessMatcher::KWeighting LoudnessMatcher::kWeightingFor (double fs) noexcept
    {
        KWeighting k;

        {
            const auto K = std::tan (5284.078578647628 / fs);
            const auto Vh = std::pow (10.0, 0.19999219269866736);
            const auto Vb = std::pow (Vh, 0.4996667741545416);
            const auto Q = 0.7071752369554196;
            const auto a0 = 1.0 + K / Q + K * K;
            k.shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
            k.shelf.b1 = 2.0 * (K * K - Vh) / a0;
            k.shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
            k.shelf.a1 = 2.0 * (K * K - 1.0) / a0;
            k.shelf.a2 = (1.0 - K / Q + K * K) / a0;
        }

        {
            const auto K = std::tan (119.8061151453059 / fs);
            const auto Q = 0.5003270373238773;
            const auto a0 = 1.0 + K / Q + K * K;
            k.highPass.b0 = 1.0;
            k.highPass.b1 = -2.0;
            k.highPass.b2 = 1.0;
            k.highPass.a1 = 2.0 * (K * K - 1.0) / a0;
            k.highPass.a2 = (1.0 - K / Q + K * K) / a0;
        }

        return k;
    }

    void LoudnessMatcher::prepare (double sampleRate) noexcept
    {
        weighting = kWeightingFor (sampleRate);
        blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));
        gain = targetGain = 1.0;
        gainCoefficient = 1.0 - std::exp (-1.0 / (1.5 * sampleRate));
        clearMeasurement();
        measuring = false;
        matchGainDb.store (0.0f, std::memory_order_relaxed);
    }

    void LoudnessMatcher::clearMeasurement() noexcept
    {
        dryStates = {};
        wetStates = {};
        blockEnergyDry = blockEnergyWet = 0.0;
        sampleCount = 0;
        energyDry.fill (0.0);
        energyWet.fill (0.0);
        ringIndex = ringFilled = 0;
    }

    void LoudnessMatcher::completeBlock() noexcept
    {
        energyDry[(size_t) ringIndex] = blockEnergyDry;
        energyWet[(size_t) ringIndex] = blockEnergyWet;
        blockEnergyDry = blockEnergyWet = 0.0;
        sampleCount = 0;
        ringIndex = (ringIndex + 1) % ringSize;
        ringFilled = std::min (ringSize, ringFilled + 1);

        if (ringFilled < minimumBlocks)
            return;

        double sumDry = 0.0, sumWet = 0.0;

        for (int i = 0; i < ringFilled; ++i)
        {
            sumDry += energyDry[(size_t) i];
            sumWet += energyWet[(size_t) i];
        }

        const auto samples = (double) ringFilled * blockLength;

        // Silence (below the gate on either side) holds the current goal.
        if (sumDry / samples >= absoluteGate && sumWet / samples >= absoluteGate)
        {
            const auto differenceDb = juce::jlimit (-24.0, 24.0, 10.0 * std::log10 (sumDry / sumWet));
            targetGain = std::pow (10.0, differenceDb / 20.0);
        }
    }

    void LoudnessMatcher::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed,
                                   int channels, int numSamples, bool enabled) noexcept
    {
        const auto count = std::min ({ channels, maxChannels, dry.getNumChannels(), processed.getNumChannels() });

        if (! enabled)
        {
            measuring = false;
            targetGain = 1.0;

            if (std::abs (gain - 1.0) < 0.00001)
            {
                gain = 1.0;
                matchGainDb.store (0.0f, std::memory_order_relaxed);
                return;
            }
        }
        else if (! measuring)
        {
            clearMeasurement();
            measuring = true;
        }

        const float* dryData[maxChannels] {};
        float* wetData[maxChannels] {};

        for (int ch = 0; ch < count; ++ch)
        {
            dryData[ch] = dry.getReadPointer (ch);
            wetData[ch] = processed.getWritePointer (ch);
        }

        for (int i = 0; i < numSamples; ++i)
        {
            if (measuring)
            {
                for (int ch = 0; ch < count; ++ch)
                {
                    const auto d = tick (weighting.highPass, dryStates[(size_t) ch][1],
                                         tick (weighting.shelf, dryStates[(size_t) ch][0], (double) dryData[ch][i]));
                    const auto w = tick (weighting.highPass, wetStates[(size_t) ch][1],
                                         tick (weighting.shelf, wetStates[(size_t) ch][0], (double) wetData[ch][i]));
                    blockEnergyDry += d * d;
                    blockEnergyWet += w * w;
                }

                if (++sampleCount >= blockLength)
                    completeBlock();
            }

            gain += (targetGain - gain) * gainCoefficient;

            for (int ch = 0; ch < count; ++ch)
                wetData[ch][i] *= (float) gain;
        }

        matchGainDb.store ((float) (20.0 * std::log10 (gain)), std::memory_order_relaxed);
    }
}
