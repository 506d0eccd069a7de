#include "StereoSpectrum.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace width
{
    namespace
    {
        // About 170 ms at 44.1 and 48 kHz: 5.9 Hz bins, about a sixth of an octave at 100 Hz.
        constexpr double transformSeconds = 0.15;
        // Hann windows a third apart weigh every frame alike (their squares add to a constant); a new reading
        // 17 times a second at 44.1 and 48 kHz, each a repaint.
        constexpr int hopsPerTransform = 3;
        constexpr int centreBand = 33; // 1 kHz
        constexpr int minimumBins = 5;
    }

    float StereoSpectrum::centreFrequency (int band) noexcept
    {
        return 1000.0f * std::pow (2.0f, (float) (band - centreBand) / 6.0f);
    }

    double StereoSpectrum::levelDb (const MidSideEnergy& energy) noexcept
    {
        // m² + s² is the mean of (l² + r²) / 2; a full-scale sine's is 1/2.
        const auto power = energy.weight > 0.0 ? 2.0 * (energy.mid + energy.side) / energy.weight : 0.0;
        return power > 0.0 ? 10.0 * std::log10 (power) : -std::numeric_limits<double>::infinity();
    }

    void StereoSpectrum::prepare (double rate, double windowSeconds)
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        size = juce::nextPowerOfTwo (juce::roundToInt (transformSeconds * sampleRate));
        hop = size / hopsPerTransform;
        decay = windowSeconds > 0.0 ? std::exp (-(double) hop / (windowSeconds * sampleRate)) : 1.0;

        fft = std::make_unique<corvane::RealFft> (size);
        window.resize ((size_t) size);
        history.assign ((size_t) size, {});
        real.assign ((size_t) size, 0.0f);

        double windowPower = 0.0;
        for (int i = 0; i < size; ++i)
        {
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
            windowPower += (double) window[(size_t) i] * window[(size_t) i];
        }

        windowSquares = windowPower;

        // Parseval, one-sided: a bin's |X|² times 2 / (N Σw²) is its share of the windowed mean power.
        scale = 2.0 / ((double) size * windowPower);

        for (auto& buffer : times)
            buffer = corvane::FftBuffer (size);

        for (auto& buffer : spectra)
            buffer = corvane::FftBuffer (size + 2);

        // Each band takes the bins centred within its sixth of an octave, and at least the five around its
        // centre: the window's main lobe is that wide, and fewer bins would read noise as a random spread.
        // So below about 250 Hz neighbouring bands share bins. Bands past Nyquist take none.
        const auto binWidth = sampleRate / size;
        const auto lastBin = size / 2 - 1;

        for (int b = 0; b < numBands; ++b)
        {
            const auto centre = (double) centreFrequency (b);
            const auto low = centre * std::pow (2.0, -1.0 / 12.0), high = centre * std::pow (2.0, 1.0 / 12.0);
            const auto nearest = juce::roundToInt (centre / binWidth);
            auto first = std::min ((int) std::ceil (low / binWidth), nearest - minimumBins / 2);
            auto end = std::max ((int) std::ceil (high / binWidth), nearest + minimumBins / 2 + 1);
            first = std::max (1, first);
            end = std::min (end, lastBin + 1);
            bins[(size_t) b] = nearest <= lastBin ? std::pair { first, end } : std::pair { 0, 0 };
        }

        reset();
    }

    void StereoSpectrum::reset() noexcept
    {
        std::fill (history.begin(), history.end(), AnalysisFrame {});
        std::fill (real.begin(), real.end(), 0.0f);
        writeIndex = sinceTransform = taken = 0;
        inputs = {};
        outputs = {};
    }

    int StereoSpectrum::process (const AnalysisFrame* frames, int numFrames) noexcept
    {
        if (size == 0)
            return 0;

        int transforms = 0;

        for (int i = 0; i < numFrames; ++i)
        {
            auto f = frames[i];

            // One non-finite frame would poison every band's sums for good.
            if (! std::isfinite (f.inLeft + f.inRight + f.outLeft + f.outRight))
                f = {};

            push (f);

            if (sinceTransform == 0 && taken == size)
                ++transforms;
        }

        return transforms;
    }

    void StereoSpectrum::flush() noexcept
    {
        // The frames since the last transform, or a file shorter than one window, zero-padded before its start.
        if (taken > 0 && (taken < size || sinceTransform > 0))
            transform();

        sinceTransform = 0;
    }

    void StereoSpectrum::push (const AnalysisFrame& frame) noexcept
    {
        history[(size_t) writeIndex] = frame;
        real[(size_t) writeIndex] = 1.0f;
        writeIndex = (writeIndex + 1) % size;
        taken = std::min (taken + 1, size);

        // Only whole windows: one reaching back before the first frame would read the start as a click.
        if (++sinceTransform >= hop && taken == size)
        {
            sinceTransform = 0;
            transform();
        }
    }

    void StereoSpectrum::transform() noexcept
    {
        // Oldest frame first; the share of the window's power that real frames fill weighs the transform,
        // so the zeros before a short file's start do not dilute its figures.
        double filled = 0.0;
        bool silent = true;

        for (int i = 0; i < size; ++i)
        {
            const auto at = (size_t) ((writeIndex + i) % size);
            const auto& f = history[at];
            const auto w = window[(size_t) i];
            times[0].data()[i] = w * 0.5f * (f.inLeft + f.inRight);
            times[1].data()[i] = w * 0.5f * (f.inLeft - f.inRight);
            times[2].data()[i] = w * 0.5f * (f.outLeft + f.outRight);
            times[3].data()[i] = w * 0.5f * (f.outLeft - f.outRight);
            filled += (double) (real[at] * w * w);
            silent = silent && f.inLeft == 0.0f && f.inRight == 0.0f && f.outLeft == 0.0f && f.outRight == 0.0f;
        }

        const auto weight = filled / windowSquares;

        for (auto* energies : { &inputs, &outputs })
            for (auto& e : *energies)
            {
                e.mid *= decay;
                e.side *= decay;
                e.cross *= decay;
                e.weight = e.weight * decay + weight;
            }

        // Digital silence adds nothing but its weight: no transform needed.
        if (silent)
            return;

        for (size_t lane = 0; lane < 4; ++lane)
            fft->forward (times[lane].data(), spectra[lane].data());

        const auto fold = [this] (MidSideEnergy& e, const float* m, const float* s, int first, int end)
        {
            double mm = 0.0, ss = 0.0, ms = 0.0;

            for (int k = first; k < end; ++k)
            {
                const auto mr = (double) m[2 * k], mi = (double) m[2 * k + 1];
                const auto sr = (double) s[2 * k], si = (double) s[2 * k + 1];
                mm += mr * mr + mi * mi;
                ss += sr * sr + si * si;
                ms += mr * sr + mi * si;
            }

            e.mid += scale * mm;
            e.side += scale * ss;
            e.cross += scale * ms;
        };

        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            const auto [first, end] = bins[b];
            fold (inputs[b], spectra[0].data(), spectra[1].data(), first, end);
            fold (outputs[b], spectra[2].data(), spectra[3].data(), first, end);
        }
    }
}
