#pragma once

#include <cstdint>

namespace corvane
{
    // Milliseconds of a monotonic clock that advances in steps of a few milliseconds (at most 16), read
    // for next to nothing. Once a block: the precise counters cost more, and under Wine each reading is
    // a trip to the Unix side.
    std::uint32_t coarseMilliseconds() noexcept;
}
