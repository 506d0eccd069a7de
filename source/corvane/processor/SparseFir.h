#pragma once

#include <vector>

namespace corvane
{
    // A FIR of a few taps spread far apart, summed straight from a history of the input: no latency, and
    // per sample one multiply-add a tap, however long the delays.
    class SparseFir
    {
    public:
        struct Tap
        {
            int delay; // samples, 0 or more
            float gain;
        };

        // Not on the audio thread: allocates the history.
        void prepare (std::vector<Tap> taps);

        // Audio thread: silence in the history.
        void clear() noexcept;

        // Audio thread: output (which may be input) is the input through the taps.
        void process (const float* input, float* output, int n) noexcept;

    private:
        static constexpr int maxChunk = 64;

        std::vector<Tap> taps;

        // Each input sample is written twice, size apart, so every tap reads a chunk in one straight run.
        std::vector<float> history;
        int size = 0, write = 0;
    };
}
