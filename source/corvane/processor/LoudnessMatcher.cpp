/*
 * Steers the processed signal's gain so that its K-weighted loudness follows that of the dry
 * signal. process cuts each buffer where a measurement block ends, and runSegment picks which work
 * a stretch needs: measuring, gliding the gain, or both. runSamples chooses the lane width, and
 * runLanes filters both signals, adds up their squares and applies the gain. completeBlock then
 * turns the recent energies into a new targetGain, which gain approaches sample by sample. Filter
 * states, energies and gain live in members between calls, so prepare must run first.
 */
#include "LoudnessMatcher.h"

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define CORVANE_MATCHER_SSE2 1
#else
 #define CORVANE_MATCHER_SSE2 0
#endif

// Both channels' dry and processed in one AVX register, for processors that have it (chosen at run time).
#if CORVANE_MATCHER_SSE2 && defined (__GNUC__)
 #include <immintrin.h>
 #define CORVANE_MATCHER_AVX 1
 // Lets single functions use AVX while the rest of the file is built for the baseline processor.
 // It asks for avx and not fma: a fused multiply-add rounds once instead of twice and would change
 // the bits.
 #define CORVANE_AVX __attribute__ ((target ("avx")))
#else
 #define CORVANE_MATCHER_AVX 0
#endif

namespace corvane
{
    namespace
    {
        // Mean square of -70 LUFS: the absolute gate of BS.1770.
        const double absoluteGate = std::pow (10.0, (-70.0 + 0.691) / 10.0);

        // Two doubles, dry and processed, computed lane by lane. Every operation is a plain IEEE double
        // operation per lane, so the SSE2 and the scalar form give the same bits as one filter per signal.
       #if CORVANE_MATCHER_SSE2
        struct Lanes
        {
            __m128d v;

            static Lanes broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }
            // The aligned load and store need p on a 16-byte boundary, which filterStates and
            // blockEnergy must therefore keep.
            static Lanes load (const double* p) noexcept { return { _mm_load_pd (p) }; }
            static Lanes fromSamples (float dry, float wet) noexcept { return { _mm_cvtps_pd (_mm_unpacklo_ps (_mm_set_ss (dry), _mm_set_ss (wet))) }; }
            void store (double* p) const noexcept { _mm_store_pd (p, v); }

            friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
            friend Lanes operator- (Lanes a, Lanes b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
            friend Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
        };
       #else
        struct Lanes
        {
            double dry, wet;

            static Lanes broadcast (double x) noexcept { return { x, x }; }
            static Lanes load (const double* p) noexcept { return { p[0], p[1] }; }
            static Lanes fromSamples (float d, float w) noexcept { return { (double) d, (double) w }; }
            void store (double* p) const noexcept { p[0] = dry; p[1] = wet; }

            friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { a.dry + b.dry, a.wet + b.wet }; }
            friend Lanes operator- (Lanes a, Lanes b) noexcept { return { a.dry - b.dry, a.wet - b.wet }; }
            friend Lanes operator* (Lanes a, Lanes b) noexcept { return { a.dry * b.dry, a.wet * b.wet }; }
        };
       #endif

        // One channel's dry and processed: a group of lanes per channel. A group's state k of channel ch
        // sits at pair ch * 4 + k of the stored states.
        struct ChannelLanes : Lanes
        {
            static constexpr int channelsPerGroup = 1;

            ChannelLanes() = default;
            ChannelLanes (Lanes l) noexcept : Lanes (l) {}

            // A pair is two doubles, dry then processed: state 2 of channel 1 is pair 6, at
            // doubles 12 and 13.
            static ChannelLanes loadState (const double* states, int group, int k) noexcept { return Lanes::load (states + 2 * (group * 4 + k)); }
            void storeState (double* states, int group, int k) const noexcept { store (states + 2 * (group * 4 + k)); }
            static ChannelLanes input (const float* const* dry, const float* const* wet, int group, int i) noexcept { return Lanes::fromSamples (dry[group][i], wet[group][i]); }
            static Lanes addSquares (Lanes energy, ChannelLanes y) noexcept { return energy + y * y; }
        };

       #if CORVANE_MATCHER_AVX
        // Channel 0's dry and processed, then channel 1's: the two channels as one group.
        struct StereoLanes
        {
            static constexpr int channelsPerGroup = 2;
            __m256d v;

            CORVANE_AVX static StereoLanes broadcast (double x) noexcept { return { _mm256_set1_pd (x) }; }

            CORVANE_AVX static StereoLanes loadState (const double* states, int, int k) noexcept
            {
                // The first argument fills the upper half, so channel 1 goes first. For k = 1 this
                // reads doubles 2 and 3, then 10 and 11: the same layout as ChannelLanes, so
                // either form can carry on from the other's states. The group index is ignored, as
                // there is just one group.
                return { _mm256_set_m128d (_mm_load_pd (states + 2 * (4 + k)), _mm_load_pd (states + 2 * k)) };
            }

