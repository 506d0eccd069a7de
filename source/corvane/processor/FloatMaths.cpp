#include "FloatMaths.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace corvane::floatMaths
{
    namespace
    {
        constexpr double ln2 = 0.69314718055994530942;

        // Natural log of a positive normal float, to about 1e-15 relative.
        double logOfNormal (float x) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            auto exponent = (int) (bits >> 23) - 127;
            bits = (bits & 0x007fffffu) | 0x3f800000u; // the mantissa, in [1, 2)
            float mantissa;
            std::memcpy (&mantissa, &bits, sizeof mantissa);

            auto m = (double) mantissa;

            if (m > 1.4142135623730951)
            {
                m *= 0.5;
                ++exponent;
            }

            // log m = 2 atanh s with |s| <= 0.172: the series to s^17 leaves less than 1e-13 of it.
            const auto s = (m - 1.0) / (m + 1.0);
            const auto s2 = s * s;
            const auto series = 1.0 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11
                              + s2 * (1.0 / 13 + s2 * (1.0 / 15 + s2 * (1.0 / 17))))))));
            return exponent * ln2 + 2.0 * s * series;
        }

        // e^x for |x| < 88, to about 1e-15 relative.
        double expInRange (double x) noexcept
        {
            // x = k ln 2 + r with |r| <= ln 2 / 2; Taylor to r^12 leaves less than 2e-16.
            const auto k = (int) (x * (1.0 / ln2) + (x >= 0.0 ? 0.5 : -0.5));
            const auto r = x - k * ln2;
            auto sum = 1.0 / 479001600.0;

            for (const auto factorial : { 39916800.0, 3628800.0, 362880.0, 40320.0, 5040.0, 720.0, 120.0, 24.0, 6.0, 2.0, 1.0, 1.0 })
                sum = sum * r + 1.0 / factorial;

            const auto scaleBits = (std::uint64_t) (k + 1023) << 52;
            double scale;
            std::memcpy (&scale, &scaleBits, sizeof scale);
            return sum * scale;
        }

        bool isPositiveNormal (float x) noexcept
        {
            return x >= std::numeric_limits<float>::min() && x <= std::numeric_limits<float>::max();
        }
    }

    // Edge cases (zero, negative, subnormal, infinite, NaN, out of range) take the double functions,
    // which give them their standard results.
    float log (float x) noexcept
    {
        return isPositiveNormal (x) ? (float) logOfNormal (x) : (float) std::log ((double) x);
    }

    float exp (float x) noexcept
    {
        return std::abs (x) < 87.0f ? (float) expInRange (x) : (float) std::exp ((double) x);
    }

    float pow (float x, float y) noexcept
    {
        if (isPositiveNormal (x) && std::abs (y) <= std::numeric_limits<float>::max())
            if (const auto exponent = (double) y * logOfNormal (x); std::abs (exponent) < 87.0)
                return (float) expInRange (exponent);

        return (float) std::pow ((double) x, (double) y);
    }
}

#if JUCE_WINDOWS && defined (__MINGW32__)
// These definitions take the place of MinGW's static libm for the whole binary, JUCE's smoothers and
// parameter ranges included: the linker takes a symbol from our objects before it looks in libmingwex.
extern "C"
{
    float logf (float x) { return corvane::floatMaths::log (x); }
    float expf (float x) { return corvane::floatMaths::exp (x); }
    float powf (float x, float y) { return corvane::floatMaths::pow (x, y); }
}
#endif
