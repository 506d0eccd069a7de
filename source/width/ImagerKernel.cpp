#include "ImagerKernel.h"

#include <algorithm>
#include <type_traits>

namespace width
{
    namespace
    {
        using Net = CrossoverNetwork;

        // Lanes 0 and 1 of groups a and b carry network stages, lanes 2 and 3 the aligner.
        inline Lanes networkLanes() noexcept { return Lanes::of (1.0f, 1.0f, 0.0f, 0.0f) == Lanes::all (1.0f); }

        // { first[0], first[1], x, x }: two network lanes next to an aligner value.
        inline Lanes pairWith (Lanes first, float x) noexcept { return Lanes::shuffle<0, 1, 0, 0> (first, Lanes::all (x)); }

        // Unused lanes get zero coefficients, so their states stay at zero.
        SvfStage silentStage() noexcept
        {
            SvfStage silent;
            silent.a1 = 0.0f;
            silent.m2 = 0.0f;
            return silent;
        }

        template <typename Field>
        Lanes lanesOf (const SvfStage& s0, const SvfStage& s1, const SvfStage& s2, const SvfStage& s3, Field field) noexcept
        {
            return Lanes::of (s0.*field, s1.*field, s2.*field, s3.*field);
        }

        // { first[0], first[1], second[0], second[1] }
        inline Lanes shuffle01 (Lanes first, Lanes second) noexcept { return Lanes::shuffle<0, 1, 0, 1> (first, second); }

        struct Tick
        {
            Lanes bp, lp;
        };

        // One trapezoidal SVF step in every lane.
        inline Tick tick (Lanes x, Lanes a1, Lanes a2, Lanes a3, Lanes& ic1eq, Lanes& ic2eq) noexcept
        {
            const auto diff = x - ic2eq;
            const auto bp = a1 * ic1eq + a2 * diff;
            const auto lp = (ic2eq + a2 * ic1eq) + a3 * diff;
            ic1eq = (bp + bp) - ic1eq; // bp + bp is exactly 2 bp
            ic2eq = (lp + lp) - ic2eq;
            return { bp, lp };
        }
    }

    ImagerKernel::ImagerKernel (const CrossoverNetwork& network, const PhaseAligner& aligner,
                                const CrossoverNetwork* midNetwork) noexcept
    {
        loadCoefficients (network, aligner, 0);

        // The aligner's x - 2E bp as a mix: m0 1, m1 -2E (from the blend, set in the filter) and m2 0.
        const auto silent = silentStage();
        const auto withAligner = [] (Group& group, const SvfStage& s0, const SvfStage& s1)
        {
            group.m0 = Lanes::of (s0.m0, s1.m0, 1.0f, 1.0f);
            group.m1 = Lanes::of (s0.m1, s1.m1, 0.0f, 0.0f);
            group.m2 = Lanes::of (-s0.m2, -s1.m2, 0.0f, 0.0f);
        };

        withAligner (a, network[Net::lp1a], network[Net::hp1a]);
        withAligner (b, network[Net::lp1b], network[Net::hp1b]);
        c.m0 = lanesOf (network[Net::ap2], network[Net::hp2a], network[Net::hp2b], silent, &SvfStage::m0);
        c.m1 = lanesOf (network[Net::ap2], network[Net::hp2a], network[Net::hp2b], silent, &SvfStage::m1);
        c.m2 = lanesOf (network[Net::ap2], network[Net::hp2a], network[Net::hp2b], silent, &SvfStage::m2);

        const auto& side = aligner.states[PhaseAligner::side];
        const auto& mid = aligner.states[PhaseAligner::mid];
        const auto& lp1a = network[Net::lp1a], &hp1a = network[Net::hp1a];
        const auto& lp1b = network[Net::lp1b], &hp1b = network[Net::hp1b];
        a.ic1eq = Lanes::of (lp1a.ic1eq, hp1a.ic1eq, side[0].ic1eq, mid[0].ic1eq);
        a.ic2eq = Lanes::of (lp1a.ic2eq, hp1a.ic2eq, side[0].ic2eq, mid[0].ic2eq);
        b.ic1eq = Lanes::of (lp1b.ic1eq, hp1b.ic1eq, side[1].ic1eq, mid[1].ic1eq);
        b.ic2eq = Lanes::of (lp1b.ic2eq, hp1b.ic2eq, side[1].ic2eq, mid[1].ic2eq);
        c.ic1eq = lanesOf (network[Net::ap2], network[Net::hp2a], network[Net::hp2b], silent, &SvfStage::ic1eq);
        c.ic2eq = lanesOf (network[Net::ap2], network[Net::hp2a], network[Net::hp2b], silent, &SvfStage::ic2eq);

        if (midNetwork != nullptr)
        {
            splitsMid = true;
            const auto& m = *midNetwork;
            const auto group = [] (const SvfStage& s0, const SvfStage& s1, const SvfStage& s2, const SvfStage& s3)
            {
                return Group { lanesOf (s0, s1, s2, s3, &SvfStage::m0), lanesOf (s0, s1, s2, s3, &SvfStage::m1),
                               lanesOf (s0, s1, s2, s3, &SvfStage::m2), lanesOf (s0, s1, s2, s3, &SvfStage::ic1eq),
                               lanesOf (s0, s1, s2, s3, &SvfStage::ic2eq) };
            };

            d = group (m[Net::lp1a], m[Net::hp1a], m[Net::lp1b], m[Net::hp1b]);
            e = group (m[Net::ap2], m[Net::hp2a], m[Net::hp2b], silent);
        }
    }

