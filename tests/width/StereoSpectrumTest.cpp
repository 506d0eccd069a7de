#include "support/SignalFixture.h"
#include "width/StereoSpectrum.h"
#include "width/WidthParameters.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int length = 1 << 17; // 2.7 s

    using Spectrum = width::StereoSpectrum;

    std::vector<float> bandNoise (double low, double high, juce::int64 seed, double amplitude = 0.1)
    {
        return fixture::bandNoise (length, rate, low, high, seed, amplitude);
    }

    // The same left and right as the imager's input and output.
    std::vector<width::AnalysisFrame> framesOf (const std::vector<float>& left, const std::vector<float>& right)
    {
        std::vector<width::AnalysisFrame> frames (left.size());

        for (size_t i = 0; i < left.size(); ++i)
            frames[i] = { left[i], right[i], left[i], right[i] };

        return frames;
    }

    std::vector<float> plus (std::vector<float> a, const std::vector<float>& b, float gainOfB = 1.0f)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += gainOfB * b[i];

        return a;
    }

    Spectrum analysed (const std::vector<width::AnalysisFrame>& frames)
    {
        Spectrum spectrum;
        spectrum.prepare (rate, 0.0);
        spectrum.process (frames.data(), (int) frames.size());
        spectrum.flush();
        return spectrum;
    }

    // Bands wholly inside [low, high], a sixth of an octave clear of both ends.
    template <typename Check>
    void forBandsWithin (double low, double high, Check check)
    {
        int checked = 0;

        for (int b = 0; b < Spectrum::numBands; ++b)
        {
            const auto centre = (double) Spectrum::centreFrequency (b);

            if (centre >= low * std::pow (2.0, 1.0 / 4.0) && centre <= high * std::pow (2.0, -1.0 / 4.0))
            {
                SCOPED_TRACE (juce::String (centre, 1).toStdString() + " Hz");
                check (b);
                ++checked;
            }
        }

        EXPECT_GT (checked, 0);
    }
}

TEST (StereoSpectrum, bandsStepBySixthsOfAnOctaveFrom20HzTo20kHz)
{
    EXPECT_NEAR (Spectrum::centreFrequency (33), 1000.0f, 0.01f);
    EXPECT_NEAR (Spectrum::centreFrequency (0), 22.1f, 0.1f);
    EXPECT_NEAR (Spectrum::centreFrequency (Spectrum::numBands - 1), 20159.0f, 1.0f);
    EXPECT_NEAR (Spectrum::centreFrequency (7) / Spectrum::centreFrequency (1), 2.0f, 1.0e-4f);
}

// Closed forms per frequency: mono noise below 500 Hz reads 0 % at correlation +1, side-only noise above
// 4 kHz 200 % at -1, and nothing between them is audible; a band of one channel inverted reads -1 there only.
TEST (StereoSpectrum, readsKnownSignalsPerFrequency)
{
    const auto mono = bandNoise (20.0, 500.0, 1), side = bandNoise (4000.0, 20000.0, 2);
    const auto left = plus (mono, side), right = plus (mono, side, -1.0f);
    const auto spectrum = analysed (framesOf (left, right));

    forBandsWithin (20.0, 500.0, [&] (int b)
    {
        const auto r = spectrum.output (b).reading();
        EXPECT_TRUE (r.audible);
        EXPECT_NEAR (r.spread, 0.0f, 1.0f);
        EXPECT_NEAR (r.correlation, 1.0f, 1.0e-3f);
        EXPECT_EQ (spectrum.input (b).reading().spread, r.spread);
    });

    forBandsWithin (500.0, 4000.0, [&] (int b) { EXPECT_FALSE (spectrum.output (b).reading().audible); });

    forBandsWithin (4000.0, 20000.0, [&] (int b)
    {
        const auto r = spectrum.output (b).reading();
        EXPECT_TRUE (r.audible);
        EXPECT_NEAR (r.spread, 200.0f, 1.0f);
        EXPECT_NEAR (r.correlation, -1.0f, 1.0e-3f);
    });

    // A band of the right channel inverted: L = n + b, R = n - b, with n nowhere in b's band.
    const auto noise = plus (bandNoise (20.0, 1000.0, 3), bandNoise (2000.0, 20000.0, 14)), inverted = bandNoise (1000.0, 2000.0, 4);
    const auto whole = plus (noise, inverted);
    const auto flipped = analysed (framesOf (whole, plus (noise, inverted, -1.0f)));

    forBandsWithin (1000.0, 2000.0, [&] (int b)
    {
        EXPECT_NEAR (flipped.output (b).reading().correlation, -1.0f, 0.02f);
        EXPECT_GT (flipped.output (b).reading().spread, 190.0f);
    });

    for (const auto& [low, high] : { std::pair { 20.0, 1000.0 }, std::pair { 2000.0, 20000.0 } })
        forBandsWithin (low, high, [&] (int b) { EXPECT_GT (flipped.output (b).reading().correlation, 0.99f); });
}

