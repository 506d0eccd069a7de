#include "ImagerKernel.h"

#include <algorithm>

namespace width
{
    namespace
    {
        using Net = CrossoverNetwork;

        // Lanes 2 and 3 carry the aligner; its output is x - 2E bp instead of the network's mix.
        inline Lanes alignerLanes() noexcept { return Lanes::of (0.0f, 0.0f, 1.0f, 1.0f) == Lanes::all (1.0f); }

        const SvfStage unused {};

        // One trapezoidal SVF step in every lane; returns bp and the network mix.
        struct Tick
        {
            Lanes bp, mixed;
        };

        inline Tick tick (Lanes x, Lanes a1, Lanes a2, Lanes a3, Lanes m0, Lanes m1, Lanes m2, Lanes& ic1eq, Lanes& ic2eq) noexcept
        {
            const auto diff = x - ic2eq;
            const auto bp = a1 * ic1eq + a2 * diff;
            const auto lp = (ic2eq + a2 * ic1eq) + a3 * diff;
            ic1eq = (bp + bp) - ic1eq;
            ic2eq = (lp + lp) - ic2eq;
            return { bp, (m0 * x + m1 * bp) + m2 * lp };
        }

        template <typename Field>
        Lanes lanesOf (const SvfStage& s0, const SvfStage& s1, Field field, float lane2 = 0.0f, float lane3 = 0.0f) noexcept
        {
            return Lanes::of (s0.*field, s1.*field, lane2, lane3);
        }
    }

    ImagerKernel::ImagerKernel (const CrossoverNetwork& network, const PhaseAligner& aligner) noexcept
    {
        loadCoefficients (network, aligner);

        const auto& side = aligner.states[PhaseAligner::side];
        const auto& mid = aligner.states[PhaseAligner::mid];
        a.ic1eq = lanesOf (network[Net::lp1a], network[Net::hp1a], &SvfStage::ic1eq, side[0].ic1eq, mid[0].ic1eq);
        a.ic2eq = lanesOf (network[Net::lp1a], network[Net::hp1a], &SvfStage::ic2eq, side[0].ic2eq, mid[0].ic2eq);
        b.ic1eq = lanesOf (network[Net::lp1b], network[Net::hp1b], &SvfStage::ic1eq, side[1].ic1eq, mid[1].ic1eq);
        b.ic2eq = lanesOf (network[Net::lp1b], network[Net::hp1b], &SvfStage::ic2eq, side[1].ic2eq, mid[1].ic2eq);
        c.ic1eq = lanesOf (network[Net::ap2], network[Net::hp2a], &SvfStage::ic1eq);
        c.ic2eq = lanesOf (network[Net::ap2], network[Net::hp2a], &SvfStage::ic2eq);
        d.ic1eq = lanesOf (unused, network[Net::hp2b], &SvfStage::ic1eq);
        d.ic2eq = lanesOf (unused, network[Net::hp2b], &SvfStage::ic2eq);
    }

    void ImagerKernel::loadCoefficients (const CrossoverNetwork& network, const PhaseAligner& aligner) noexcept
    {
        const auto load = [] (Group& group, const SvfStage& s0, const SvfStage& s1)
        {
            group.a1 = lanesOf (s0, s1, &SvfStage::a1);
            group.a2 = lanesOf (s0, s1, &SvfStage::a2);
            group.a3 = lanesOf (s0, s1, &SvfStage::a3);
            group.m0 = lanesOf (s0, s1, &SvfStage::m0);
            group.m1 = lanesOf (s0, s1, &SvfStage::m1);
            group.m2 = lanesOf (s0, s1, &SvfStage::m2);
        };

        // Unused lanes get zero coefficients, so their states stay at zero.
        SvfStage silent;
        silent.a1 = 0.0f;
        silent.m2 = 0.0f;

        load (a, network[Net::lp1a], network[Net::hp1a]);
        load (b, network[Net::lp1b], network[Net::hp1b]);
        load (c, network[Net::ap2], network[Net::hp2a]);
        load (d, silent, network[Net::hp2b]);
        g1 = aligner.g1;
        g2 = aligner.g2;
    }