    void ImagerKernel::loadCoefficients (const CrossoverNetwork& network, const PhaseAligner& aligner, int segment) noexcept
    {
        const auto integration = [] (const SvfStage& s0, const SvfStage& s1, const SvfStage& s2, const SvfStage& s3)
        {
            return Integration { lanesOf (s0, s1, s2, s3, &SvfStage::a1),
                                 lanesOf (s0, s1, s2, s3, &SvfStage::a2),
                                 lanesOf (s0, s1, s2, s3, &SvfStage::a3) };
        };

        // The aligner lanes of a and b get their coefficients in the filter, from the blend.
        const auto silent = silentStage();
        auto& target = segments[segment];
        target.a = integration (network[Net::lp1a], network[Net::hp1a], silent, silent);
        target.b = integration (network[Net::lp1b], network[Net::hp1b], silent, silent);
        target.c = integration (network[Net::ap2], network[Net::hp2a], network[Net::hp2b], silent);
        target.g1 = aligner.g1;
        target.g2 = aligner.g2;
    }

    void ImagerKernel::storeStates (CrossoverNetwork& network, PhaseAligner& aligner, CrossoverNetwork* midNetwork) const noexcept
    {
        if (splitsMid && midNetwork != nullptr)
        {
            alignas (16) float d1[4], d2[4], e1[4], e2[4];
            d.ic1eq.store (d1);
            d.ic2eq.store (d2);
            e.ic1eq.store (e1);
            e.ic2eq.store (e2);
            const Net::Stage dStages[] = { Net::lp1a, Net::hp1a, Net::lp1b, Net::hp1b };
            const Net::Stage eStages[] = { Net::ap2, Net::hp2a, Net::hp2b };

            for (int lane = 0; lane < 4; ++lane)
                (*midNetwork)[dStages[lane]].ic1eq = d1[lane], (*midNetwork)[dStages[lane]].ic2eq = d2[lane];

            for (int lane = 0; lane < 3; ++lane)
                (*midNetwork)[eStages[lane]].ic1eq = e1[lane], (*midNetwork)[eStages[lane]].ic2eq = e2[lane];
        }

        alignas (16) float s1[3][4], s2[3][4];
        const Group* groups[] = { &a, &b, &c };

        for (int g = 0; g < 3; ++g)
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
        put (network[Net::hp2b], 2, 2);

        for (int stage = 0; stage < 2; ++stage)
        {
            aligner.states[PhaseAligner::side][(size_t) stage] = { s1[stage][2], s2[stage][2] };
            aligner.states[PhaseAligner::mid][(size_t) stage] = { s1[stage][3], s2[stage][3] };
        }
    }

