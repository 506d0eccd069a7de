#include "FloatMaths.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace corvane::floatMaths
{
    namespace
    {
        // Tables worked out by the compiler, in long double: log by its atanh series, powers of two by
        // the exponential series. Both converge to long double precision in the ranges used.
        constexpr long double logByAtanh (long double x)
        {
            const auto s = (x - 1) / (x + 1), s2 = s * s;
            long double sum = 0, power = s;

            for (int k = 0; k < 40; ++k, power *= s2)
                sum += power / (2 * k + 1);

            return 2 * sum;
        }

        constexpr long double expBySeries (long double x)
        {
            long double sum = 1, term = 1;

            for (int k = 1; k < 30; ++k)
                sum += term *= x / k;

            return sum;
        }

        constexpr long double ln2 = 0.693147180559945309417232121458176568L;

        // log x = e ln 2 + log (m c) - log c, with m in [0.7, 1.4) and c near 1 / m: one of 128 steps.
        constexpr int logSteps = 128;
        constexpr std::uint32_t logOffset = 0x3f333333; // 0.7f: mantissas below it belong to the next octave

        struct LogStep
        {
            double c, logC;
        };

        constexpr auto logTable = []
        {
            std::array<LogStep, logSteps> table {};

            for (int i = 0; i < logSteps; ++i)
            {
                // The step's middle mantissa, from the bits at its centre.
                const auto centreBits = logOffset + (std::uint32_t) ((2 * i + 1) << 15);
                const auto exponent = (int) (centreBits >> 23) - 127;
                const auto fraction = 1 + (long double) (centreBits & 0x7fffff) / (1 << 23);
                const auto mantissa = exponent < 0 ? fraction / 2 : fraction;

                // The step that holds 1 multiplies by exactly 1, so log stays exact near 1.
                const auto distanceFromOne = mantissa > 1 ? mantissa - 1 : 1 - mantissa;
                const auto c = distanceFromOne < 0.006L ? 1.0 : (double) (1 / mantissa);
                table[(size_t) i] = { c, (double) logByAtanh (c) };
            }

            return table;
        }();

        // Natural log of a positive normal float, to about 2e-16 relative.
        double logOfNormal (float x) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            const auto offsetBits = bits - logOffset;
            const auto exponent = (std::int32_t) offsetBits >> 23;
            const auto step = logTable[(offsetBits >> 16) & (logSteps - 1)];

            const auto mantissaBits = bits - ((std::uint32_t) exponent << 23);
            float mantissa;
            std::memcpy (&mantissa, &mantissaBits, sizeof mantissa);

            // |r| < 0.0094: log (1 + r) to r^6 leaves less than 1e-15 of it. The series is summed in
            // parallel parts, so the chain of dependent operations is short.
            const auto r = (double) mantissa * step.c - 1.0;
            const auto r2 = r * r;
            const auto log1p = (r - 0.5 * r2) + (r2 * r) * ((1.0 / 3 - 0.25 * r) + r2 * (0.2 - r * (1.0 / 6)));
            return exponent * (double) ln2 + (log1p - step.logC);
        }

        // e^x = 2^(k / 32) 2^(r / 32) with k the integer nearest to x * 32 / ln 2 and |r| <= 1/2.
        constexpr int expSteps = 32;

        // The bits of 2^(j / 32) less j << 47, so adding k << 47 gives 2^(k / 32) for any k in range.
        constexpr auto powersOfTwoBits = []
        {
            std::array<std::uint64_t, expSteps> table {};

            for (int j = 0; j < expSteps; ++j)
                table[(size_t) j] = std::bit_cast<std::uint64_t> ((double) expBySeries (ln2 * j / expSteps)) - ((std::uint64_t) j << 47);

            return table;
        }();

        // Coefficients of 2^(r / 32) = e^(r ln 2 / 32) as a series in r.
        constexpr auto expCoefficient = [] (int power)
        {
            long double c = 1;

            for (int i = 1; i <= power; ++i)
                c *= ln2 / expSteps / i;

            return (double) c;
        };

        // e^x for |x| < 88, to about 1e-14 relative: x * 32 / ln 2 is rounded once, which float results
        // never notice.
        double expInRange (double x) noexcept
        {
            constexpr auto roundingShift = 0x1.8p52; // adding it rounds to an integer in the low bits
            const auto z = x * (double) (expSteps / ln2);
            const auto shifted = z + roundingShift;
            const auto k = std::bit_cast<std::uint64_t> (shifted); // low bits: the integer nearest to z
            const auto r = z - (shifted - roundingShift);

            // To r^5: less than 3e-15 left; summed in parallel parts for a short chain.
            constexpr double c1 = expCoefficient (1), c2 = expCoefficient (2), c3 = expCoefficient (3),
                             c4 = expCoefficient (4), c5 = expCoefficient (5);
            const auto r2 = r * r;
            const auto expR = ((1.0 + c1 * r) + r2 * (c2 + c3 * r)) + (r2 * r2) * (c4 + c5 * r);

            const auto scale = std::bit_cast<double> (powersOfTwoBits[k % expSteps] + (k << 47));
            return scale * expR;
        }

        // tan on a grid of 1/32 steps, up to 50/32 = 1.5625, just short of the pole.
        constexpr int tanStepsPerUnit = 32;
        constexpr int tanSteps = 51;

        constexpr auto tanTable = []
        {
            std::array<double, tanSteps> table {};

            for (int k = 0; k < tanSteps; ++k)
            {
                // sin and cos by their series, which converge to long double precision below pi / 2.
                const auto x = (long double) k / tanStepsPerUnit;
                long double sine = 0, cosine = 0, term = 1;

                for (int n = 0; n < 40; ++n, term *= x / n)
                {
                    if (n % 4 == 0) cosine += term;
                    if (n % 4 == 1) sine += term;
                    if (n % 4 == 2) cosine -= term;
                    if (n % 4 == 3) sine -= term;
                }

                table[(size_t) k] = (double) (sine / cosine);
            }

            return table;
        }();

        // tan x = (tan x0 + tan r) / (1 - tan x0 tan r) with x0 the grid point nearest x and |r| <= 1/64,
        // for 0 <= x <= 1.55: to about 1e-15 relative. The denominator never falls below 0.6 there.
        double tanInRange (double x) noexcept
        {
            // Adding the shift rounds x to a multiple of 1/32, exactly, and leaves it in the low bits.
            constexpr auto roundingShift = 0x1.8p47;
            const auto shifted = x + roundingShift;
            const auto r = x - (shifted - roundingShift);
            const auto k = std::bit_cast<std::uint64_t> (shifted) & 0xff;

            // tan r to r^7: what is left is below 1e-16 of it.
            constexpr double c3 = 1.0 / 3, c5 = 2.0 / 15, c7 = 17.0 / 315;
            const auto r2 = r * r;
            const auto tanR = r + (r2 * r) * (c3 + r2 * (c5 + c7 * r2));

            const auto tanX0 = tanTable[k];
            return (tanX0 + tanR) / (1.0 - tanX0 * tanR);
        }

        bool isPositiveNormal (float x) noexcept
        {
            return x >= std::numeric_limits<float>::min() && x <= std::numeric_limits<float>::max();
        }
    }

    // Edge cases (zero, negative, subnormal, infinite, NaN, out of range) take the double functions,
    // which give them their standard results.
    float logInDouble (float x) noexcept
    {
        return isPositiveNormal (x) ? (float) logOfNormal (x) : (float) std::log ((double) x);
    }

    float expInDouble (float x) noexcept
    {
        return std::abs (x) < 87.0f ? (float) expInRange (x) : (float) std::exp ((double) x);
    }

    float tanInDouble (float x) noexcept
    {
        const auto magnitude = std::abs (x);

        if (! (magnitude <= 1.55f))
            return (float) std::tan ((double) x);

        return std::copysign ((float) tanInRange (magnitude), x);
    }

    double powLogOf (float x) noexcept
    {
        return isPositiveNormal (x) ? logOfNormal (x) : 0.0;
    }

    float powGivenLog (float x, float y, double powLog) noexcept
    {
        if (isPositiveNormal (x) && std::abs (y) <= std::numeric_limits<float>::max())
            if (const auto exponent = (double) y * powLog; std::abs (exponent) < 87.0)
                return (float) expInRange (exponent);

        return (float) std::pow ((double) x, (double) y);
    }

    float powInDouble (float x, float y) noexcept
    {
        return powGivenLog (x, y, powLogOf (x));
    }
}

