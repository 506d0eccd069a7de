#pragma once

#include <cmath>

namespace corvane::floatMaths
{
    // log, exp, pow and tan of floats worked out in double precision: the correctly rounded float in all but
    // the rarest cases (never more than one float step away), in a few nanoseconds.
    float logInDouble (float x) noexcept;
    float expInDouble (float x) noexcept;
    float powInDouble (float x, float y) noexcept;
    float tanInDouble (float x) noexcept;
    float powGivenLog (float x, float y, double powLog) noexcept; // powLog: powLogOf (x), taken once
    double powLogOf (float x) noexcept;

    // sin and cos of x in [-pi, pi] from +, -, * and / alone: the same bits on every processor and system,
    // where the C libraries pick their code by processor (with FMA or without) and differ between systems.
    // Within a few 1e-16; for filter designs whose renders must null everywhere.
    struct SinCos
    {
        double sin, cos;
    };

    SinCos sinCosPortable (double x) noexcept;

    // What code that runs once a block calls. MinGW's float log, exp and pow go through its x87 double
    // functions, several hundred nanoseconds a call, and its tan through a call into the C runtime;
    // everywhere else the system's own are fast, and keeping them keeps every result bit for bit.
   #if defined (__MINGW32__)
    inline float log (float x) noexcept { return logInDouble (x); }
    inline float exp (float x) noexcept { return expInDouble (x); }
    inline float pow (float x, float y) noexcept { return powInDouble (x, y); }
    inline float tan (float x) noexcept { return tanInDouble (x); }
   #else
    inline float log (float x) noexcept { return std::log (x); }
    inline float exp (float x) noexcept { return std::exp (x); }
    inline float pow (float x, float y) noexcept { return std::pow (x, y); }
    inline float tan (float x) noexcept { return std::tan (x); }
   #endif

    // pow (base, y) for one base and many y: a log-range parameter's conversion. On MinGW the base's log
    // is taken once, not at every call; the results are those of pow.
    class PowersOf
    {
    public:
        explicit PowersOf (float baseToUse) noexcept : base (baseToUse), logOfBase (powLogOf (baseToUse)) {}

       #if defined (__MINGW32__)
        float operator() (float y) const noexcept { return powGivenLog (base, y, logOfBase); }
       #else
        float operator() (float y) const noexcept { return std::pow (base, y); }
       #endif

    private:
        float base;
        double logOfBase;
    };
}
