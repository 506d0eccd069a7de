/*
 * Splits the side signal, and the mid on request, into low and high bands with linear-phase FIRs,
 * and delays left and right to match. Samples collect in a frame of two partitions; each time a
 * partition fills, its spectrum joins a history ring, is multiplied by the filters' partitions and
 * yields the next partition of output. A Designer turns crossover frequencies into filter spectra,
 * on a polling thread or, offline, inside setCrossovers. Finished sets reach the audio thread
 * through the bits of setState, which say which of the three may be overwritten. prepare must run
 * before process, since it sets the sizes the loops step by.
 */
#include "LinearPhaseCrossover.h"

#include "corvane/processor/FloatMaths.h"
#include "corvane/processor/Lanes.h"

#include <algorithm>
#include <cmath>

namespace width
{
    using corvane::FftBuffer;
    using corvane::Lanes;

    namespace
    {
        constexpr unsigned bit (int set) noexcept { return 1u << set; }
        // Bits 4 to 6: set i is published as bit (i) << 4, so shifting right by 4 gives the
        // matching reading bit.
        constexpr unsigned publishedBits = 0x70u;

        // The smallest power of two not below n: 4097 gives 8192, 4096 gives itself, and 1 or less
        // gives 1.
        int nextPowerOfTwo (int n) noexcept
        {
            int p = 1;
            while (p < n)
                p *= 2;
            return p;
        }

        // tan of x in [0, pi/2), the same bits everywhere.
        double tanPortable (double x) noexcept
        {
            const auto [sine, cosine] = corvane::floatMaths::sinCosPortable (x);
            return sine / cosine;
        }

        // Where the design's filters stop listening for new crossovers while they rest.
        constexpr int designerPollMs = 10;
    }

    //==============================================================================================
    // Scratch for one thread's designs: the dense grid the ideal responses are sampled on, and the taps.
    struct LinearPhaseCrossover::Designer
    {
        // The members are initialised in the order they are declared, so gridSize must stay ahead
        // of the grid buffers and low ahead of high. At 48 kHz there are 4097 taps and the grid
        // has 4 * 8192 = 32768 points; the excess leaves room for the responses' tails to decay
        // before they wrap round.
        explicit Designer (Sizes s)
            : sizes (s),
              gridSize (4 * nextPowerOfTwo (2 * s.halfLength + 1)),
              grid (gridSize),
              gridSpectrum (gridSize + 2),
              gridTime (gridSize),
              partitionFft (2 * s.partition),
              partitionTime (2 * s.partition),
              partitionSpectrum (2 * s.partition + 2),
              low ((size_t) (2 * s.halfLength + 1)),
              high (low.size())
        {
        }

