/*
 * Measures the floatMaths functions against the standard library. Random sweeps compare float
 * results with the double result rounded once to float, counting the distance in float steps, and
 * fixed cases pin exact values, infinities, NaN, subnormals and signed zeros. Two further tests
 * hold PowersOf to the same bits as pow and bound the absolute error of the portable sine and
 * cosine. Random inputs come from fixed seeds, so a failure repeats on the next run.
 */
#include "corvane/processor/FloatMaths.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace
{
    // Float steps between a and b (0: the same float).
    long stepsBetween (float a, float b)
    {
        const auto ordered = [] (float x)
        {
            std::int32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            // Read as integers, positive floats already count upwards, but negative ones run the
            // wrong way. Subtracting from the minimum turns them round: -0.0f has the minimum as
            // its bits and gives 0, like +0.0f, and the next float below gives -1. Differences
            // therefore count steps across zero too.
            return bits < 0 ? (long) std::numeric_limits<std::int32_t>::min() - bits : (long) bits;
        };

        return std::abs (ordered (a) - ordered (b));
    }

    // One function under test with its exact counterpart and its input generators. An empty y
    // marks a function of one argument, which then gets 0 as its second.
    struct Sweep
    {
        const char* name;
        std::function<float (float, float)> ours;
        std::function<double (double, double)> exact;
        std::function<float (juce::Random&)> x, y;
    };
}

// Against the double-precision result rounded to float: never more than one float step away, and
// the same float almost always, over each function's whole working range.
TEST (FloatMaths, agreesWithTheRoundedDoubleResultAcrossTheRange)
{
    const auto logUniform = [] (float low, float high)
    {
        return [=] (juce::Random& r) { return low * std::pow (high / low, r.nextFloat()); };
    };

    // The exp, pow and tan inputs keep results finite and normal: e to the ±87 is about 6.1e37 and
    // 1.6e-38, 1000 to the ±12 is 1e±36, and 1.55 stops short of the pole at about 1.5708.
    const Sweep sweeps[] = {
        { "log", [] (float x, float) { return corvane::floatMaths::logInDouble (x); },
          [] (double x, double) { return std::log (x); }, logUniform (1.2e-38f, 3.3e38f), {} },
        { "exp", [] (float x, float) { return corvane::floatMaths::expInDouble (x); },
          [] (double x, double) { return std::exp (x); }, [] (juce::Random& r) { return 174.0f * r.nextFloat() - 87.0f; }, {} },
        { "pow", [] (float x, float y) { return corvane::floatMaths::powInDouble (x, y); },
          [] (double x, double y) { return std::pow (x, y); }, logUniform (1.0e-3f, 1.0e3f),
          [] (juce::Random& r) { return 24.0f * r.nextFloat() - 12.0f; } },
        { "tan", [] (float x, float) { return corvane::floatMaths::tanInDouble (x); },
          [] (double x, double) { return std::tan (x); }, [] (juce::Random& r) { return 3.1f * r.nextFloat() - 1.55f; }, {} },
    };

    // Shared by all sweeps, so adding or reordering one changes the inputs of those after it.
    juce::Random random (17);

    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE (sweep.name);
        int differing = 0;
        constexpr int count = 200000;

        for (int i = 0; i < count; ++i)
        {
            const auto x = sweep.x (random);
            const auto y = sweep.y ? sweep.y (random) : 0.0f;
            const auto ours = sweep.ours (x, y);
            const auto exact = (float) sweep.exact (x, y);
            // ASSERT rather than EXPECT: the first bad value ends the test instead of reporting up
            // to 200000 of them.
            ASSERT_LE (stepsBetween (ours, exact), 1) << "x " << x << " y " << y << ": " << ours << " against " << exact;
            differing += ours != exact ? 1 : 0;
        }

        // 200000 / 10000 is 20, so at most 19 results may be a step off.
        EXPECT_LT (differing, count / 10000);
    }
}

