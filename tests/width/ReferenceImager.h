/*
 * Splits stereo into mid and side, scales the side per band, then applies balance, a mono
 * fold-down and output gain, in place. prepare must run first: it clears the filters and puts the
 * smoothers on their starting values. process then takes one block at a time, sets new targets,
 * and lets update refresh the filter coefficients when a crossover has moved. A blend value
 * decides between the band-split path and a plain path for equal widths, and the align filters
 * keep mid and side in phase with the split bands.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// The imager's per-block algorithm written out literally, one sample and one stage at a time, as the
// oracle for the processor's vectorised kernel. It reads the same parameter values and keeps its own
// filters and smoothers.
namespace reference
{
    // Widths are in percent, crossovers in Hz, output in dB, and balance runs from -100 to 100.
    // The defaults match those in the processor's parameter table.
    struct Settings
    {
        float lowWidth = 100, midWidth = 100, highWidth = 100;
        float xover1 = 150, xover2 = 4000;
        float balance = 0, output = 0;
        bool mono = false;
    };

    class Imager
    {
    public:
        void prepare (double rate, const Settings& s)
        {
            sampleRate = rate;

            for (auto* stage : { &lp1a, &lp1b, &ap2, &hp1a, &hp1b, &hp2a, &hp2b })
                *stage = {};

            // The three weights pick the filter type from input, band-pass and low-pass: (0, 0, 1)
            // is a low pass, (1, -sqrt 2, -1) a high pass and (1, -2 sqrt 2, 0) an all-pass. They
            // must follow the reset above, which zeroes them.
            lp1a.mix (0, 0, 1);
            lp1b.mix (0, 0, 1);
            ap2.mix (1, -2.828427f, 0);
            hp1a.mix (1, -1.4142135f, -1);
            hp1b.mix (1, -1.4142135f, -1);
            hp2a.mix (1, -1.4142135f, -1);
            hp2b.mix (1, -1.4142135f, -1);
            sideAligner = {};
            midAligner = {};
            // No crossover can be -1, so the first process call is bound to compute the
            // coefficients, which are still zero here.
            last1 = last2 = -1.0f;

            // reset fixes the ramp length, here 2400 samples at 48 kHz, and has to come before the
            // starting values are set.
            x1.reset (rate, 0.05);
            x2.reset (rate, 0.05);
            wl.reset (rate, 0.05);
            wm.reset (rate, 0.05);
            wh.reset (rate, 0.05);
            blend.reset (rate, 0.03);
            bal.reset (rate, 0.05);
            mon.reset (rate, 0.02);
            gain.reset (rate, 0.05);

            x1.setCurrentAndTargetValue (s.xover1);
            x2.setCurrentAndTargetValue (std::max (s.xover1, s.xover2));
            wl.setCurrentAndTargetValue (factor (s.lowWidth));
            wm.setCurrentAndTargetValue (factor (s.midWidth));
            wh.setCurrentAndTargetValue (factor (s.highWidth));
            blend.setCurrentAndTargetValue (equal (s) ? 1.0f : 0.0f);
            bal.setCurrentAndTargetValue (s.balance / 100.0f);
            mon.setCurrentAndTargetValue (s.mono ? 1.0f : 0.0f);
            gain.setCurrentAndTargetValue (std::pow (10.0f, s.output * 0.05f));
        }

        // Overwrites L and R. With snap, new values apply at once instead of ramping.
        void process (float* L, float* R, int n, const Settings& s, bool snap)
        {
            const auto target = [snap] (auto& smoother, float value)
            {
                if (snap)
                    smoother.setCurrentAndTargetValue (value);
                else
                    smoother.setTargetValue (value);
            };

            target (gain, std::pow (10.0f, s.output * 0.05f));
            target (x1, s.xover1);
            target (x2, std::max (s.xover1, s.xover2));
            // Read once, after the new targets are set, and kept for the whole block. If a ramp
            // ends midway, getNextValue simply goes on returning the target.
            const bool ramping = x1.isSmoothing() || x2.isSmoothing();

            if (x1.getCurrentValue() != last1 || x2.getCurrentValue() != last2)
                update (x1.getCurrentValue(), x2.getCurrentValue());

            target (wl, factor (s.lowWidth));
            target (wm, factor (s.midWidth));
            target (wh, factor (s.highWidth));

            // The blend leaves 1 as soon as the widths differ, but returns only once all three
            // have landed on the same value. The plain path scales the whole side by wM, so
            // switching earlier would make the low and high bands jump.
            if (! equal (s))
                target (blend, 0.0f);
            else if (! wl.isSmoothing() && ! wm.isSmoothing() && ! wh.isSmoothing()
                     && wm.getCurrentValue() == wl.getCurrentValue() && wh.getCurrentValue() == wl.getCurrentValue())
                target (blend, 1.0f);

            target (bal, s.balance / 100.0f);
            target (mon, s.mono ? 1.0f : 0.0f);

            for (int i = 0; i < n; ++i)
            {
                if (ramping)
                {
                    x1.getNextValue();
                    x2.getNextValue();

                    // Coefficients follow a glide every 16 samples, counted from the start of the
                    // block. A last change that falls between two of these points is picked up at
                    // the next one or at the start of the next block.
                    if (i % 16 == 0 && (x1.getCurrentValue() != last1 || x2.getCurrentValue() != last2))
                        update (x1.getCurrentValue(), x2.getCurrentValue());
                }

                const float M = (L[i] + R[i]) * 0.5f;
                const float S = (L[i] - R[i]) * 0.5f;
                const float wL = wl.getNextValue(), wM = wm.getNextValue(), wH = wh.getNextValue();
                const float A = blend.getNextValue();

                // The low band also passes the all-pass at the second crossover, to pick up the
                // phase shift that the split there gives the rest.
                const float low = ap2.process (lp1b.process (lp1a.process (S)));
                const float high = hp2b.process (hp2a.process (hp1b.process (hp1a.process (S))));

                // Falls from sqrt 2 at blend 0, where align is a full all-pass, to 0 at blend 1,
                // where it returns its input. The filters run either way, so their state is
                // current when the blend starts to move.
                const float E = (1.0f - A) * 1.4142135f;
                const float Sa = align (sideAligner, S, E);
                const float Ma = align (midAligner, M, E);

                float Sp, Mp;

                if (A >= 1.0f)
                {
                    Sp = wM == 1.0f ? S : S * wM;
                    Mp = M;
                }
                else
                {
                    // The middle band is not filtered out directly: it is Sa - low - high. Putting
                    // that into wL * low + wM * mid + wH * high gives this form. With equal widths
                    // the first two terms vanish and wM * Sa remains, which meets the plain path
                    // as the blend reaches 1.
                    Sp = (wL - wM) * low + (wH - wM) * high + wM * Sa;
                    Mp = Ma;
                }

                const float b = bal.getNextValue();
                // Balance only turns the far side down: at b = 0.5, left is multiplied by 0.5 and
                // right stays at 1.
                float left = std::min (1.0f - b, 1.0f) * (Mp + Sp);
                float right = std::min (1.0f + b, 1.0f) * (Mp - Sp);

                const float m = mon.getNextValue();
                const float avg = (left + right) * 0.5f;

                if (m >= 1.0f)
                {
                    left = right = avg;
                }
                else if (m > 0.0f)
                {
                    left += (avg - left) * m;
                    right += (avg - right) * m;
                }

                const float g = gain.getNextValue();

                // With everything neutral the samples are not written at all, so the input
                // survives bit for bit; going through mid and side could round it.
                if (! (A >= 1.0f && wM == 1.0f && b == 0.0f && g == 1.0f && m <= 0.0f))
                {
                    L[i] = g * left;
                    R[i] = g * right;
                }
            }
        }

    private:
        // A second-order state variable filter. ic1eq and ic2eq carry its memory between samples,
        // a1 to a3 come from update, and m0 to m2 from mix.
        struct Stage
        {
            float a1 = 0, a2 = 0, a3 = 0, m0 = 0, m1 = 0, m2 = 0, ic1eq = 0, ic2eq = 0;

            void mix (float x, float bp, float lp) { m0 = x; m1 = bp; m2 = lp; }

            float process (float x)
            {
                const float diff = x - ic2eq;
                const float bp = a1 * ic1eq + a2 * diff;
                const float lp = ic2eq + a2 * ic1eq + a3 * diff;
                ic1eq = 2.0f * bp - ic1eq;
                ic2eq = 2.0f * lp - ic2eq;
                return m0 * x + m1 * bp + m2 * lp;
            }
        };

        struct AlignerPath
        {
            float ic1eq[2] {}, ic2eq[2] {};
        };

        // A width that rounds to 100 counts as exactly 100: 99.7 gives 1.0, while 99.4 gives
        // 0.994. equal snaps in the same way, so the two agree on what is neutral.
        static float factor (float w) { return (std::nearbyint (w) == 100.0f ? 100.0f : w) / 100.0f; }

        static bool equal (const Settings& s)
        {
            const auto snap = [] (float w) { return std::nearbyint (w) == 100.0f ? 100.0f : w; };
            return snap (s.midWidth) == snap (s.lowWidth) && snap (s.highWidth) == snap (s.lowWidth);
        }

        float gainFor (float f) const
        {
            const float fs = (float) sampleRate;
            // The limit of 0.49 times the rate keeps tan away from its pole at half the rate. For
            // 12 kHz at 48 kHz the result is tan (pi / 4) = 1.
            return std::tan (3.1415927f * std::min (0.49f * fs, f) / fs);
        }

        // Replaces coefficients but leaves the filter memory alone, so the sound carries on while
        // a crossover glides.
        void update (float f1, float f2)
        {
            for (auto* stage : { &lp1a, &lp1b, &hp1a, &hp1b, &ap2, &hp2a, &hp2b })
            {
                const float g = gainFor (stage == &ap2 || stage == &hp2a || stage == &hp2b ? f2 : f1);
                stage->a1 = 1.0f / (1.0f + g * (g + 1.4142135f));
                stage->a2 = g * stage->a1;
                stage->a3 = g * stage->a2;
            }

            g1 = gainFor (f1);
            g2 = gainFor (f2);
            last1 = f1;
            last2 = f2;
        }

        float align (AlignerPath& path, float x, float E) const
        {
            // The floor of 0.6 keeps the filter damped as E goes to zero. At E = sqrt 2, damping
            // and E are equal, and the two passes give the same phase shift as the summed bands.
            const float d = std::max (0.6f, E);
            const float gains[] = { g1, g2 };

            for (int k = 0; k < 2; ++k)
            {
                const float g = gains[k];
                const float a1 = 1.0f / (1.0f + g * (g + d));
                const float a2 = g * a1;
                const float a3 = g * a2;
                const float diff = x - path.ic2eq[k];
                const float bp = a1 * path.ic1eq[k] + a2 * diff;
                const float lp = path.ic2eq[k] + a2 * path.ic1eq[k] + a3 * diff;
                path.ic1eq[k] = 2.0f * bp - path.ic1eq[k];
                path.ic2eq[k] = 2.0f * lp - path.ic2eq[k];
                x = x - 2.0f * E * bp;
            }

            return x;
        }

        double sampleRate = 48000.0;
        Stage lp1a, lp1b, ap2, hp1a, hp1b, hp2a, hp2b;
        AlignerPath sideAligner, midAligner;
        float g1 = 0, g2 = 0, last1 = -1, last2 = -1;

        // Multiplicative ramps move by equal ratios and cannot start from or reach zero, which
        // suits frequencies and gain. The values below can be zero, so they ramp linearly.
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> x1, x2, gain;
        juce::SmoothedValue<float> wl, wm, wh, blend, bal, mon;
    };
}