    // One kernel's filters as the wavefront runs them: its groups, the coefficients in use and the last
    // outputs. Locals, not the kernel's members: the band stores could alias members, which would force
    // every state through memory on each sample.
    struct ImagerKernel::Wave
    {
        Group a, b, c;
        Integration ia, ib, ic;
        Lanes a1, a2, a3, b1, b2, b3, m1a, m1b;
        Lanes outA = Lanes::all (0.0f), outB = outA, outC = outA;
    };

    template <bool alignerPerSample, bool segmented, bool withMid>
    void ImagerKernel::filter (const float* side, const float* mid, const float* blend, int n, float (*bands)[4],
                               float (*midBands)[4]) noexcept
    {
        // Aligner coefficients: per sample, computed four at a time, or, for a steady blend, one set at
        // the start of each segment.
        alignas (16) float a1s[maxChunk], a2s[maxChunk], a3s[maxChunk], b1s[maxChunk], b2s[maxChunk], b3s[maxChunk], minus2Es[maxChunk];
        const auto count = alignerPerSample || segmented ? n : 1;
        const auto stride = alignerPerSample ? 4 : segmentLength;

        for (int j = 0; j < count; j += stride)
        {
            const auto& segment = segments[segmented ? j / segmentLength : 0];
            const auto e = (Lanes::all (1.0f) - Lanes::load (blend + j)) * Lanes::all (butterworthDamping);
            const auto damping = max (Lanes::all (0.6f), e);
            const auto one = Lanes::all (1.0f);
            const auto first = Lanes::all (segment.g1), second = Lanes::all (segment.g2);
            const auto a1 = one / (one + first * (first + damping));
            const auto b1 = one / (one + second * (second + damping));
            a1.store (a1s + j);
            (first * a1).store (a2s + j);
            (first * (first * a1)).store (a3s + j);
            b1.store (b1s + j);
            (second * b1).store (b2s + j);
            (second * (second * b1)).store (b3s + j);
            (Lanes::all (-2.0f) * e).store (minus2Es + j);
        }

        // Groups a and b keep m2 negated and subtract the lp term masked to +0 in the aligner lanes:
        // v - (+0) is v, -0 included, where v + (+0) would turn -0 into +0.
        const auto network = networkLanes();

        const auto begin = [&]
        {
            Wave w;
            w.a = a;
            w.b = b;
            w.c = c;
            w.ia = segments[0].a;
            w.ib = segments[0].b;
            w.ic = segments[0].c;
            w.a1 = pairWith (w.ia.a1, a1s[0]);
            w.a2 = pairWith (w.ia.a2, a2s[0]);
            w.a3 = pairWith (w.ia.a3, a3s[0]);
            w.b1 = pairWith (w.ib.a1, b1s[0]);
            w.b2 = pairWith (w.ib.a2, b2s[0]);
            w.b3 = pairWith (w.ib.a3, b3s[0]);
            w.m1a = pairWith (w.a.m1, minus2Es[0]);
            w.m1b = pairWith (w.b.m1, minus2Es[0]);
            return w;
        };

        // A wavefront: step t runs group a on sample t, group b on sample t - 1 and group c on sample
        // t - 2 (its HP2b lane on t - 3), so the three groups of one step do not wait for each other.
        // Every stage still sees its samples in order, so the results are those of the plain cascade.
        auto wave = begin();

        // In a segmented chunk each group takes up a segment's coefficients at that segment's first
        // sample, so the wavefront runs on across segment starts.
        // HP2b runs a sample behind AP2 and HP2a: group c takes up a segment in two steps.
        const auto firstTwo = Lanes::of (1.0f, 1.0f, 0.0f, 0.0f) == Lanes::all (1.0f);
        const auto followC = [&] (Integration& current, int t)
        {
            const auto& segment = segments[t / segmentLength];

            if (t % segmentLength == 2 && t - 2 < n)
                current = { Lanes::select (firstTwo, segment.c.a1, current.a1),
                            Lanes::select (firstTwo, segment.c.a2, current.a2),
                            Lanes::select (firstTwo, segment.c.a3, current.a3) };
            else if (t % segmentLength == 3 && t - 3 < n)
                current = segment.c;
        };

        const auto follow = [&] (Wave& w, int t)
        {
            const auto& segment = segments[t / segmentLength];

            switch (t % segmentLength)
            {
                case 0:
                    if (t < n)
                    {
                        w.ia = segment.a;
                        w.a1 = pairWith (w.ia.a1, a1s[t]);
                        w.a2 = pairWith (w.ia.a2, a2s[t]);
                        w.a3 = pairWith (w.ia.a3, a3s[t]);
                    }
                    break;

                case 1:
                    if (t - 1 < n)
                    {
                        w.ib = segment.b;
                        w.b1 = pairWith (w.ib.a1, b1s[t - 1]);
                        w.b2 = pairWith (w.ib.a2, b2s[t - 1]);
                        w.b3 = pairWith (w.ib.a3, b3s[t - 1]);
                    }
                    break;

                default:
                    followC (w.ic, t);
                    break;
            }
        };

        const auto advance = [&] (Wave& w, int t, auto edge)
        {
            constexpr bool atEdge = decltype (edge)::value;
            const auto ta = atEdge ? std::clamp (t, 0, n - 1) : t;

            if constexpr (segmented)
                follow (w, t);

            if constexpr (alignerPerSample)
            {
                const auto tb = atEdge ? std::clamp (t - 1, 0, n - 1) : t - 1;
                w.a1 = pairWith (w.ia.a1, a1s[ta]);
                w.a2 = pairWith (w.ia.a2, a2s[ta]);
                w.a3 = pairWith (w.ia.a3, a3s[ta]);
                w.b1 = pairWith (w.ib.a1, b1s[tb]);
                w.b2 = pairWith (w.ib.a2, b2s[tb]);
                w.b3 = pairWith (w.ib.a3, b3s[tb]);
                w.m1a = pairWith (w.a.m1, minus2Es[ta]);
                w.m1b = pairWith (w.b.m1, minus2Es[tb]);
            }

            [[maybe_unused]] const Lanes before[] = { w.a.ic1eq, w.a.ic2eq, w.b.ic1eq, w.b.ic2eq, w.c.ic1eq, w.c.ic2eq };
            const auto x = Lanes::threeThenOne (side[ta], mid[ta]);
            const auto xC = Lanes::shuffle<0, 1, 1, 1> (w.outB, w.outC);

            const auto tickA = tick (x, w.a1, w.a2, w.a3, w.a.ic1eq, w.a.ic2eq);
            const auto tickB = tick (w.outA, w.b1, w.b2, w.b3, w.b.ic1eq, w.b.ic2eq);
            const auto tickC = tick (xC, w.ic.a1, w.ic.a2, w.ic.a3, w.c.ic1eq, w.c.ic2eq);
            w.outC = (w.c.m0 * xC + w.c.m1 * tickC.bp) + w.c.m2 * tickC.lp;
            w.outB = (w.b.m0 * w.outA + w.m1b * tickB.bp) - ((w.b.m2 * tickB.lp) & network);
            w.outA = (w.a.m0 * x + w.m1a * tickA.bp) - ((w.a.m2 * tickA.lp) & network);

            const auto activeB = ! atEdge || (t >= 1 && t <= n);
            const auto activeC = ! atEdge || (t >= 2 && t <= n + 1);
            const auto activeHigh = ! atEdge || (t >= 3 && t <= n + 2);

            if constexpr (atEdge)
            {
                // Outside its samples a stage keeps its state.
                if (t >= n)
                {
                    w.a.ic1eq = before[0];
                    w.a.ic2eq = before[1];
                }

                if (! activeB)
                {
                    w.b.ic1eq = before[2];
                    w.b.ic2eq = before[3];
                }

                const auto activeLanes = Lanes::of (activeC, activeC, activeHigh, false) == Lanes::all (1.0f);
                w.c.ic1eq = Lanes::select (activeLanes, w.c.ic1eq, before[4]);
                w.c.ic2eq = Lanes::select (activeLanes, w.c.ic2eq, before[5]);
            }

            // Row s: low, high, aligned side, aligned mid; b's row goes first, c's lanes fill it in later.
            if (activeB)
                w.outB.store (bands[t - 1]);

            if (activeC)
                w.outC.storeFirst (&bands[t - 2][0]);

            if (activeHigh)
                w.outC.storeThird (&bands[t - 3][1]);
        };

        // While soloing, the mid's low and high bands: the same seven stages as the side's, in two groups
        // with a wavefront of their own. d: LP1a and HP1a on sample t, LP1b and HP1b on t - 1; e as c.
        // The mid's aligned signal is the aligner's, in group a and b, so no aligner runs here.
        auto md = d, me = e;
        auto id = Integration { shuffle01 (segments[0].a.a1, segments[0].b.a1), shuffle01 (segments[0].a.a2, segments[0].b.a2),
                                shuffle01 (segments[0].a.a3, segments[0].b.a3) };
        auto ie = segments[0].c;
        auto outD = Lanes::all (0.0f), outE = outD;

        const auto advanceMid = [&] (int t, auto edge)
        {
            constexpr bool atEdge = decltype (edge)::value;
            const auto ta = atEdge ? std::clamp (t, 0, n - 1) : t;

            if constexpr (segmented)
            {
                const auto& segment = segments[t / segmentLength];

                if (t % segmentLength == 0 && t < n)
                    id = { shuffle01 (segment.a.a1, id.a1), shuffle01 (segment.a.a2, id.a2), shuffle01 (segment.a.a3, id.a3) };
                else if (t % segmentLength == 1 && t - 1 < n)
                    id = { shuffle01 (id.a1, segment.b.a1), shuffle01 (id.a2, segment.b.a2), shuffle01 (id.a3, segment.b.a3) };

                followC (ie, t);
            }

            [[maybe_unused]] const Lanes before[] = { md.ic1eq, md.ic2eq, me.ic1eq, me.ic2eq };
            const auto xD = Lanes::shuffle<0, 0, 0, 1> (Lanes::all (mid[ta]), outD);
            const auto xE = Lanes::shuffle<2, 3, 1, 1> (outD, outE);

            const auto tickD = tick (xD, id.a1, id.a2, id.a3, md.ic1eq, md.ic2eq);
            const auto tickE = tick (xE, ie.a1, ie.a2, ie.a3, me.ic1eq, me.ic2eq);
            outD = (md.m0 * xD + md.m1 * tickD.bp) + md.m2 * tickD.lp;
            outE = (me.m0 * xE + me.m1 * tickE.bp) + me.m2 * tickE.lp;

            const auto activeSecond = ! atEdge || (t >= 1 && t <= n);
            const auto activeC = ! atEdge || (t >= 2 && t <= n + 1);
            const auto activeHigh = ! atEdge || (t >= 3 && t <= n + 2);

            if constexpr (atEdge)
            {
                // Outside its samples a stage keeps its state.
                const auto activeFirst = t < n;
                const auto activeD = Lanes::of (activeFirst, activeFirst, activeSecond, activeSecond) == Lanes::all (1.0f);
                const auto activeE = Lanes::of (activeC, activeC, activeHigh, false) == Lanes::all (1.0f);
                md.ic1eq = Lanes::select (activeD, md.ic1eq, before[0]);
                md.ic2eq = Lanes::select (activeD, md.ic2eq, before[1]);
                me.ic1eq = Lanes::select (activeE, me.ic1eq, before[2]);
                me.ic2eq = Lanes::select (activeE, me.ic2eq, before[3]);
            }

            if (activeC)
                outE.storeFirst (&midBands[t - 2][0]);

            if (activeHigh)
                outE.storeThird (&midBands[t - 3][1]);
        };

        const auto step = [&] (int t, auto edge)
        {
            advance (wave, t, edge);

            if constexpr (withMid)
                advanceMid (t, edge);
        };

        // Filling the wavefront, running it, draining it (n >= 1).
        for (int t = 0; t < 3; ++t)
            step (t, std::true_type {});

        for (int t = 3; t < n; ++t)
            step (t, std::false_type {});

        for (int t = std::max (3, n); t < n + 3; ++t)
            step (t, std::true_type {});

        a.ic1eq = wave.a.ic1eq;
        a.ic2eq = wave.a.ic2eq;
        b.ic1eq = wave.b.ic1eq;
        b.ic2eq = wave.b.ic2eq;
        c.ic1eq = wave.c.ic1eq;
        c.ic2eq = wave.c.ic2eq;

        if constexpr (withMid)
        {
            d.ic1eq = md.ic1eq;
            d.ic2eq = md.ic2eq;
            e.ic1eq = me.ic1eq;
            e.ic2eq = me.ic2eq;
        }
    }

