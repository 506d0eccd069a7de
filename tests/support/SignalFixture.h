#pragma once

#include "corvane/processor/RealFft.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Small helpers to build test signals, drive a processor block by block and measure what comes out.
namespace fixture
{
    using Buffer = juce::AudioBuffer<float>;

    // A stereo sine split into its mid (L = R) and side (L = -R) parts.
    inline Buffer midSideSine (int numSamples, double sampleRate, double frequency, float midAmplitude, float sideAmplitude)
    {
        Buffer buffer (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
            buffer.setSample (0, i, midAmplitude * x + sideAmplitude * x);
            buffer.setSample (1, i, midAmplitude * x - sideAmplitude * x);
        }

        return buffer;
    }

    // Decorrelated stereo noise with a few tones across the spectrum, reproducible from the seed.
    inline Buffer programme (int numChannels, int numSamples, double sampleRate, juce::int64 seed = 1)
    {
        juce::Random random (seed);
        Buffer buffer (numChannels, numSamples);
        const double tones[] = { 35.0, 110.0, 950.0, 6100.0 };

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                auto x = 0.2f * (random.nextFloat() * 2.0f - 1.0f);

                for (size_t t = 0; t < std::size (tones); ++t)
                    x += 0.15f * (float) std::sin (juce::MathConstants<double>::twoPi * tones[t] * i / sampleRate + (double) (ch + 1) * (double) t);

                buffer.setSample (ch, i, x);
            }

        return buffer;
    }

    // Noise with equal energy in every bin from low to high (Hz) and none elsewhere: a brick-wall band,
    // periodic over its length (a power of two), at an RMS of amplitude.
    inline std::vector<float> bandNoise (int length, double sampleRate, double low, double high, juce::int64 seed, double amplitude = 0.1)
    {
        corvane::RealFft fft (length);
        corvane::FftBuffer spectrum (length + 2), time (length);
        juce::Random random (seed);
        int bins = 0;

        for (int k = 0; k <= length / 2; ++k)
        {
            const auto hz = k * sampleRate / length;
            const auto phase = random.nextDouble() * juce::MathConstants<double>::twoPi;
            const auto inside = k > 0 && k < length / 2 && hz >= low && hz < high;
            spectrum.data()[2 * k] = inside ? (float) std::cos (phase) : 0.0f;
            spectrum.data()[2 * k + 1] = inside ? (float) std::sin (phase) : 0.0f;
            bins += inside ? 1 : 0;
        }

        fft.inverse (spectrum.data(), time.data());

        // The inverse is unnormalised: each bin of unit magnitude gives a sine of amplitude 2, mean power 2.
        const auto gain = (float) (amplitude / std::sqrt (2.0 * juce::jmax (1, bins)));
        std::vector<float> result ((size_t) length);

        for (int i = 0; i < length; ++i)
            result[(size_t) i] = gain * time.data()[i];

        return result;
    }

    inline void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            {
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
                return;
            }

        ADD_FAILURE() << "no parameter " << id;
    }

    // Called before each block with the block's start sample, to change parameters or flags mid-stream.
    using BlockHook = std::function<void (int startSample)>;

    // Runs input through the processor in blocks whose sizes cycle through blockSizes.
    inline Buffer render (juce::AudioProcessor& processor, const Buffer& input, const std::vector<int>& blockSizes,
                          const BlockHook& beforeBlock = {})
    {
        Buffer output (input);
        juce::MidiBuffer midi;
        size_t next = 0;

        for (int start = 0; start < input.getNumSamples();)
        {
            const auto n = std::min (blockSizes[next++ % blockSizes.size()], input.getNumSamples() - start);

            if (beforeBlock)
                beforeBlock (start);

            Buffer block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
            processor.processBlock (block, midi);
            start += n;
        }

        return output;
    }

    inline Buffer render (juce::AudioProcessor& processor, const Buffer& input, int blockSize, const BlockHook& beforeBlock = {})
    {
        return render (processor, input, std::vector<int> { blockSize }, beforeBlock);
    }

    inline double rms (const float* samples, int numSamples)
    {
        double sum = 0.0;

        for (int i = 0; i < numSamples; ++i)
            sum += (double) samples[i] * samples[i];

        return std::sqrt (sum / std::max (1, numSamples));
    }

    inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

    // The side part (L - R) / 2 of a stretch of a stereo buffer.
    inline std::vector<float> side (const Buffer& buffer, int start, int numSamples)
    {
        std::vector<float> s ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            s[(size_t) i] = (buffer.getSample (0, start + i) - buffer.getSample (1, start + i)) * 0.5f;

        return s;
    }

    // The mid part (L + R) / 2 of a stretch of a stereo buffer.
    inline std::vector<float> mid (const Buffer& buffer, int start, int numSamples)
    {
        std::vector<float> m ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            m[(size_t) i] = (buffer.getSample (0, start + i) + buffer.getSample (1, start + i)) * 0.5f;

        return m;
    }

    // True when two buffers hold the same bits in every sample from start up to end (-1: the end).
    inline bool bitIdentical (const Buffer& a, const Buffer& b, int start = 0, int end = -1)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        end = end < 0 ? a.getNumSamples() : end;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch, start), b.getReadPointer (ch, start), sizeof (float) * (size_t) (end - start)) != 0)
                return false;

        return true;
    }

    // Names parameterised cases after their `name` field.
    struct CaseName
    {
        template <typename Case>
        std::string operator() (const testing::TestParamInfo<Case>& info) const { return info.param.name; }
    };

    // Index of the first sample (any channel) that differs bit-wise, or -1.
    inline int firstDifference (const Buffer& a, const Buffer& b)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                if (std::memcmp (a.getReadPointer (ch, i), b.getReadPointer (ch, i), sizeof (float)) != 0)
                    return i;

        return -1;
    }
}