// White noise at an RMS of 0.1 (-20 dB): each band's share of the power is its width over the whole band's.
TEST (StereoSpectrum, levelIsEachBandsShareOfThePower)
{
    const auto noise = bandNoise (0.0, rate / 2.0, 5);
    const auto spectrum = analysed (framesOf (noise, noise));

    // From 300 Hz, where every band has bins of its own.
    forBandsWithin (300.0, 16000.0, [&] (int b)
    {
        const auto width = Spectrum::centreFrequency (b) * (std::pow (2.0, 1.0 / 12.0) - std::pow (2.0, -1.0 / 12.0));
        const auto expected = 10.0 * std::log10 (2.0 * 0.01 * width / (rate / 2.0));
        EXPECT_NEAR (Spectrum::levelDb (spectrum.output (b)), expected, 0.6);
    });
}

// Silence reads nothing anywhere, a band 90 dB down reads nothing there, and broken samples poison nothing.
TEST (StereoSpectrum, silenceAndQuietBandsLeaveGaps)
{
    const std::vector<float> zeros ((size_t) length, 0.0f);
    const auto silent = analysed (framesOf (zeros, zeros));

    for (int b = 0; b < Spectrum::numBands; ++b)
    {
        EXPECT_FALSE (silent.output (b).reading().audible);
        EXPECT_FALSE (silent.input (b).reading().audible);
    }

    const auto loud = plus (bandNoise (20.0, 1000.0, 6), bandNoise (2000.0, 20000.0, 7));
    auto quiet = plus (loud, bandNoise (1000.0, 2000.0, 8, 3.0e-6));
    quiet[1000] = std::numeric_limits<float>::quiet_NaN();
    const auto monoGap = analysed (framesOf (quiet, quiet));
    forBandsWithin (1000.0, 2000.0, [&] (int b) { EXPECT_FALSE (monoGap.output (b).reading().audible); });
    forBandsWithin (20.0, 1000.0, [&] (int b) { EXPECT_TRUE (monoGap.output (b).reading().audible); });
}

// Through the imager: noise of a known spread with the mid band widened rises there in the output, and only
// there; the input stays where it was.
TEST (StereoSpectrum, showsWhereTheImagerWidens)
{
    const auto shared = bandNoise (20.0, 20000.0, 10), own = bandNoise (20.0, 20000.0, 11);
    juce::AudioBuffer<float> input (2, length);

    for (int i = 0; i < length; ++i)
    {
        input.setSample (0, i, shared[(size_t) i] + 0.4f * own[(size_t) i]);
        input.setSample (1, i, shared[(size_t) i] - 0.4f * own[(size_t) i]);
    }

    width::WidthProcessor processor;
    processor.prepareToPlay (rate, 512);
    fixture::setParameter (processor, width::ids::midWidth, 180.0f);
    const auto output = fixture::render (processor, input, { 512 });

    std::vector<width::AnalysisFrame> frames ((size_t) length);
    for (int i = 0; i < length; ++i)
        frames[(size_t) i] = { input.getSample (0, i), input.getSample (1, i), output.getSample (0, i), output.getSample (1, i) };

    const auto spectrum = analysed (frames);

    forBandsWithin (20.0, 20000.0, [&] (int b)
    {
        EXPECT_NEAR (spectrum.input (b).reading().spread, 40.0f, 2.0f);
    });

    forBandsWithin (150.0 * 2.0, 4000.0 / 2.0, [&] (int b)
    {
        EXPECT_NEAR (spectrum.output (b).reading().spread, 72.0f, 3.0f);
    });

    // Two octaves from a crossover, where its slopes leave the mid band's share under a percent.
    for (const auto& [low, high] : { std::pair { 20.0, 150.0 / 4.0 }, std::pair { 4000.0 * 4.0, 24000.0 } })
        forBandsWithin (low, high, [&] (int b) { EXPECT_NEAR (spectrum.output (b).reading().spread, 40.0f, 2.0f); });
}

// The editor's window: a change of material has mostly arrived after a second and was barely there after
// a tenth, and digital silence leaves the figures as they were.
TEST (StereoSpectrum, theWindowFollowsWithinAboutASecond)
{
    const auto mono = bandNoise (20.0, 20000.0, 12), other = bandNoise (20.0, 20000.0, 13);
    Spectrum spectrum;
    spectrum.prepare (rate, 0.3);

    const auto monoFrames = framesOf (mono, mono), sideFrames = framesOf (other, plus (std::vector<float> ((size_t) length), other, -1.0f));
    spectrum.process (monoFrames.data(), length);
    const auto band = 40;
    EXPECT_NEAR (spectrum.output (band).reading().spread, 0.0f, 1.0f);

    spectrum.process (sideFrames.data(), 4800);
    EXPECT_LT (spectrum.output (band).reading().spread, 120.0f);
    spectrum.process (sideFrames.data() + 4800, 43200);
    EXPECT_GT (spectrum.output (band).reading().spread, 170.0f);
}
