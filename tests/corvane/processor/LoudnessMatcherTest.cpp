#include "corvane/processor/LoudnessMatcher.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
    using Matcher = corvane::LoudnessMatcher;

    double magnitudeDb (const Matcher::KWeighting& k, double frequency, double sampleRate)
    {
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate); // z^-1
        const auto response = [&] (const Matcher::Biquad& f)
        {
            return (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z);
        };

        return 20.0 * std::log10 (std::abs (response (k.shelf) * response (k.highPass)));
    }
}

TEST (LoudnessMatcher, kWeightingAt48kHasTheStandardsCoefficients)
{
    const auto k = Matcher::kWeightingFor (48000.0);
    EXPECT_NEAR (k.shelf.b0, 1.53512485958697, 1.0e-8);
    EXPECT_NEAR (k.shelf.b1, -2.69169618940638, 1.0e-8);
    EXPECT_NEAR (k.shelf.b2, 1.19839281085285, 1.0e-8);
    EXPECT_NEAR (k.shelf.a1, -1.69065929318241, 1.0e-8);
    EXPECT_NEAR (k.shelf.a2, 0.73248077421585, 1.0e-8);
    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    EXPECT_NEAR (k.highPass.a1, -1.99004745483398, 1.0e-8);
    EXPECT_NEAR (k.highPass.a2, 0.99007225036621, 1.0e-8);
}

namespace
{
    using KWeightingRate = testing::TestWithParam<double>;
}

TEST_P (KWeightingRate, hasTheSameCurveAtAnySampleRate)
{
    const auto reference = Matcher::kWeightingFor (48000.0);
    const auto k = Matcher::kWeightingFor (GetParam());

    for (auto frequency : { 20.0, 38.0, 100.0, 1000.0, 1682.0, 4000.0, 8000.0 })
        EXPECT_NEAR (magnitudeDb (k, frequency, GetParam()), magnitudeDb (reference, frequency, 48000.0), 0.1) << frequency;
}

INSTANTIATE_TEST_SUITE_P (Rates, KWeightingRate, testing::Values (22050.0, 44100.0, 88200.0, 96000.0, 192000.0));