        // Zero-phase responses sampled densely, brought to the time domain, windowed to 2 halfLength + 1
        // taps and centred. The magnitudes are the bilinear ones of the SVF crossovers: |LP1|^2 for the
        // low band, |HP1|^2 |HP2|^2 for the high band.
        void designTaps (double sampleRate, float crossover1, float crossover2)
        {
            // Every function from the portable sine and cosine and the four operations, so the filters (and
            // a render through them) come out the same bits on every processor and system.
            const auto pi = juce::MathConstants<double>::pi;
            // Bin k's t is the same tangent taken at the bin's frequency, so t / warp1 is exactly
            // 1 at crossover 1. Both crossovers must lie above 0 and below half the sample rate,
            // or the ratios lose their meaning.
            const auto warp1 = tanPortable (pi * crossover1 / sampleRate), warp2 = tanPortable (pi * crossover2 / sampleRate);
            const auto bins = gridSize / 2;
            const auto fourth = [] (double x) { return (x * x) * (x * x); };

            const auto sample = [&] (std::vector<float>& taps, auto response)
            {
                auto* spectrum = gridSpectrum.data();

                for (int k = 0; k <= bins; ++k)
                {
                    // The last bin is Nyquist, where the tangent has its pole; the infinity is set
                    // by hand instead of dividing by a cosine that is nearly zero.
                    const auto t = k == bins ? HUGE_VAL : tanPortable (pi * k / gridSize);
                    // At crossover 1 the ratio's fourth power is 1, so the low band's response is
                    // 1 / (1 + 1) = 0.5, as is the high band's first factor. Dividing by gridSize
                    // here makes up for the inverse transform's gain.
                    spectrum[2 * k] = (float) (response (fourth (t / warp1), fourth (t / warp2)) / gridSize);
                    // With no imaginary part the impulse response is symmetric about time 0, which
                    // is what makes the centred taps linear-phase.
                    spectrum[2 * k + 1] = 0.0f;
                }

                grid.inverse (spectrum, gridTime.data());

                // Flat over the inner three quarters, a raised cosine over the rest: the responses' tails
                // decay exponentially, so the taper only trims what is already small.
                const auto half = sizes.halfLength;
                // With a half length of 2048 the window is 1 up to 1536 taps from the centre and
                // has fallen to about a half at 1792.
                const auto flat = 3 * half / 4;

                for (int n = -half; n <= half; ++n)
                {
                    const auto distance = std::abs (n);
                    // The + 1 puts the window's zero one tap beyond the last, so the end taps are
                    // small but still count.
                    const auto window = distance <= flat ? 1.0
                                      : 0.5 * (1.0 + corvane::floatMaths::sinCosPortable (pi * (distance - flat) / (half + 1 - flat)).cos);
                    // Negative times sit at the end of the circular result: on a 32768-point grid
                    // n = -1 reads index 32767, and n = -2048 reads 30720 and lands in taps[0].
                    taps[(size_t) (n + half)] = (float) (gridTime.data()[(n + gridSize) % gridSize] * window);
                }
            };

            // x^4 of a band edge is infinite at Nyquist; the ratios below stay finite there.
            sample (low, [] (double x1, double) { return std::isinf (x1) ? 0.0 : 1.0 / (1.0 + x1); });
            // Both high-pass factors are needed for the subtraction that gives the middle band: 1
            // - low - high then equals hp1 / (1 + x2), which is never negative. At Nyquist
            // infinity over infinity would be NaN, so each factor is set to its limit, 1.
            sample (high, [] (double x1, double x2)
            {
                const auto hp1 = std::isinf (x1) ? 1.0 : x1 / (1.0 + x1);
                const auto hp2 = std::isinf (x2) ? 1.0 : x2 / (1.0 + x2);
                return hp1 * hp2;
            });
        }

        // The taps cut into partitions, each zero-padded and transformed, the inverse transform's scale included.
        void partitionInto (const std::vector<float>& taps, float* re, float* im, int stride)
        {
            const auto block = sizes.partition;
            // Applied once to the taps, this saves convolve from scaling every inverse transform.
            const auto scale = 1.0f / (float) (2 * block);

            for (int p = 0; p < sizes.partitions; ++p)
            {
                auto* time = partitionTime.data();
                std::fill (time, time + 2 * block, 0.0f);

                // The last partition is mostly padding: with 4097 taps and partitions of 256, the
                // 17th holds only tap 4096. The upper half of the buffer stays zero for every
                // partition, which convolve relies on when it keeps half of its result.
                for (int i = 0; i < block; ++i)
                    if (const auto tap = (size_t) (p * block + i); tap < taps.size())
                        time[i] = taps[tap] * scale;

                partitionFft.forward (time, partitionSpectrum.data());

                for (int k = 0; k <= block; ++k)
                {
                    re[p * stride + k] = partitionSpectrum.data()[2 * k];
                    im[p * stride + k] = partitionSpectrum.data()[2 * k + 1];
                }
            }
        }

        // Overwrites the whole set, so the caller must pass one the audio thread is neither
        // reading nor able to take.
        void design (double sampleRate, float crossover1, float crossover2, FilterSet& set, int stride)
        {
            designTaps (sampleRate, crossover1, crossover2);
            partitionInto (low, set.lowRe.data(), set.lowIm.data(), stride);
            partitionInto (high, set.highRe.data(), set.highIm.data(), stride);
        }

        Sizes sizes;
        int gridSize;
        corvane::RealFft grid;
        FftBuffer gridSpectrum, gridTime;
        corvane::RealFft partitionFft;
        FftBuffer partitionTime, partitionSpectrum;
        std::vector<float> low, high;
    };

