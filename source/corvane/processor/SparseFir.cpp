#include "SparseFir.h"

#include "Lanes.h"

#include <algorithm>

namespace corvane
{
    void SparseFir::prepare (std::vector<Tap> newTaps)
    {
        taps = std::move (newTaps);

        auto longest = 0;
        for (const auto& tap : taps)
            longest = std::max (longest, tap.delay);

        size = 16;
        while (size < longest + maxChunk)
            size *= 2;

        history.assign ((size_t) (2 * size), 0.0f);
        write = 0;
    }

    void SparseFir::clear() noexcept
    {
        std::fill (history.begin(), history.end(), 0.0f);
        write = 0;
    }

    void SparseFir::process (const float* input, float* output, int n) noexcept
    {
        const auto* const tapsBegin = taps.data();
        const auto* const tapsEnd = tapsBegin + taps.size();

        while (n > 0)
        {
            // Up to the history's end, so no read wraps.
            const auto count = std::min ({ n, size - write, maxChunk });
            std::copy (input, input + count, history.data() + write);
            std::copy (input, input + count, history.data() + write + size);

            // newest[i] is input[i]; a tap of delay d reads newest[i - d]. Where that falls in the first
            // copy, it is a slot the chunk has not overwritten: the history holds the longest delay and a
            // chunk.
            const float* const newest = history.data() + write + size;
            int i = 0;

            // Sixteen samples side by side, taps in order: each sample's sum runs in the same order as
            // the one-by-one loop's, so any block size gives the same output.
            for (; i + 16 <= count; i += 16)
            {
                auto a0 = Lanes::all (0.0f), a1 = a0, a2 = a0, a3 = a0;

                for (auto* tap = tapsBegin; tap != tapsEnd; ++tap)
                {
                    const auto* x = newest + i - tap->delay;
                    const auto g = Lanes::all (tap->gain);
                    a0 = a0 + g * Lanes::load (x);
                    a1 = a1 + g * Lanes::load (x + 4);
                    a2 = a2 + g * Lanes::load (x + 8);
                    a3 = a3 + g * Lanes::load (x + 12);
                }

                a0.store (output + i);
                a1.store (output + i + 4);
                a2.store (output + i + 8);
                a3.store (output + i + 12);
            }

            for (; i < count; ++i)
            {
                auto sum = 0.0f;

                for (auto* tap = tapsBegin; tap != tapsEnd; ++tap)
                    sum = sum + tap->gain * newest[i - tap->delay];

                output[i] = sum;
            }

            input += count;
            output += count;
            n -= count;
            write = (write + count) & (size - 1);
        }
    }
}
