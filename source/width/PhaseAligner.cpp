/*
 * Stores the rate and zeroes the filter states, leaving g1 and g2 unchanged.
 */
#include "PhaseAligner.h"

namespace width
{
    void PhaseAligner::prepare (double rate) noexcept
    {
        sampleRate = rate;
        clear();
    }

    void PhaseAligner::clear() noexcept
    {
        for (auto& path : states)
            path.fill ({});
    }
}