    //==============================================================================================
    // Polls for new crossovers: the audio thread cannot wake it without a lock.
    class LinearPhaseCrossover::DesignThread : public juce::Thread
    {
    public:
        explicit DesignThread (LinearPhaseCrossover& ownerToUse)
            : juce::Thread ("Linear-phase filter design"), owner (ownerToUse)
        {
        }

        // Stopped here, not in the base class, because run uses owner, a member of this class.
        ~DesignThread() override { stopThread (2000); }

        void run() override
        {
            while (! threadShouldExit())
            {
                owner.designPending (*owner.threadDesigner);
                // stopThread wakes this wait early, so shutting down need not sit out the poll
                // interval.
                wait (designerPollMs);
            }
        }

    private:
        LinearPhaseCrossover& owner;
    };

    //==============================================================================================
    LinearPhaseCrossover::Sizes LinearPhaseCrossover::sizesFor (double sampleRate) noexcept
    {
        // Partitions of about 5 ms (a power of two from 32 samples); as many as fit within 49 ms make the
        // latency, the first of them the time a partition takes to fill, the rest half the FIR.
        auto partition = 32;

        // At 48 kHz the limit is 300 samples, so the partition doubles from 32 to 256 and stops
        // before 512.
        while (partition < 16384 && partition * 2 <= sampleRate / 160.0)
            partition *= 2;

        Sizes s;
        s.partition = partition;
        // At 48 kHz 2352 / 256 truncates to 9 partitions, a latency of 2304 samples or 48 ms. The
        // minimum of 2 keeps the half length at one partition or more at very low rates.
        s.latency = partition * std::max (2, (int) (0.049 * sampleRate / partition));
        s.halfLength = s.latency - partition;
        // Rounded up. The half length is a whole number of partitions, so the centre tap always
        // spills into one more: 2048 gives 4097 taps and 17 partitions.
        s.partitions = (2 * s.halfLength + 1 + partition - 1) / partition;
        return s;
    }

    LinearPhaseCrossover::Taps LinearPhaseCrossover::designTaps (double sampleRate, float crossover1, float crossover2)
    {
        // A designer of its own, so this touches no instance's state; it allocates on every call.
        Designer designer (sizesFor (sampleRate));
        designer.designTaps (sampleRate, crossover1, crossover2);
        return { designer.low, designer.high };
    }

    LinearPhaseCrossover::LinearPhaseCrossover() = default;

    LinearPhaseCrossover::~LinearPhaseCrossover()
    {
        // The thread calls into this object, so it has to end while all the members are still
        // alive.
        thread.reset();
    }

    void LinearPhaseCrossover::prepare (double sampleRate, float crossover1, float crossover2)
    {
        // The old thread reads the sizes, sets and designer replaced below, so it must be gone
        // before any of them changes.
        thread.reset();

        rate = sampleRate;
        sizes = sizesFor (sampleRate);
        // Rounds bins 0..partition up to a multiple of four, 257 to 260, so each partition starts
        // on a step of the four-lane loops.
        stride = (sizes.partition + 1 + 3) & ~3;
        const auto block = sizes.partition;
        const auto spectra = sizes.partitions * stride;

        partitionFft = std::make_unique<corvane::RealFft> (2 * block);

        for (auto& set : sets)
            set = { FftBuffer (spectra), FftBuffer (spectra), FftBuffer (spectra), FftBuffer (spectra) };

        side.allocate (block, spectra);
        mid.allocate (block, spectra);
        spectrum = FftBuffer (2 * block + 2);
        timeOut = FftBuffer (2 * block);
        sumRe = FftBuffer (stride);
        sumIm = FftBuffer (stride);
        crossfade = FftBuffer (block);

        // Sampled at half steps, the raised cosine is symmetric: the weights at i and block - 1 -
        // i add up to 1.
        for (int i = 0; i < block; ++i)
            crossfade.data()[i] = (float) (0.5 - 0.5 * corvane::floatMaths::sinCosPortable (juce::MathConstants<double>::pi * (i + 0.5) / block).cos);

        delayLeft.assign ((size_t) sizes.latency, 0.0f);
        delayRight.assign ((size_t) sizes.latency, 0.0f);

        threadDesigner = std::make_unique<Designer> (sizes);
        offlineDesigner = std::make_unique<Designer> (sizes);

        // The first filters are there before the first block.
        threadDesigner->design (rate, crossover1, crossover2, sets[0], stride);
        active = 0;
        // Set 0 is being read and nothing is published. The designed pair below equals the wanted
        // one, so the thread finds no work until the crossovers move.
        setState.store (bit (0));
        designed1 = crossover1;
        designed2 = crossover2;
        wanted1.store (crossover1);
        wanted2.store (crossover2);
        clear();

        // Started last, once everything designPending reads is in place.
        thread = std::make_unique<DesignThread> (*this);
        thread->startThread();
    }