namespace corvane::floatMaths
{
    namespace
    {
        // 1/k!, worked out by the compiler.
        constexpr auto inverseFactorials = []
        {
            std::array<double, 18> table {};
            double factorial = 1.0;

            for (int k = 0; k < 18; ++k)
            {
                factorial *= k > 1 ? k : 1;
                table[(size_t) k] = 1.0 / factorial;
            }

            return table;
        }();
    }

    SinCos sinCosPortable (double x) noexcept
    {
        // x = q pi/2 + r with |r| <= pi/4; pi/2 in two parts (fdlibm's), the first of 33 bits, so q times
        // it is exact for the few quadrants of |x| <= pi.
        constexpr double halfPi = 1.57079632679489661923, halfPiHigh = 1.57079632673412561417e+00,
                         halfPiLow = 6.07710050650619224932e-11;
        const auto q = std::nearbyint (x / halfPi);
        const auto r = (x - q * halfPiHigh) - q * halfPiLow;
        const auto r2 = r * r;

        // Taylor series to r^17 and r^16: the next terms are below 1e-19 for |r| <= pi/4.
        auto s = inverseFactorials[17], c = inverseFactorials[16];

        for (auto n = 15; n >= 1; n -= 2)
            s = inverseFactorials[(size_t) n] - r2 * s;

        for (auto n = 14; n >= 0; n -= 2)
            c = inverseFactorials[(size_t) n] - r2 * c;

        const auto sinR = r * s, cosR = c;

        switch (((int) q % 4 + 4) % 4)
        {
            case 1:  return { cosR, -sinR };
            case 2:  return { -sinR, -cosR };
            case 3:  return { -cosR, sinR };
            default: return { sinR, cosR };
        }
    }
}