    template <bool centredSteady, bool solo>
    void ImagerKernel::combine (float* left, float* right, const float* side, const float* mid,
                                const float (*bands)[4], const Controls& controls, int n4,
                                [[maybe_unused]] const float (*midBands)[4]) noexcept
    {
        const auto one = Lanes::all (1.0f), zero = Lanes::all (0.0f), half = Lanes::all (0.5f);

        // Steady controls are read once. With the balance centred and Mono Check off, those two
        // stages would leave every sample as it is, so they are left out.
        const auto control = [] (const float* values, int j) { return centredSteady ? Lanes::all (values[0]) : Lanes::load (values + j); };

        if constexpr (centredSteady && ! solo)
            if (controls.blend[0] >= 1.0f && controls.midWidth[0] == 1.0f && controls.gain[0] == 1.0f)
                return; // neutral: the input passes untouched

        for (int j = 0; j < n4; j += 4)
        {
            auto low = Lanes::load (bands[j]), high = Lanes::load (bands[j + 1]);
            auto alignedSide = Lanes::load (bands[j + 2]), alignedMid = Lanes::load (bands[j + 3]);
            Lanes::transpose (low, high, alignedSide, alignedMid);

            const auto s = Lanes::load (side + j), m = Lanes::load (mid + j);
            auto wL = control (controls.lowWidth, j), wM = control (controls.midWidth, j);
            auto wH = control (controls.highWidth, j);
            const auto blend = control (controls.blend, j);
            const auto gain = control (controls.gain, j);
            auto midOut = alignedMid;

            if constexpr (solo)
            {
                // Each band of side and mid at its solo gain; the mid band is what the low and high leave.
                const auto gL = control (controls.soloLow, j), gM = control (controls.soloMid, j);
                const auto gH = control (controls.soloHigh, j);
                auto midLow = Lanes::load (midBands[j]), midHigh = Lanes::load (midBands[j + 1]);
                auto unusedSide = Lanes::load (midBands[j + 2]), unusedMid = Lanes::load (midBands[j + 3]);
                Lanes::transpose (midLow, midHigh, unusedSide, unusedMid);
                midOut = ((gL - gM) * midLow + (gH - gM) * midHigh) + gM * alignedMid;
                wL = gL * wL;
                wM = gM * wM;
                wH = gH * wH;
            }

            // Width law: the band split is fully out once the blend reaches 1 (never while soloing).
            const auto uniform = blend >= one;
            const auto sideOut = Lanes::select (uniform, s * wM, ((wL - wM) * low + (wH - wM) * high) + wM * alignedSide);
            midOut = Lanes::select (uniform, m, midOut);

            if constexpr (centredSteady)
            {
                (gain * (midOut + sideOut)).store (left + j);
                (gain * (midOut - sideOut)).store (right + j);
            }
            else
            {
                const auto bal = control (controls.balance, j), mono = control (controls.mono, j);
                auto outLeft = min (one - bal, one) * (midOut + sideOut);
                auto outRight = min (one + bal, one) * (midOut - sideOut);

                const auto average = (outLeft + outRight) * half;
                const auto folded = mono >= one, folding = mono > zero;
                outLeft = Lanes::select (folded, average, Lanes::select (folding, outLeft + (average - outLeft) * mono, outLeft));
                outRight = Lanes::select (folded, average, Lanes::select (folding, outRight + (average - outRight) * mono, outRight));

                // At neutral the input passes untouched, so the effect is bit-transparent.
                const auto neutral = uniform & (wM == one) & (bal == zero) & (gain == one) & (mono <= zero);
                Lanes::select (neutral, Lanes::load (left + j), gain * outLeft).store (left + j);
                Lanes::select (neutral, Lanes::load (right + j), gain * outRight).store (right + j);
            }
        }
    }