    void LinearPhaseCrossover::Line::allocate (int partition, int spectra)
    {
        frame = FftBuffer (2 * partition);
        historyRe = FftBuffer (spectra);
        historyIm = FftBuffer (spectra);
        lowOut = FftBuffer (partition);
        highOut = FftBuffer (partition);
        fadingLowOut = FftBuffer (partition);
        fadingHighOut = FftBuffer (partition);
    }

    void LinearPhaseCrossover::Line::clear (int partition, int spectra) noexcept
    {
        // The two fading buffers are left out because crossfadeFrom fills them before it reads
        // them.
        const auto zero = [] (const FftBuffer& buffer, int count) { std::fill (buffer.data(), buffer.data() + count, 0.0f); };
        zero (frame, 2 * partition);
        zero (historyRe, spectra);
        zero (historyIm, spectra);
        zero (lowOut, partition);
        zero (highOut, partition);
    }

    // The mid's history is written only while the mid is being split, so after a pause its slots
    // hold old spectra. The positions are left alone because the side shares them.
    void LinearPhaseCrossover::clearMid() noexcept
    {
        if (sizes.partition != 0)
            mid.clear (sizes.partition, sizes.partitions * stride);
    }

    void LinearPhaseCrossover::clear() noexcept
    {
        if (sizes.partition == 0)
            return;

        // Only signal state is cleared; the filters, and any set waiting to be taken, stay.
        side.clear (sizes.partition, sizes.partitions * stride);
        clearMid();
        std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
        std::fill (delayRight.begin(), delayRight.end(), 0.0f);
        position = delayPosition = newest = 0;
    }

    void LinearPhaseCrossover::setCrossovers (float crossover1, float crossover2, bool offline) noexcept
    {
        // The two values are stored separately, so a poll may pair a new one with an old one. The
        // next poll then sees a difference from the designed pair and designs again.
        wanted1.store (crossover1, std::memory_order_relaxed);
        wanted2.store (crossover2, std::memory_order_relaxed);

        if (offline && offlineDesigner != nullptr)
            designPending (*offlineDesigner);
    }

    bool LinearPhaseCrossover::designPending (Designer& designer)
    {
        // Lets one designer work at a time, the thread's or the offline one, so both cannot pick
        // the same free set.
        const std::lock_guard<std::mutex> lock (designLock);
        const auto crossover1 = wanted1.load (std::memory_order_relaxed);
        const auto crossover2 = wanted2.load (std::memory_order_relaxed);

        if (crossover1 == designed1 && crossover2 == designed2)
            return false;

        // A set that is neither read nor waiting to be taken; with three sets there always is one.
        auto state = setState.load (std::memory_order_acquire);
        // Folds the published bit onto the reading bits: 0x21, set 0 read and set 1 published,
        // marks sets 0 and 1, so set 2 is used.
        const auto taken = state | (state >> 4);
        int free = 0;

        while (free < numSets && (taken & bit (free)) != 0)
            ++free;

        // Designed1 and designed2 are unchanged here, so a later call tries again. State 0x43 gets
        // here: a fade reads sets 0 and 1 while set 2 is published.
        if (free == numSets)
            return false;

        // The chosen set stays free throughout the design, because the audio thread only takes
        // published sets and only this function, under the lock, publishes.
        designer.design (rate, crossover1, crossover2, sets[(size_t) free], stride);
        designed1 = crossover1;
        designed2 = crossover2;

        // Publish it; a set published before and not yet taken goes back to the free ones.
        while (! setState.compare_exchange_weak (state, (state & ~publishedBits) | (bit (free) << 4),
                                                 std::memory_order_acq_rel, std::memory_order_acquire))
        {
        }

        return true;
    }

