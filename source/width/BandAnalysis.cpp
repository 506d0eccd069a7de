/*
 * Measures how wide a stereo signal is, per band and as a whole, before and after the imager. Each
 * frame becomes four lanes, so one set of filters serves input and output, mid and side at once. A
 * chunk is summed in float, then folded into the running double energies that
 * MidSideEnergy::reading turns into figures. Call prepare first, then setCrossovers, then process;
 * prepare also discards the remembered crossovers, because the coefficients depend on the sample
 * rate.
 */
#include "BandAnalysis.h"

#include "SvfStage.h"

#include "corvane/processor/Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace width
{
    namespace
    {
        using corvane::Lanes;

        // Short chunks limit how much rounding error the float sums gather before they are folded
        // into doubles. chunkDecay is worked out for exactly this length.
        constexpr int chunkLength = 64;

        // Mean power (of mid plus side) below which a signal counts as silent: -80 dB.
        constexpr double audibleThreshold = 1.0e-8;

        // Working copy of a Stage for one chunk, with each coefficient repeated across the lanes
        // and separate state per lane. Every call of step advances that state, so a filter must
        // run exactly once per frame.
        struct Filter
        {
            Lanes a1, a2, a3, ic1eq, ic2eq;

            // One trapezoidal SVF step; returns { low-pass, band-pass }.
            std::pair<Lanes, Lanes> step (Lanes x) noexcept
            {
                const auto diff = x - ic2eq;
                const auto bp = a1 * ic1eq + a2 * diff;
                const auto lp = (ic2eq + a2 * ic1eq) + a3 * diff;
                // The trapezoidal rule's state update: twice the new output less the old state.
                ic1eq = (bp + bp) - ic1eq;
                ic2eq = (lp + lp) - ic2eq;
                return { lp, bp };
            }

            Lanes lowPass (Lanes x) noexcept { return step (x).first; }

            Lanes highPass (Lanes x) noexcept
            {
                const auto [lp, bp] = step (x);
                // The high-pass is what remains of the input after the damped band-pass and the
                // low-pass. With a Stage's initial coefficients and cleared state both are 0, so
                // the input passes unchanged.
                return (x - Lanes::all (butterworthDamping) * bp) - lp;
            }
        };
    }

    SpreadReading MidSideEnergy::reading() const noexcept
    {
        SpreadReading result;
        const auto total = mid + side;

        // The weight test guards the division. Writing the comparison negated makes a NaN total
        // count as silent too.
        if (weight <= 0.0 || ! (total / weight > audibleThreshold))
            return result;

        // For example, mid 4, side 1 and cross 0 give spread 50, correlation 3 / 5 = 0.6 and a
        // mono loss of 10 log10 (5 / 4), about 0.97 dB. With mid and side exchanged they give 150,
        // -0.6 and about 6.99 dB.
        result.audible = true;

        // Side against mid as a level ratio up to "as loud as each other", mirrored above it, so a band's
        // width setting scales the reading until it is fully wide and side-only signals stay on the scale.
        result.spread = (float) (side <= mid ? 100.0 * std::sqrt (side / mid) : 200.0 - 100.0 * std::sqrt (mid / side));

        // Left and right from mid and side: sum LR = m² - s², sum LL · sum RR = (m² + s²)² - 4 (ms)².
        const auto product = total * total - 4.0 * cross * cross;
        // With one channel silent, mid, side and cross have equal size and the product cancels to
        // 0, give or take rounding. The threshold is relative to the total so that this residue is
        // caught at any level.
        result.correlation = product > 1.0e-8 * total * total ? (float) std::clamp ((mid - side) / std::sqrt (product), -1.0, 1.0)
                                                               : 0.0f;

        result.monoLossDb = mid > 1.0e-12 * total ? (float) (10.0 * std::log10 (total / mid))
                                                  : std::numeric_limits<float>::infinity();
        return result;
    }

    void BandAnalysis::prepare (double rate, double windowSeconds) noexcept
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        // A decay of 1 forgets nothing, which is the "since reset" mode. With a window of 1 s at
        // 48000 Hz the weight settles near 48000 samples.
        decay = windowSeconds > 0.0 ? (float) std::exp (-1.0 / (windowSeconds * sampleRate)) : 1.0f;
        chunkDecay = std::pow ((double) decay, chunkLength);
        // No real crossover is negative, so the next setCrossovers cannot take its early return.
        lastCrossover1 = lastCrossover2 = -1.0f;
        reset();
    }

    // Clears filter state and energies but keeps the coefficients, so setCrossovers need not be
    // called again.
    void BandAnalysis::reset() noexcept
    {
        for (auto& stage : stages)
            stage.ic1eq = stage.ic2eq = {};

        inputs = {};
        outputs = {};
    }

    void BandAnalysis::setCrossovers (float frequency1, float frequency2) noexcept
    {
        // Keeps the crossovers in order: 2000 and 500 act as 2000 and 2000. This comes before the
        // comparison so that the remembered values are the ones in use.
        frequency2 = std::max (frequency1, frequency2);

        if (frequency1 == lastCrossover1 && frequency2 == lastCrossover2)
            return;

        lastCrossover1 = frequency1;
        lastCrossover2 = frequency2;

        const auto set = [] (Stage& stage, float gain)
        {
            const auto integrators = integratorsFor (gain, butterworthDamping);
            stage.a1 = integrators.a1;
            stage.a2 = integrators.a2;
            stage.a3 = integrators.a3;
        };

        const auto gain1 = prewarpedGain (sampleRate, frequency1), gain2 = prewarpedGain (sampleRate, frequency2);

        for (auto index : { lp1a, lp1b, hp1a, hp1b })
            set (stages[(size_t) index], gain1);

        for (auto index : { lp2a, lp2b, hp2a, hp2b })
            set (stages[(size_t) index], gain2);
    }

    void BandAnalysis::process (const AnalysisFrame* frames, int numFrames) noexcept
    {
        // Filter states fading out in silence would otherwise reach denormal numbers, which are
        // slow to compute.
        const juce::ScopedNoDenormals noDenormals;

        // 150 frames run as chunks of 64, 64 and 22.
        for (int start = 0; start < numFrames; start += chunkLength)
            processChunk (frames + start, std::min (chunkLength, numFrames - start));
    }

    void BandAnalysis::processChunk (const AnalysisFrame* frames, int n) noexcept
    {
        std::array<Filter, numStages> filters;

        for (size_t s = 0; s < filters.size(); ++s)
            filters[s] = { Lanes::all (stages[s].a1), Lanes::all (stages[s].a2), Lanes::all (stages[s].a3),
                           Lanes::load (stages[s].ic1eq.data()), Lanes::load (stages[s].ic2eq.data()) };

        // Lanes: input mid, input side, output mid, output side.
        const auto k = Lanes::all (decay);
        std::array<Lanes, numRegions> squares, crosses, peaks;
        squares.fill (Lanes::all (0.0f));
        crosses.fill (Lanes::all (0.0f));
        peaks.fill (Lanes::all (0.0f));

        const auto accumulate = [&] (int region, Lanes v)
        {
            // Swaps mid and side within each pair, so lanes 0 and 2 of the product hold m·s for
            // input and output. Lanes 1 and 3 repeat them and are not read.
            const auto swapped = Lanes::shuffle<1, 0, 3, 2> (v, v);
            squares[(size_t) region] = squares[(size_t) region] * k + v * v;
            crosses[(size_t) region] = crosses[(size_t) region] * k + v * swapped;

            // max (|m + s|, |m - s|) = |m| + |s|: the larger of the band's left and right.
            const auto magnitude = max (v, Lanes::all (0.0f) - v);
            peaks[(size_t) region] = max (peaks[(size_t) region], magnitude + max (swapped, Lanes::all (0.0f) - swapped));
        };

        for (int i = 0; i < n; ++i)
        {
            // The sum is non-finite if any of the four samples is, so one test covers the frame. A
            // frame replaced by zeros still counts towards the weight.
            auto f = frames[i];

            // One non-finite frame would poison the filters and the sums for good.
            if (! std::isfinite (f.inLeft + f.inRight + f.outLeft + f.outRight))
                f = {};

            // Halving makes |m| + |s| the true channel peak: left 0.8 and right 0.2 give mid 0.5,
            // side 0.3 and a peak of 0.8.
            const auto x = Lanes::of ((f.inLeft + f.inRight) * 0.5f, (f.inLeft - f.inRight) * 0.5f,
                                      (f.outLeft + f.outRight) * 0.5f, (f.outLeft - f.outRight) * 0.5f);

            // Two equal Butterworth stages in series make one fourth-order Linkwitz-Riley slope.
            // The mid and high bands both split the same upper signal, which is filtered once.
            const auto lowBand = filters[lp1b].lowPass (filters[lp1a].lowPass (x));
            const auto upper = filters[hp1b].highPass (filters[hp1a].highPass (x));
            const auto midBand = filters[lp2b].lowPass (filters[lp2a].lowPass (upper));
            const auto highBand = filters[hp2b].highPass (filters[hp2a].highPass (upper));

            accumulate (low, lowBand);
            accumulate (mid, midBand);
            accumulate (high, highBand);
            accumulate (whole, x);
        }

        // Hands the filter state back so that the next chunk continues without a break.
        for (size_t s = 0; s < filters.size(); ++s)
        {
            filters[s].ic1eq.store (stages[s].ic1eq.data());
            filters[s].ic2eq.store (stages[s].ic2eq.data());
        }

        const auto d = n == chunkLength ? chunkDecay : std::pow ((double) decay, n);
        // The sum 1 + k + k² + ... over n samples: a decay of 0.5 and n = 3 give 0.875 / 0.5 =
        // 1.75. At a decay of 1 the formula would divide by 0, so the plain count is used.
        const auto addedWeight = decay < 1.0f ? (1.0 - d) / (1.0 - (double) decay) : (double) n;

        for (size_t r = 0; r < numRegions; ++r)
        {
            float sq[4], cr[4], pk[4];
            squares[r].store (sq);
            crosses[r].store (cr);
            peaks[r].store (pk);

            const auto fold = [d, addedWeight] (MidSideEnergy& energy, float m, float s, float c, float p)
            {
                // The old sum has aged by the whole chunk, hence d, while the new one was already
                // decayed sample by sample.
                energy.mid = energy.mid * d + m;
                energy.side = energy.side * d + s;
                energy.cross = energy.cross * d + c;
                energy.weight = energy.weight * d + addedWeight;
                energy.peak = std::max (energy.peak, p);
            };

            fold (inputs[r], sq[0], sq[1], cr[0], pk[0]);
            fold (outputs[r], sq[2], sq[3], cr[2], pk[2]);
        }
    }
}