TEST (FloatMaths, exactValuesAndEdgeCasesAreTheStandardOnes)
{
    const auto log = corvane::floatMaths::logInDouble;
    const auto exp = corvane::floatMaths::expInDouble;
    const auto pow = corvane::floatMaths::powInDouble;
    const auto tan = corvane::floatMaths::tanInDouble;
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Five times the smallest positive float, which is exact and still below the normal range.
    const auto subnormal = std::numeric_limits<float>::denorm_min() * 5.0f;

    EXPECT_EQ (log (1.0f), 0.0f);
    EXPECT_EQ (exp (0.0f), 1.0f);
    EXPECT_EQ (pow (2.0f, 10.0f), 1024.0f);
    EXPECT_EQ (pow (10.0f, 0.0f), 1.0f);
    EXPECT_EQ (pow (1.0f, 37.5f), 1.0f);

    EXPECT_EQ (log (0.0f), -infinity);
    EXPECT_TRUE (std::isnan (log (-1.0f)));
    EXPECT_EQ (log (infinity), infinity);
    EXPECT_TRUE (std::isnan (log (nan)));
    EXPECT_EQ (log (subnormal), (float) std::log ((double) subnormal));

    EXPECT_EQ (exp (-infinity), 0.0f);
    EXPECT_EQ (exp (infinity), infinity);
    // e to the 100 is about 2.7e43, beyond the largest float of about 3.4e38.
    EXPECT_EQ (exp (100.0f), infinity);
    // About 3.7e-44: too small for a normal float but above the smallest subnormal, so it must not
    // be flushed to zero.
    EXPECT_EQ (exp (-100.0f), (float) std::exp (-100.0));
    EXPECT_TRUE (std::isnan (exp (nan)));

    // A negative base has a real power only for whole exponents; the 0.5 further down must give
    // NaN.
    EXPECT_EQ (pow (-2.0f, 3.0f), -8.0f);
    EXPECT_EQ (pow (0.0f, 2.0f), 0.0f);
    EXPECT_EQ (pow (2.0f, 200.0f), infinity);
    EXPECT_TRUE (std::isnan (pow (-2.0f, 0.5f)));

    // Compared as bits because 0.0f == -0.0f holds, which would hide a lost sign.
    EXPECT_EQ (std::bit_cast<std::uint32_t> (tan (0.0f)), 0u);
    EXPECT_EQ (std::bit_cast<std::uint32_t> (tan (-0.0f)), std::bit_cast<std::uint32_t> (-0.0f));
    EXPECT_EQ (tan (subnormal), subnormal);
    // Closer to the pole than the sweep goes; the -3 below lies beyond it, in another period.
    EXPECT_EQ (tan (1.56f), (float) std::tan ((double) 1.56f));
    EXPECT_EQ (tan (-3.0f), (float) std::tan (-3.0));
    EXPECT_TRUE (std::isnan (tan (infinity)));
    EXPECT_TRUE (std::isnan (tan (nan)));
}

// A log-range parameter's powers of one base: the same floats as pow gives, for bases from the
// parameters' ranges and at the edges.
TEST (FloatMaths, powersOfOneBaseAreThoseOfPow)
{
    juce::Random random (23);

    for (const auto base : { 20000.0f / 20.0f, 40.0f, 0.5f, 1.0f, 0.0f, -3.0f })
    {
        SCOPED_TRACE (base);
        const corvane::floatMaths::PowersOf powers (base);

        // Bits are compared because some results are NaN, which never equals itself: -3 to the
        // 0.5, for example. The 200 drives base 1000 to infinity and base 0.5 to zero.
        for (const auto y : { 0.0f, 1.0f, -1.0f, 0.5f, 200.0f })
            EXPECT_EQ (std::bit_cast<std::uint32_t> (powers (y)), std::bit_cast<std::uint32_t> (corvane::floatMaths::pow (base, y))) << y;

        for (int i = 0; i < 20000; ++i)
        {
            const auto y = random.nextFloat();
            ASSERT_EQ (std::bit_cast<std::uint32_t> (powers (y)), std::bit_cast<std::uint32_t> (corvane::floatMaths::pow (base, y))) << y;
        }
    }
}

TEST (FloatMaths, portableSineAndCosineAgreeWithTheLibraryToAFewUnitsInTheLastPlace)
{
    double worst = 0.0;

    for (int i = -100000; i <= 100000; ++i)
    {
        // Computed from the index each time, so no rounding error builds up on the way from -pi to
        // pi.
        const auto x = juce::MathConstants<double>::pi * i / 100000.0;
        const auto [sine, cosine] = corvane::floatMaths::sinCosPortable (x);
        worst = std::max ({ worst, std::abs (sine - std::sin (x)), std::abs (cosine - std::cos (x)) });
    }

    // An absolute bound, a little over twice the double epsilon of about 2.2e-16.
    EXPECT_LT (worst, 5.0e-16);
    EXPECT_EQ (corvane::floatMaths::sinCosPortable (0.0).sin, 0.0);
    EXPECT_EQ (corvane::floatMaths::sinCosPortable (0.0).cos, 1.0);
}