    // Runs one line's history through both filters of a set and writes one partition per band. It
    // overwrites the shared spectrum, timeOut and sum buffers, so transform must already have
    // copied its result into the history.
    void LinearPhaseCrossover::convolve (const FilterSet& set, const Line& line, float* low, float* high) noexcept
    {
        const auto bins = sizes.partition; // bin `partition` (Nyquist) follows the vector loop
        const auto filter = [&] (const float* hRe, const float* hIm, float* out)
        {
            auto* yRe = sumRe.data();
            auto* yIm = sumIm.data();
            std::fill (yRe, yRe + stride, 0.0f);
            std::fill (yIm, yIm + stride, 0.0f);

            for (int p = 0; p < sizes.partitions; ++p)
            {
                // Partition p of the filter meets the input from p partitions ago. With 17 slots
                // and newest at 5, p = 0 reads slot 5, p = 11 slot 16 and p = 12 slot 0.
                const auto slot = (newest + p) % sizes.partitions;
                const auto* xRe = line.historyRe.data() + slot * stride;
                const auto* xIm = line.historyIm.data() + slot * stride;
                const auto* fRe = hRe + p * stride;
                const auto* fIm = hIm + p * stride;

                for (int k = 0; k < bins; k += 4)
                {
                    const auto ar = Lanes::load (xRe + k), ai = Lanes::load (xIm + k);
                    const auto br = Lanes::load (fRe + k), bi = Lanes::load (fIm + k);
                    (Lanes::load (yRe + k) + (ar * br - ai * bi)).store (yRe + k);
                    (Lanes::load (yIm + k) + (ar * bi + ai * br)).store (yIm + k);
                }

                // The Nyquist bin of a real signal has no imaginary part, so the real product is
                // enough.
                yRe[bins] += xRe[bins] * fRe[bins];
            }

            auto* interleaved = spectrum.data();

            for (int k = 0; k <= bins; ++k)
            {
                interleaved[2 * k] = yRe[k];
                interleaved[2 * k + 1] = k == bins ? 0.0f : yIm[k];
            }

            partitionFft->inverse (interleaved, timeOut.data());
            // Overlap-save: the first half of the circular result is mixed with wrapped samples,
            // while the second half is the true convolution, because each filter partition fills
            // only half of its transform.
            std::copy (timeOut.data() + bins, timeOut.data() + 2 * bins, out);
        };

        filter (set.lowRe.data(), set.lowIm.data(), low);
        filter (set.highRe.data(), set.highIm.data(), high);
    }

    void LinearPhaseCrossover::transform (Line& line) noexcept
    {
        const auto block = sizes.partition;
        partitionFft->forward (line.frame.data(), spectrum.data());

        for (int k = 0; k <= block; ++k)
        {
            line.historyRe.data()[newest * stride + k] = spectrum.data()[2 * k];
            line.historyIm.data()[newest * stride + k] = spectrum.data()[2 * k + 1];
        }

        // The partition just transformed becomes the older half of the next frame, and process
        // writes new input over the second half. This must therefore run once per filled
        // partition.
        std::copy (line.frame.data() + block, line.frame.data() + 2 * block, line.frame.data());
    }

    void LinearPhaseCrossover::crossfadeFrom (int fadingFrom, Line& line) noexcept
    {
        // lowOut and highOut must already hold the active set's output. Both sets filter the same
        // history, so only the filters differ across the fade.
        convolve (sets[(size_t) fadingFrom], line, line.fadingLowOut.data(), line.fadingHighOut.data());

        for (int i = 0; i < sizes.partition; ++i)
        {
            const auto w = crossfade.data()[i];
            auto* low = line.lowOut.data();
            auto* high = line.highOut.data();
            low[i] = line.fadingLowOut.data()[i] + w * (low[i] - line.fadingLowOut.data()[i]);
            high[i] = line.fadingHighOut.data()[i] + w * (high[i] - line.fadingHighOut.data()[i]);
        }
    }

