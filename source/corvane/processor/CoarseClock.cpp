/*
 * Reads a cheap monotonic system tick and cuts it to 32 bits; the count wraps after about 49.7
 * days, so two readings are best compared by unsigned subtraction, which survives one wrap.
 */
#include "CoarseClock.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <time.h>
#endif

namespace corvane
{
    std::uint32_t coarseMilliseconds() noexcept
    {
       #if JUCE_WINDOWS
        return (std::uint32_t) GetTickCount64();
       #else
        #if defined (CLOCK_MONOTONIC_COARSE)
        constexpr auto clock = CLOCK_MONOTONIC_COARSE;
        #else
        constexpr auto clock = CLOCK_MONOTONIC;
        #endif
        timespec now {};
        clock_gettime (clock, &now);
        return (std::uint32_t) ((std::uint64_t) now.tv_sec * 1000 + (std::uint64_t) now.tv_nsec / 1000000);
       #endif
    }
}