    // Forced inline: the aligned path stays one function, as fast as before the linear one joined it.
    template <typename SplitBands>
    void ImagerKernel::run (float* left, float* right, int n, const Controls& controls, Shape shape, SplitBands split) noexcept
    {
        const auto n4 = (n + 3) & ~3;

        alignas (16) float side[maxChunk], mid[maxChunk];
        alignas (16) float bands[maxChunk][4], midBands[maxChunk][4];

        // The vector passes work in fours; a chunk that does not fill its last four runs on padded copies.
        alignas (16) float paddedLeft[maxChunk], paddedRight[maxChunk];
        const auto padded = n != n4;
        auto* inLeft = left;
        auto* inRight = right;

        if (padded)
        {
            std::fill (std::copy (left, left + n, paddedLeft), paddedLeft + n4, 0.0f);
            std::fill (std::copy (right, right + n, paddedRight), paddedRight + n4, 0.0f);
            inLeft = paddedLeft;
            inRight = paddedRight;
        }

        for (int j = 0; j < n4; j += 4)
        {
            const auto l = Lanes::load (inLeft + j), r = Lanes::load (inRight + j);
            ((l + r) * Lanes::all (0.5f)).store (mid + j);
            ((l - r) * Lanes::all (0.5f)).store (side + j);
        }

        split (side, mid, bands, midBands);

        if (! shape.writeOutput)
            return;

        std::fill (&bands[0][0] + 4 * n, &bands[0][0] + 4 * n4, 0.0f);

        const auto centredSteady = shape.controlsSteady && controls.balance[0] == 0.0f && controls.mono[0] <= 0.0f;

        if (shape.solo)
        {
            std::fill (&midBands[0][0] + 4 * n, &midBands[0][0] + 4 * n4, 0.0f);

            if (centredSteady)
                combine<true, true> (inLeft, inRight, side, mid, bands, controls, n4, midBands);
            else
                combine<false, true> (inLeft, inRight, side, mid, bands, controls, n4, midBands);
        }
        else if (centredSteady)
            combine<true> (inLeft, inRight, side, mid, bands, controls, n4);
        else
            combine<false> (inLeft, inRight, side, mid, bands, controls, n4);

        if (padded)
        {
            std::copy (paddedLeft, paddedLeft + n, left);
            std::copy (paddedRight, paddedRight + n, right);
        }
    }