    void LinearPhaseCrossover::runPartition (bool withMid) noexcept
    {
        // The newest frame's spectrum goes to the front of the history.
        newest = (newest + sizes.partitions - 1) % sizes.partitions;
        // The step back, from 0 to 16 with 17 slots, lands on the oldest spectrum, which is
        // overwritten here. Both lines share newest, so it moves once for the two.
        transform (side);

        if (withMid)
            transform (mid);

        // Take newly designed filters, if any: the old set's output fades into the new one's.
        auto state = setState.load (std::memory_order_acquire);
        int fadingFrom = -1;

        if ((state & publishedBits) != 0)
        {
            while (true)
            {
                const auto published = (state & publishedBits) >> 4;
                const auto next = (state & ~publishedBits) | published;

                // On failure state is reloaded, since the designer may have swapped in a later
                // set, and the loop takes that one. From 0x21 the exchange gives 0x03: set 0 is
                // still read for the fade and set 1 becomes active.
                if (setState.compare_exchange_weak (state, next, std::memory_order_acq_rel, std::memory_order_acquire))
                {
                    fadingFrom = active;
                    active = published == bit (0) ? 0 : published == bit (1) ? 1 : 2;
                    break;
                }
            }
        }

        convolve (sets[(size_t) active], side, side.lowOut.data(), side.highOut.data());

        if (withMid)
            convolve (sets[(size_t) active], mid, mid.lowOut.data(), mid.highOut.data());

        if (fadingFrom >= 0)
        {
            crossfadeFrom (fadingFrom, side);

            if (withMid)
                crossfadeFrom (fadingFrom, mid);

            // Only now may the designer overwrite the old set. The release pairs with the acquire
            // in designPending, so the reads above are finished before the set is seen as free.
            setState.fetch_and (~bit (fadingFrom), std::memory_order_release);
        }
    }

    void LinearPhaseCrossover::process (float* left, float* right, float* low, float* high, int n,
                                        float* midLow, float* midHigh) noexcept
    {
        const auto block = sizes.partition;
        const auto withMid = midLow != nullptr && midHigh != nullptr;
        auto* input = side.frame.data() + block;
        auto* midInput = mid.frame.data() + block;

        for (int done = 0; done < n;)
        {
            // Stops at the partition's end: with 256 samples, position 200 and n = 100, it handles
            // 56, runs the partition, then handles 44.
            const auto run = std::min (n - done, block - position);

            for (int i = 0; i < run; ++i)
            {
                input[position + i] = (left[done + i] - right[done + i]) * 0.5f;
                // This output was computed when the previous partition filled, so it lags by one
                // partition. The centred taps add the half length: 256 + 2048 = 2304 samples, the
                // latency the delay lines use.
                low[done + i] = side.lowOut.data()[position + i];
                high[done + i] = side.highOut.data()[position + i];
            }

            if (withMid)
            {
                for (int i = 0; i < run; ++i)
                {
                    midInput[position + i] = (left[done + i] + right[done + i]) * 0.5f;
                    midLow[done + i] = mid.lowOut.data()[position + i];
                    midHigh[done + i] = mid.highOut.data()[position + i];
                }
            }

            position += run;

            if (position == block)
            {
                runPartition (withMid);
                position = 0;
            }

            done += run;
        }

        // Left and right through delay lines as long as the latency.
        const auto length = sizes.latency;

        // Must follow the split, which needs the undelayed left and right that the swaps replace.
        for (int done = 0; done < n;)
        {
            const auto run = std::min (n - done, length - delayPosition);

            for (int i = 0; i < run; ++i)
            {
                // Each swap hands out the sample stored one latency ago and keeps the current one
                // in its place, so no second index is needed.
                std::swap (left[done + i], delayLeft[(size_t) (delayPosition + i)]);
                std::swap (right[done + i], delayRight[(size_t) (delayPosition + i)]);
            }

            delayPosition = (delayPosition + run) % length;
            done += run;
        }
    }
}
