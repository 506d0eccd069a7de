#pragma once

#include "RealFft.h"

#include <memory>
#include <vector>

namespace corvane
{
    // A fixed FIR run as a uniformly partitioned FFT convolution: one partition of latency, and per
    // partition two FFTs and one multiply-add per filter partition, however long the filter.
    class PartitionedConvolver
    {
    public:
        // Not on the audio thread: allocates and transforms the taps (partition a power of two).
        void prepare (const std::vector<float>& taps, int partition);

        // Audio thread: silence in every line.
        void clear() noexcept;

        // Audio thread: output (which may be input) is the input through the FIR, one partition late.
        void process (const float* input, float* output, int n) noexcept;

        int getLatency() const noexcept { return partitionSize; }

    private:
        void runPartition() noexcept;

        int partitionSize = 0, partitions = 0, bins = 0, stride = 0;
        std::unique_ptr<RealFft> fft;
        FftBuffer filter;        // partitions' spectra, interleaved complex
        FftBuffer history;       // the input's spectra, newest at slot `newest`
        FftBuffer frame, spectrum, timeOut, output;
        int position = 0, newest = 0;
    };
}