            CORVANE_AVX void storeState (double* states, int, int k) const noexcept
            {
                _mm_store_pd (states + 2 * k, _mm256_castpd256_pd128 (v));
                _mm_store_pd (states + 2 * (4 + k), _mm256_extractf128_pd (v, 1));
            }

            CORVANE_AVX static StereoLanes input (const float* const* dry, const float* const* wet, int, int i) noexcept
            {
                return { _mm256_cvtps_pd (_mm_setr_ps (dry[0][i], wet[0][i], dry[1][i], wet[1][i])) };
            }

            // Channel 0's squares first, as the channel-by-channel sums take them.
            CORVANE_AVX static Lanes addSquares (Lanes energy, StereoLanes y) noexcept
            {
                const auto squares = _mm256_mul_pd (y.v, y.v);
                return { _mm_add_pd (_mm_add_pd (energy.v, _mm256_castpd256_pd128 (squares)), _mm256_extractf128_pd (squares, 1)) };
            }

            CORVANE_AVX friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
            CORVANE_AVX friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
            CORVANE_AVX friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
        };
       #endif

        // A second-order filter in transposed direct form II, with two states per signal. The
        // coefficients are already divided by a0, so tick needs no division.
        template <typename L>
        struct LaneBiquad
        {
            L b0, b1, b2, a1, a2;

            [[gnu::always_inline]] explicit LaneBiquad (const LoudnessMatcher::Biquad& f) noexcept
                : b0 (L::broadcast (f.b0)), b1 (L::broadcast (f.b1)), b2 (L::broadcast (f.b2)),
                  a1 (L::broadcast (f.a1)), a2 (L::broadcast (f.a2)) {}

            [[gnu::always_inline]] L tick (L* s, L x) const noexcept
            {
                const auto y = b0 * x + s[0];
                // s[0] takes the old s[1], so it must be updated before s[1] is overwritten.
                s[0] = b1 * x - a1 * y + s[1];
                s[1] = b2 * x - a2 * y;
                return y;
            }
        };

        // The RLB high-pass of K-weighting: its numerator is 1, -2, 1, and a product by 1 is the input
        // itself, so two multiplications fall away and every result keeps its bits.
        template <typename L>
        struct LaneHighPass
        {
            L a1, a2, minusTwo;

            [[gnu::always_inline]] explicit LaneHighPass (const LoudnessMatcher::Biquad& f) noexcept
                : a1 (L::broadcast (f.a1)), a2 (L::broadcast (f.a2)), minusTwo (L::broadcast (-2.0))
            {
                // tick has these three values built in and ignores the ones in f, so a change to
                // the numerator in kWeightingFor needs a change here too.
                jassert (f.b0 == 1.0 && f.b1 == -2.0 && f.b2 == 1.0);
            }

