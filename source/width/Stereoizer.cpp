#include "Stereoizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace width
{
    namespace
    {
        struct Tap
        {
            int delayAt48k; // samples; other rates take the same time
            float gain;
        };

        // Ten echoes, 4.5 to 14.2 ms, of unit energy, as tools/decorrelator-search finds them with its
        // defaults: with the mid added, left and right each stay within 0.8 dB of their median in every
        // sixth of an octave from 280 Hz to 18 kHz, and the added side itself within 1.4 dB of the mid's
        // level, at 44.1, 48 and 96 kHz alike (1.1 dB at 32, 88.2 and 192 kHz). Few taps keep it cheap;
        // echoes this many and this close read as width, not as a repeat.
        constexpr Tap decorrelatorTaps[] {
            { 214, -0.1977f }, { 219, 0.0449f }, { 267, -0.2787f }, { 334, -0.4032f }, { 389, 0.1744f },
            { 415, -0.2275f }, { 450, 0.2220f }, { 482, 0.4498f }, { 587, 0.4274f }, { 682, -0.4497f }
        };

        std::vector<corvane::SparseFir::Tap> tapsAt (double sampleRate)
        {
            std::vector<corvane::SparseFir::Tap> taps;

            for (const auto& tap : decorrelatorTaps)
                taps.push_back ({ (int) std::lround (tap.delayAt48k * sampleRate / 48000.0), tap.gain });

            return taps;
        }
    }

    void Stereoizer::HighPass::design (Integrators integrators) noexcept
    {
        // One sample of the two SVF stages (as the crossover runs them), in double: state and output
        // after one step from a state and an input. Its columns make the matrices.
        using Vector = std::array<double, 4>;
        using Matrix = std::array<Vector, 4>; // [row][column]

        const auto step = [&] (const Vector& s, double x, Vector& next)
        {
            for (int stage = 0; stage < 2; ++stage)
            {
                const auto ic1 = s[(size_t) (2 * stage)], ic2 = s[(size_t) (2 * stage + 1)];
                const auto v3 = x - ic2;
                const auto v1 = integrators.a1 * ic1 + integrators.a2 * v3;
                const auto v2 = ic2 + integrators.a2 * ic1 + integrators.a3 * v3;
                next[(size_t) (2 * stage)] = 2.0 * v1 - ic1;
                next[(size_t) (2 * stage + 1)] = 2.0 * v2 - ic2;
                x = x - butterworthDamping * v1 - v2;
            }

            return x;
        };

        Matrix stateMatrix {};
        Vector inputColumn {}, outputRow {}, next {};

        for (size_t j = 0; j < 4; ++j)
        {
            Vector unit {};
            unit[j] = 1.0;
            outputRow[j] = step (unit, 0.0, next);

            for (size_t i = 0; i < 4; ++i)
                stateMatrix[i][j] = next[i];
        }

        const auto direct = step ({}, 1.0, inputColumn);

        const auto times = [] (const Matrix& m, const Vector& v)
        {
            Vector r {};
            for (size_t i = 0; i < 4; ++i)
                for (size_t j = 0; j < 4; ++j)
                    r[i] += m[i][j] * v[j];
            return r;
        };

        const auto dot = [] (const Vector& u, const Vector& v)
        {
            return u[0] * v[0] + u[1] * v[1] + u[2] * v[2] + u[3] * v[3];
        };

        constexpr size_t steps = 8;

        // inputAfter[k] = A^k B: how an input k samples back lives in the state.
        std::array<Vector, steps> inputAfter {};
        inputAfter[0] = inputColumn;

        for (size_t k = 1; k < steps; ++k)
            inputAfter[k] = times (stateMatrix, inputAfter[k - 1]);

        // outputAfter[k] = C A^k: how the state reaches the output k samples on.
        std::array<Vector, steps> outputAfter {};
        outputAfter[0] = outputRow;

        for (size_t k = 1; k < steps; ++k)
            for (size_t j = 0; j < 4; ++j)
                for (size_t i = 0; i < 4; ++i)
                    outputAfter[k][j] += outputAfter[k - 1][i] * stateMatrix[i][j];

        // A^8, column by column.
        Matrix allSteps {};

        for (size_t j = 0; j < 4; ++j)
        {
            Vector column {};
            column[j] = 1.0;

            for (size_t k = 0; k < steps; ++k)
                column = times (stateMatrix, column);

            for (size_t i = 0; i < 4; ++i)
                allSteps[i][j] = column[i];
        }

        // Input i reaches output k (k > i) through k - 1 - i steps of the state.
        const auto reach = [&] (size_t k, size_t i)
        {
            return k == i ? direct : k > i ? dot (outputAfter[k - 1 - i], inputColumn) : 0.0;
        };

        const auto lanes = [] (auto value)
        {
            return Lanes::of ((float) value (0), (float) value (1), (float) value (2), (float) value (3));
        };

        for (size_t j = 0; j < 4; ++j)
        {
            firstOutOfState[j] = lanes ([&] (size_t k) { return outputAfter[k][j]; });
            secondOutOfState[j] = lanes ([&] (size_t k) { return outputAfter[k + 4][j]; });
            firstOutOfInput[j] = lanes ([&] (size_t k) { return reach (k, j); });
            stateOfState[j] = lanes ([&] (size_t i) { return allSteps[i][j]; });

            for (size_t i = 0; i < 4; ++i)
                a[i][j] = (float) stateMatrix[i][j];

            b[j] = (float) inputColumn[j];
            c[j] = (float) outputRow[j];
        }

        for (size_t i = 0; i < steps; ++i)
        {
            secondOutOfInput[i] = lanes ([&] (size_t k) { return reach (k + 4, i); });
            stateOfInput[i] = lanes ([&] (size_t row) { return inputAfter[steps - 1 - i][row]; });
        }

        d = (float) direct;
    }

    void Stereoizer::HighPass::clear() noexcept
    {
        state = Lanes::all (0.0f);
    }

    void Stereoizer::HighPass::process (float* samples, int n) noexcept
    {
        const auto n8 = n & ~7;

        // Locals: the sample stores could alias the members, which would send the state through memory
        // on every step, inside the chain that each step waits on.
        const auto fs0 = firstOutOfState[0], fs1 = firstOutOfState[1], fs2 = firstOutOfState[2], fs3 = firstOutOfState[3];
        const auto fi0 = firstOutOfInput[0], fi1 = firstOutOfInput[1], fi2 = firstOutOfInput[2], fi3 = firstOutOfInput[3];
        const auto ss0 = stateOfState[0], ss1 = stateOfState[1], ss2 = stateOfState[2], ss3 = stateOfState[3];
        auto current = state;

        for (int k = 0; k < n8; k += 8)
        {
            const auto s0 = Lanes::shuffle<0, 0, 0, 0> (current, current), s1 = Lanes::shuffle<1, 1, 1, 1> (current, current);
            const auto s2 = Lanes::shuffle<2, 2, 2, 2> (current, current), s3 = Lanes::shuffle<3, 3, 3, 3> (current, current);
            Lanes x[8];

            for (int i = 0; i < 8; ++i)
                x[i] = Lanes::all (samples[k + i]);

            // What the inputs add, off the chain from one state to the next.
            auto toState = stateOfInput[0] * x[0];
            auto toSecond = secondOutOfInput[0] * x[0];

            for (int i = 1; i < 8; ++i)
            {
                toState = toState + stateOfInput[i] * x[i];
                toSecond = toSecond + secondOutOfInput[i] * x[i];
            }

            const auto first = ((fs0 * s0 + fs1 * s1) + (fs2 * s2 + fs3 * s3))
                             + ((fi0 * x[0] + fi1 * x[1]) + (fi2 * x[2] + fi3 * x[3]));
            const auto second = ((secondOutOfState[0] * s0 + secondOutOfState[1] * s1)
                                 + (secondOutOfState[2] * s2 + secondOutOfState[3] * s3)) + toSecond;
            current = ((ss0 * s0 + ss1 * s1) + (ss2 * s2 + ss3 * s3)) + toState;
            first.store (samples + k);
            second.store (samples + k + 4);
        }

        state = current;

        if (n8 == n)
            return;

        alignas (16) float s[4];
        state.store (s);

        for (int k = n8; k < n; ++k)
        {
            const auto x = samples[k];
            float next[4];

            for (int i = 0; i < 4; ++i)
                next[i] = ((a[i][0] * s[0] + a[i][1] * s[1]) + (a[i][2] * s[2] + a[i][3] * s[3])) + b[i] * x;

            samples[k] = ((c[0] * s[0] + c[1] * s[1]) + (c[2] * s[2] + c[3] * s[3])) + d * x;
            std::copy (next, next + 4, s);
        }

        state = Lanes::load (s);
    }

    void Stereoizer::prepare (double sampleRate)
    {
        decorrelator.prepare (tapsAt (sampleRate));
        clear();
    }

    void Stereoizer::clear() noexcept
    {
        decorrelator.clear();
        highPass.clear();
    }

    void Stereoizer::process (float* left, float* right, const float* amount, int n, float crossover1Gain) noexcept
    {
        using corvane::Lanes;

        if (crossover1Gain != lastGain)
        {
            highPass.design (integratorsFor (crossover1Gain, butterworthDamping));
            lastGain = crossover1Gain;
        }

        // The mid through the low crossover's high pass, then the decorrelator.
        alignas (16) float added[64];

        for (int start = 0; start < n; start += 64)
        {
            const auto count = std::min (64, n - start);

            auto* l = left + start;
            auto* r = right + start;
            const auto* a = amount + start;
            const auto count4 = count & ~3;
            const auto half = Lanes::all (0.5f);

            for (int i = 0; i < count4; i += 4)
                ((Lanes::load (l + i) + Lanes::load (r + i)) * half).store (added + i);

            for (int i = count4; i < count; ++i)
                added[i] = (l[i] + r[i]) * 0.5f;

            highPass.process (added, count);
            decorrelator.process (added, added, count);

            for (int i = 0; i < count4; i += 4)
            {
                const auto side = Lanes::load (a + i) * Lanes::load (added + i);
                (Lanes::load (l + i) + side).store (l + i);
                (Lanes::load (r + i) - side).store (r + i);
            }

            for (int i = count4; i < count; ++i)
            {
                const auto side = a[i] * added[i];
                l[i] += side;
                r[i] -= side;
            }
        }
    }
}