    void ImagerKernel::storeStates (CrossoverNetwork& network, PhaseAligner& aligner) const noexcept
    {
        alignas (16) float s1[4][4], s2[4][4];
        const Group* groups[] = { &a, &b, &c, &d };

        for (int g = 0; g < 4; ++g)
        {
            groups[g]->ic1eq.store (s1[g]);
            groups[g]->ic2eq.store (s2[g]);
        }

        const auto put = [&] (SvfStage& stage, int group, int lane)
        {
            stage.ic1eq = s1[group][lane];
            stage.ic2eq = s2[group][lane];
        };

        put (network[Net::lp1a], 0, 0);
        put (network[Net::hp1a], 0, 1);
        put (network[Net::lp1b], 1, 0);
        put (network[Net::hp1b], 1, 1);
        put (network[Net::ap2], 2, 0);
        put (network[Net::hp2a], 2, 1);
        put (network[Net::hp2b], 3, 1);

        for (int stage = 0; stage < 2; ++stage)
        {
            aligner.states[PhaseAligner::side][(size_t) stage] = { s1[stage][2], s2[stage][2] };
            aligner.states[PhaseAligner::mid][(size_t) stage] = { s1[stage][3], s2[stage][3] };
        }
    }

    template <bool alignerPerSample>
    void ImagerKernel::filter (const float* side, const float* mid, const float* blend, int n, float (*bands)[4]) noexcept
    {
        // Aligner coefficients: one set for a steady blend, else one per sample, computed four samples at a time.
        alignas (16) float a1s[maxChunk], a2s[maxChunk], a3s[maxChunk], b1s[maxChunk], b2s[maxChunk], b3s[maxChunk], e2s[maxChunk];
        const auto count = alignerPerSample ? n : 1;

        for (int j = 0; j < count; j += 4)
        {
            const auto e = (Lanes::all (1.0f) - Lanes::load (blend + j)) * Lanes::all (butterworthDamping);
            const auto damping = max (Lanes::all (0.6f), e);
            const auto one = Lanes::all (1.0f);
            const auto first = Lanes::all (g1), second = Lanes::all (g2);
            const auto a1 = one / (one + first * (first + damping));
            const auto b1 = one / (one + second * (second + damping));
            a1.store (a1s + j);
            (first * a1).store (a2s + j);
            (first * (first * a1)).store (a3s + j);
            b1.store (b1s + j);
            (second * b1).store (b2s + j);
            (second * (second * b1)).store (b3s + j);
            (Lanes::all (2.0f) * e).store (e2s + j);
        }

        auto a1 = Lanes::pairWith (a.a1, a1s[0]), a2 = Lanes::pairWith (a.a2, a2s[0]), a3 = Lanes::pairWith (a.a3, a3s[0]);
        auto b1 = Lanes::pairWith (b.a1, b1s[0]), b2 = Lanes::pairWith (b.a2, b2s[0]), b3 = Lanes::pairWith (b.a3, b3s[0]);
        auto e2 = Lanes::all (e2s[0]);
        const auto aligned = alignerLanes();

        for (int j = 0; j < n; ++j)
        {
            if constexpr (alignerPerSample)
            {
                a1 = Lanes::pairWith (a.a1, a1s[j]);
                a2 = Lanes::pairWith (a.a2, a2s[j]);
                a3 = Lanes::pairWith (a.a3, a3s[j]);
                b1 = Lanes::pairWith (b.a1, b1s[j]);
                b2 = Lanes::pairWith (b.a2, b2s[j]);
                b3 = Lanes::pairWith (b.a3, b3s[j]);
                e2 = Lanes::all (e2s[j]);
            }

            const auto x = Lanes::threeThenOne (side[j], mid[j]);
            const auto ta = tick (x, a1, a2, a3, a.m0, a.m1, a.m2, a.ic1eq, a.ic2eq);
            const auto outA = Lanes::select (aligned, x - e2 * ta.bp, ta.mixed);
            const auto tb = tick (outA, b1, b2, b3, b.m0, b.m1, b.m2, b.ic1eq, b.ic2eq);
            const auto outB = Lanes::select (aligned, outA - e2 * tb.bp, tb.mixed);
            const auto outC = tick (outB, c.a1, c.a2, c.a3, c.m0, c.m1, c.m2, c.ic1eq, c.ic2eq).mixed;
            const auto outD = tick (outC, d.a1, d.a2, d.a3, d.m0, d.m1, d.m2, d.ic1eq, d.ic2eq).mixed;
            Lanes::gather (outC, outD, outB).store (bands[j]);
        }
    }