    void ImagerKernel::splitChunk (const float* side, const float* mid, int n, const Controls& controls, Shape shape,
                                   float (*bands)[4], float (*midBands)[4]) noexcept
    {
        const auto withMid = [&] (auto perSample, auto segmented)
        {
            constexpr bool alignerPerSample = decltype (perSample)::value, inSegments = decltype (segmented)::value;

            if (midBands != nullptr)
                filter<alignerPerSample, inSegments, true> (side, mid, controls.blend, n, bands, midBands);
            else
                filter<alignerPerSample, inSegments, false> (side, mid, controls.blend, n, bands, nullptr);
        };

        const auto withSegments = [&] (auto perSample)
        {
            shape.segmented ? withMid (perSample, std::true_type {}) : withMid (perSample, std::false_type {});
        };

        shape.blendSteady ? withSegments (std::false_type {}) : withSegments (std::true_type {});
    }

    void ImagerKernel::process (float* left, float* right, int n, const Controls& controls, Shape shape) noexcept
    {
        run (left, right, n, controls, shape, [&] (const float* side, const float* mid, float (*bands)[4], float (*midBands)[4])
        {
            splitChunk (side, mid, n, controls, shape, bands, shape.solo && splitsMid ? midBands : nullptr);
        });
    }

    void ImagerKernel::processLinear (float* left, float* right, int n, const Controls& controls, Shape shape,
                                      const float* low, const float* high,
                                      const float* midLow, const float* midHigh) noexcept
    {
        // The FIR bands are already in phase with the delayed side and mid, which need no aligner.
        run (left, right, n, controls, shape, [&] (const float* side, const float* mid, float (*bands)[4], float (*midBands)[4])
        {
            for (int i = 0; i < n; ++i)
            {
                bands[i][0] = low[i];
                bands[i][1] = high[i];
                bands[i][2] = side[i];
                bands[i][3] = mid[i];
            }

            if (shape.solo && midLow != nullptr && midHigh != nullptr)
            {
                for (int i = 0; i < n; ++i)
                {
                    midBands[i][0] = midLow[i];
                    midBands[i][1] = midHigh[i];
                    midBands[i][2] = 0.0f;
                    midBands[i][3] = 0.0f;
                }
            }
        });
    }
}
