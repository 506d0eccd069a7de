/*
 * Gives each stage of the band split its filter mode and its crossover's coefficients. The modes
 * and sample rate come from prepare, the coefficients from setGains, whose gains must be worked
 * out for that same rate.
 */
#include "CrossoverNetwork.h"

namespace width
{
    void CrossoverNetwork::prepare (double sampleRate) noexcept
    {
        using Mode = SvfStage::Mode;
        (*this)[lp1a].prepare (sampleRate, Mode::lowPass);
        (*this)[lp1b].prepare (sampleRate, Mode::lowPass);
        (*this)[ap2].prepare (sampleRate, Mode::allPass);
        (*this)[hp1a].prepare (sampleRate, Mode::highPass);
        (*this)[hp1b].prepare (sampleRate, Mode::highPass);
        (*this)[hp2a].prepare (sampleRate, Mode::highPass);
        (*this)[hp2b].prepare (sampleRate, Mode::highPass);
    }

    void CrossoverNetwork::clear() noexcept
    {
        for (auto& stage : stages)
            stage.clear();
    }

    void CrossoverNetwork::setGains (float gain1, float gain2) noexcept
    {
        // Every stage of a crossover shares its coefficients: worked out once per crossover.
        const auto first = integratorsFor (gain1, butterworthDamping);
        const auto second = integratorsFor (gain2, butterworthDamping);

        for (auto stage : { lp1a, lp1b, hp1a, hp1b })
            (*this)[stage].setIntegrators (first);

        // The two halves of a fourth-order Linkwitz-Riley split sum to a second-order all-pass at
        // the same frequency, so ap2 takes crossover 2's coefficients to match.
        for (auto stage : { ap2, hp2a, hp2b })
            (*this)[stage].setIntegrators (second);
    }
}