            [[gnu::always_inline]] L tick (L* s, L x) const noexcept
            {
                const auto y = x + s[0];
                s[0] = minusTwo * x - a1 * y + s[1];
                s[1] = x - a2 * y;
                return y;
            }
        };
    }

    bool LoudnessMatcher::wideLanesAvailable() noexcept
    {
       #if CORVANE_MATCHER_AVX
        // The processor is asked once, on the first call; later calls return the stored answer.
        static const bool hasAvx = __builtin_cpu_supports ("avx");
        return hasAvx;
       #else
        return false;
       #endif
    }

    LoudnessMatcher::KWeighting LoudnessMatcher::kWeightingFor (double fs) noexcept
    {
        KWeighting k;

        {
            // The coefficients are worked out from fs, so the curve stays at the same frequencies
            // at any sample rate. This stage has a gain of 1 at DC and of Vh, about 1.585 or 4 dB,
            // at the Nyquist frequency.
            const auto K = std::tan (5284.078578647628 / fs);
            const auto Vh = std::pow (10.0, 0.19999219269866736);
            const auto Vb = std::pow (Vh, 0.4996667741545416);
            const auto Q = 0.7071752369554196;
            const auto a0 = 1.0 + K / Q + K * K;
            k.shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
            k.shelf.b1 = 2.0 * (K * K - Vh) / a0;
            k.shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
            k.shelf.a1 = 2.0 * (K * K - 1.0) / a0;
            k.shelf.a2 = (1.0 - K / Q + K * K) / a0;
        }

        {
            const auto K = std::tan (119.8061151453059 / fs);
            const auto Q = 0.5003270373238773;
            const auto a0 = 1.0 + K / Q + K * K;
            // The numerator is not divided by a0, unlike the shelf's: LaneHighPass relies on
            // exactly 1, -2, 1. These add up to 0, so DC is removed.
            k.highPass.b0 = 1.0;
            k.highPass.b1 = -2.0;
            k.highPass.b2 = 1.0;
            k.highPass.a1 = 2.0 * (K * K - 1.0) / a0;
            k.highPass.a2 = (1.0 - K / Q + K * K) / a0;
        }

        return k;
    }

    void LoudnessMatcher::prepare (double sampleRate) noexcept
    {
        weighting = kWeightingFor (sampleRate);
        // 100 ms, or 4800 samples at 48 kHz. The minimum of 1 matters: with a length of 0, process
        // would cut segments of no samples and never advance.
        blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));
        gain = targetGain = 1.0;
        // A one-pole glide with a time constant of 1.5 s: after that time about 37% of the
        // distance to the goal is left. At 48 kHz the coefficient is about 0.0000139.
        gainCoefficient = 1.0 - std::exp (-1.0 / (1.5 * sampleRate));
        clearMeasurement();
        // Makes the next enabled process start a fresh measurement.
        measuring = false;
        appliedGain.store (1.0, std::memory_order_relaxed);
    }

    // Leaves gain and targetGain alone, so a restarted measurement causes no jump in level.
    void LoudnessMatcher::clearMeasurement() noexcept
    {
        filterStates.fill (0.0);
        blockEnergy.fill (0.0);
        sampleCount = 0;
        energyDry.fill (0.0);
        energyWet.fill (0.0);
        ringIndex = ringFilled = 0;
    }

    void LoudnessMatcher::completeBlock() noexcept
    {
        energyDry[(size_t) ringIndex] = blockEnergy[0];
        energyWet[(size_t) ringIndex] = blockEnergy[1];
        // The energies start again for the next block, but the filter states run on, because the
        // signal does not stop at a block's edge.
        blockEnergy.fill (0.0);
        sampleCount = 0;
        ringIndex = (ringIndex + 1) % ringSize;
        ringFilled = std::min (ringSize, ringFilled + 1);

        // Until enough blocks are in, the goal stays as it was, so a short first stretch cannot
        // set it.
        if (ringFilled < minimumBlocks)
            return;

        double sumDry = 0.0, sumWet = 0.0;

        // The slots fill from 0 upwards, so the first ringFilled hold valid blocks, whatever
        // ringIndex is. Summing them afresh lets no rounding error build up, as a running sum
        // would.
        for (int i = 0; i < ringFilled; ++i)
        {
            sumDry += energyDry[(size_t) i];
            sumWet += energyWet[(size_t) i];
        }

        const auto samples = (double) ringFilled * blockLength;

        // Silence (below the gate on either side) holds the current goal.
        if (sumDry / samples >= absoluteGate && sumWet / samples >= absoluteGate)
        {
            // Energies are powers, so decibels take a factor of 10 here and 20 on the way back to
            // a gain: a dry energy four times the processed one is 6.02 dB, a gain of 2. The gate
            // has already ruled out zero sums, so the logarithm is finite.
            const auto differenceDb = juce::jlimit (-24.0, 24.0, 10.0 * std::log10 (sumDry / sumWet));
            targetGain = std::pow (10.0, differenceDb / 20.0);
        }
    }

    // Must be inlined: it has no AVX attribute of its own and gets it from runStereoWide when
    // Group is StereoLanes. The flags are template arguments, so each variant's loop holds just
    // the work it does.
    template <typename Group, int channels, bool measure, bool glide>
    [[gnu::always_inline]] inline void LoudnessMatcher::runLanes (const float* const* dry, float* const* wet, int start, int length) noexcept
    {
        constexpr auto groups = channels / Group::channelsPerGroup;

        // Locals keep the recursions in registers; the sample stores could otherwise alias them.
        Group states[groups > 0 ? groups * 4 : 1];

        for (int group = 0; group < groups; ++group)
            for (int k = 0; k < 4; ++k)
                states[group * 4 + k] = Group::loadState (filterStates.data(), group, k);

        const LaneBiquad<Group> shelf (weighting.shelf);
        const LaneHighPass<Group> highPass (weighting.highPass);
        auto energy = Lanes::load (blockEnergy.data());
        auto g = gain;
        const auto goal = targetGain, coefficient = gainCoefficient;

        for (int i = start; i < start + length; ++i)
        {
            // The measurement reads wet before the glide below scales it in place. The other way
            // round, the gain would be part of what it is derived from. In each group of four
            // states, the shelf uses 0 and 1, the high-pass 2 and 3.
            if constexpr (measure)
            {
                // Dry and processed of channel 0 first, so each sum takes channel 0 before channel 1.
                for (int group = 0; group < groups; ++group)
                {
                    auto* s = states + 4 * group;
                    energy = Group::addSquares (energy, highPass.tick (s + 2, shelf.tick (s, Group::input (dry, wet, group, i))));
                }
            }

            if constexpr (glide)
            {
                // g stays in double, since one step can be too small to change a float; it is
                // narrowed just for the multiplication.
                g += (goal - g) * coefficient;

                for (int ch = 0; ch < channels; ++ch)
                    wet[ch][i] *= (float) g;
            }
        }

        // Written back so that the next segment continues the same filters, even when it is a
        // single sample long.
        for (int group = 0; group < groups; ++group)
            for (int k = 0; k < 4; ++k)
                states[group * 4 + k].storeState (filterStates.data(), group, k);

        energy.store (blockEnergy.data());
        gain = g;
    }

   #if CORVANE_MATCHER_AVX
    // Exists to carry the AVX attribute, so it may be called just when wideLanes is set.
    template <bool measure, bool glide>
    CORVANE_AVX void LoudnessMatcher::runStereoWide (const float* const* dry, float* const* wet, int start, int length) noexcept
    {
        runLanes<StereoLanes, 2, measure, glide> (dry, wet, start, length);
    }
   #endif

    template <int channels, bool measure, bool glide>
    void LoudnessMatcher::runSamples (const float* const* dry, float* const* wet, int start, int length) noexcept
    {
       #if CORVANE_MATCHER_AVX
        if constexpr (channels == 2)
        {
            if (wideLanes)
            {
                runStereoWide<measure, glide> (dry, wet, start, length);
                return;
            }
        }
       #endif

        runLanes<ChannelLanes, channels, measure, glide> (dry, wet, start, length);
    }

    template <int channels>
    void LoudnessMatcher::runSegment (const float* const* dry, float* const* wet, int start, int length) noexcept
    {
        // sampleCount grows only while measuring, as the first test cuts the second off. process
        // never passes more than the block still needs, so the count reaches blockLength exactly
        // and never goes past it.
        if (! measuring || (sampleCount += length) < blockLength)
        {
            if (measuring)
                runSamples<channels, true, true> (dry, wet, start, length);
            else
                runSamples<channels, false, true> (dry, wet, start, length);

            return;
        }

        // The sample that completes a block already glides towards the goal that block sets.
        const auto last = start + length - 1;
        // May be a run of no samples, when the block's last sample is the segment's only one.
        runSamples<channels, true, true> (dry, wet, start, length - 1);
        // The last sample is split in two passes: measured here without gain, then scaled after
        // completeBlock without being measured again. So it counts once, is scaled once, and is
        // measured before its gain.
        runSamples<channels, true, false> (dry, wet, last, 1);
        completeBlock();
        runSamples<channels, false, true> (dry, wet, last, 1);
    }

    void LoudnessMatcher::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed,
                                   int channels, int numSamples, bool enabled) noexcept
    {
        const auto count = std::min ({ channels, maxChannels, dry.getNumChannels(), processed.getNumChannels() });

        if (! enabled)
        {
            // When switched off, the gain glides back to 1 without measuring. Once within 0.00001
            // it is set to exactly 1, and from then on the call returns without touching the
            // samples.
            measuring = false;
            targetGain = 1.0;

            if (std::abs (gain - 1.0) < 0.00001)
            {
                gain = 1.0;
                appliedGain.store (1.0, std::memory_order_relaxed);
                return;
            }
        }
        else if (! measuring)
        {
            // Switching on drops filter states and energies left from an earlier stretch of
            // signal, which would otherwise mix into the new measurement.
            clearMeasurement();
            measuring = true;
        }

        const float* dryData[maxChannels] {};
        float* wetData[maxChannels] {};

        for (int ch = 0; ch < count; ++ch)
        {
            dryData[ch] = dry.getReadPointer (ch);
            wetData[ch] = processed.getWritePointer (ch);
        }

        // Segments end where a 100 ms measurement block completes, so the sample loops carry no test for it.
        for (int start = 0; start < numSamples;)
        {
            // With 4800 samples to a block and 4700 counted, a buffer of 512 splits into 100,
            // which complete the block, and 412, which open the next. completeBlock resets
            // sampleCount, so the length is at least 1 and the loop ends.
            const auto length = measuring ? std::min (numSamples - start, blockLength - sampleCount) : numSamples - start;

            // With no channels, the gain and the block count still move on, but no sample is read
            // or written.
            if (count == 2)
                runSegment<2> (dryData, wetData, start, length);
            else if (count == 1)
                runSegment<1> (dryData, wetData, start, length);
            else
                runSegment<0> (dryData, wetData, start, length);

            start += length;
        }

        // Published once, after the last segment, so a reader sees the gain at the buffer's end.
        appliedGain.store (gain, std::memory_order_relaxed);
    }
}
