/*
 * Filters a stream of any block size with a long FIR by multiplying spectra. process collects
 * input in the second half of frame while it plays out the previous result, and each time a
 * partition is full runPartition turns it into the next one. prepare must run before process, as
 * it sets the sizes and allocates the buffers they share.
 */
#include "PartitionedConvolver.h"

#include <algorithm>

namespace corvane
{
    void PartitionedConvolver::prepare (const std::vector<float>& taps, int partition)
    {
        partitionSize = partition;
        // Rounds up, so 1000 taps in partitions of 256 make 4. An empty filter still gets one
        // partition of zeros and yields silence.
        partitions = std::max (1, ((int) taps.size() + partition - 1) / partition);
        bins = partition + 1;
        stride = (2 * bins + 3) & ~3; // every spectrum starts aligned, as FFTW's vector kernels expect
        fft = std::make_unique<RealFft> (2 * partition);

        filter = FftBuffer (partitions * stride);
        history = FftBuffer (partitions * stride);
        frame = FftBuffer (2 * partition);
        spectrum = FftBuffer (2 * bins);
        timeOut = FftBuffer (2 * partition);
        output = FftBuffer (partition);

        // Each partition of taps, zero-padded to two partitions; the 1 / size of the inverse goes in here.
        const auto scale = 1.0f / (float) (2 * partition);

        for (int p = 0; p < partitions; ++p)
        {
            FftBuffer padded (2 * partition);

            // The second half stays zero, so the wrap-around of the circular convolution falls
            // only in the half of the result that runPartition discards.
            for (int i = 0; i < partition; ++i)
                if (const auto index = (size_t) (p * partition + i); index < taps.size())
                    padded.data()[i] = taps[index] * scale;

            fft->forward (padded.data(), filter.data() + p * stride);
        }

        clear();
    }

    void PartitionedConvolver::clear() noexcept
    {
        // Before prepare there are no buffers to fill.
        if (partitionSize == 0)
            return;

        std::fill (history.data(), history.data() + partitions * stride, 0.0f);
        std::fill (frame.data(), frame.data() + 2 * partitionSize, 0.0f);
        std::fill (output.data(), output.data() + partitionSize, 0.0f);
        position = newest = 0;
    }

    void PartitionedConvolver::runPartition() noexcept
    {
        // Overlap-save: the last two partitions of input in, the second half of the result out.
        newest = (newest + partitions - 1) % partitions;
        fft->forward (frame.data(), history.data() + newest * stride);
        // The newest partition becomes the older half of the next frame. This has to follow the
        // transform, which still needs the old first half.
        std::copy (frame.data() + partitionSize, frame.data() + 2 * partitionSize, frame.data());

        auto* sum = spectrum.data();
        std::fill (sum, sum + 2 * bins, 0.0f);

        for (int p = 0; p < partitions; ++p)
        {
            // Because newest steps backwards through the ring, slot newest + p holds the input
            // from p partitions ago, which belongs with filter partition p.
            const auto* x = history.data() + ((newest + p) % partitions) * stride;
            const auto* h = filter.data() + p * stride;

            for (int k = 0; k < 2 * bins; k += 2)
            {
                sum[k] += x[k] * h[k] - x[k + 1] * h[k + 1];
                sum[k + 1] += x[k] * h[k + 1] + x[k + 1] * h[k];
            }
        }

        fft->inverse (sum, timeOut.data());
        std::copy (timeOut.data() + partitionSize, timeOut.data() + 2 * partitionSize, output.data());
    }

    void PartitionedConvolver::process (const float* input, float* out, int n) noexcept
    {
        for (int done = 0; done < n;)
        {
            // A run stops at the partition boundary, so a block may be shorter or longer than a
            // partition.
            const auto run = std::min (n - done, partitionSize - position);

            for (int i = 0; i < run; ++i)
            {
                // Read before out is written, since both may be the same buffer.
                const auto x = input[done + i];
                out[done + i] = output.data()[position + i];
                frame.data()[partitionSize + position + i] = x;
            }

            position += run;
            done += run;

            if (position == partitionSize)
            {
                runPartition();
                position = 0;
            }
        }
    }
}