    void ImagerKernel::combine (const float* inLeft, const float* inRight, const float* side, const float* mid,
                                const float (*bands)[4], const Controls& controls, int n4, float* outLeft, float* outRight) noexcept
    {
        const auto one = Lanes::all (1.0f), zero = Lanes::all (0.0f), half = Lanes::all (0.5f);

        for (int j = 0; j < n4; j += 4)
        {
            auto low = Lanes::load (bands[j]), high = Lanes::load (bands[j + 1]);
            auto alignedSide = Lanes::load (bands[j + 2]), alignedMid = Lanes::load (bands[j + 3]);
            Lanes::transpose (low, high, alignedSide, alignedMid);

            const auto s = Lanes::load (side + j), m = Lanes::load (mid + j);
            const auto wL = Lanes::load (controls.lowWidth + j), wM = Lanes::load (controls.midWidth + j);
            const auto wH = Lanes::load (controls.highWidth + j), blend = Lanes::load (controls.blend + j);
            const auto bal = Lanes::load (controls.balance + j), mono = Lanes::load (controls.mono + j);
            const auto gain = Lanes::load (controls.gain + j);

            // Width law: the band split is fully out once the blend reaches 1.
            const auto uniform = blend >= one;
            const auto sideOut = Lanes::select (uniform, s * wM, ((wL - wM) * low + (wH - wM) * high) + wM * alignedSide);
            const auto midOut = Lanes::select (uniform, m, alignedMid);

            auto left = min (one - bal, one) * (midOut + sideOut);
            auto right = min (one + bal, one) * (midOut - sideOut);

            const auto average = (left + right) * half;
            const auto folded = mono >= one, folding = mono > zero;
            left = Lanes::select (folded, average, Lanes::select (folding, left + (average - left) * mono, left));
            right = Lanes::select (folded, average, Lanes::select (folding, right + (average - right) * mono, right));

            // At neutral the input passes untouched, so the effect is bit-transparent.
            const auto neutral = uniform & (wM == one) & (bal == zero) & (gain == one) & (mono <= zero);
            Lanes::select (neutral, Lanes::load (inLeft + j), gain * left).store (outLeft + j);
            Lanes::select (neutral, Lanes::load (inRight + j), gain * right).store (outRight + j);
        }
    }

    void ImagerKernel::process (float* left, float* right, int n, const Controls& controls, bool blendSteady, bool writeOutput) noexcept
    {
        const auto n4 = (n + 3) & ~3;

        alignas (16) float inLeft[maxChunk], inRight[maxChunk], side[maxChunk], mid[maxChunk];
        alignas (16) float bands[maxChunk][4];

        std::copy (left, left + n, inLeft);
        std::copy (right, right + n, inRight);
        std::fill (inLeft + n, inLeft + n4, 0.0f);
        std::fill (inRight + n, inRight + n4, 0.0f);

        for (int j = 0; j < n4; j += 4)
        {
            const auto l = Lanes::load (inLeft + j), r = Lanes::load (inRight + j);
            ((l + r) * Lanes::all (0.5f)).store (mid + j);
            ((l - r) * Lanes::all (0.5f)).store (side + j);
        }

        if (blendSteady)
            filter<false> (side, mid, controls.blend, n, bands);
        else
            filter<true> (side, mid, controls.blend, n, bands);

        if (! writeOutput)
            return;

        std::fill (&bands[0][0] + 4 * n, &bands[0][0] + 4 * n4, 0.0f);

        alignas (16) float outLeft[maxChunk], outRight[maxChunk];
        combine (inLeft, inRight, side, mid, bands, controls, n4, outLeft, outRight);
        std::copy (outLeft, outLeft + n, left);
        std::copy (outRight, outRight + n, right);
    }
}
