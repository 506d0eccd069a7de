#include "corvane/processor/SparseFir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
    // A tap at 0, taps a few apart, and one long enough that the history (a power of two) has only a
    // chunk to spare.
    const std::vector<corvane::SparseFir::Tap> taps { { 0, 0.5f }, { 3, -0.25f }, { 17, 0.125f }, { 18, 1.0f }, { 192, -0.75f } };

    std::vector<float> noise (int n)
    {
        std::mt19937 random (5);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> x ((size_t) n);
        for (auto& v : x)
            v = uniform (random);
        return x;
    }

    // The same sum, sample by sample, taps in order.
    std::vector<float> directSum (const std::vector<float>& x)
    {
        std::vector<float> y (x.size());

        for (size_t i = 0; i < x.size(); ++i)
        {
            auto sum = 0.0f;
            for (const auto& tap : taps)
                sum = sum + tap.gain * (i >= (size_t) tap.delay ? x[i - (size_t) tap.delay] : 0.0f);
            y[i] = sum;
        }

        return y;
    }

    bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }
}

// Blocks of every size, across the history's wrap many times and in place: bit for bit the direct sum.
TEST (SparseFir, anyBlockSizeGivesTheDirectSumBitForBit)
{
    const auto input = noise (2000);
    const auto expected = directSum (input);

    for (const auto blockSize : { 1, 5, 16, 37, 64, 129, 512 })
    {
        corvane::SparseFir fir;
        fir.prepare (taps);
        std::vector<float> output = input;

        for (size_t start = 0; start < output.size(); start += (size_t) blockSize)
        {
            const auto n = std::min ((size_t) blockSize, output.size() - start);
            fir.process (output.data() + start, output.data() + start, (int) n);
        }

        EXPECT_TRUE (sameBits (output, expected)) << "block size " << blockSize;
    }
}

TEST (SparseFir, clearForgetsThePast)
{
    corvane::SparseFir fir;
    fir.prepare (taps);

    auto input = noise (300);
    std::vector<float> output (input.size());
    fir.process (input.data(), output.data(), (int) input.size());

    fir.clear();
    input.assign (input.size(), 0.0f);
    fir.process (input.data(), output.data(), (int) input.size());

    EXPECT_TRUE (sameBits (output, input));
}
