#pragma once

namespace corvane::floatMaths
{
    // log, exp and pow of floats, worked out in double precision: results are the correctly rounded float
    // in all but the rarest cases (never more than one float step away), at a few nanoseconds a call.
    // MinGW's libm works these out on the x87 unit, over a microsecond per block of automation; the
    // Windows build links these in its place (see FloatMaths.cpp). Elsewhere the system's own are used.
    float log (float x) noexcept;
    float exp (float x) noexcept;
    float pow (float x, float y) noexcept;
}
