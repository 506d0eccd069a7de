#pragma once

#include "BandAnalysis.h"

#include "corvane/processor/RealFft.h"

#include <array>
#include <memory>
#include <vector>

namespace width
{
    // Where in frequency the stereo lives: the mid and side energy of the imager's input and output per sixth
    // of an octave from 20 Hz to 20 kHz, read with the same rule as a band's spread (MidSideEnergy::reading).
    // Hann-windowed transforms of about 170 ms, a third of that apart (bands below about 250 Hz take the
    // five bins around their centres, so neighbours there share); each transform's band energies are
    // folded into an exponential window, or summed over everything since reset. Analysis only, off the audio
    // thread: preparing allocates, processing does not.
    class StereoSpectrum
    {
    public:
        static constexpr int numBands = 60;

        // Band b's centre: 1 kHz · 2^((b - 33) / 6), 22.4 Hz to 20.2 kHz.
        static float centreFrequency (int band) noexcept;

        // windowSeconds > 0: an exponential window with that time constant; 0: everything since reset.
        void prepare (double sampleRate, double windowSeconds);
        void reset() noexcept;

        // Returns how many transforms the frames completed (0 while a hop is still filling).
        int process (const AnalysisFrame* frames, int numFrames) noexcept;

        // The end of a file: one more transform for the frames taken since the last (or for a file shorter
        // than one window).
        void flush() noexcept;

        const MidSideEnergy& input (int band) const noexcept { return inputs[(size_t) band]; }
        const MidSideEnergy& output (int band) const noexcept { return outputs[(size_t) band]; }

        // A band's level: its RMS per channel in dB against a full-scale sine; -infinity when silent.
        static double levelDb (const MidSideEnergy& energy) noexcept;

        // 0 until prepared.
        double getSampleRate() const noexcept { return sampleRate; }
        int getTransformSize() const noexcept { return size; }
        int getHop() const noexcept { return hop; }

    private:
        void push (const AnalysisFrame& frame) noexcept;
        void transform() noexcept;

        double sampleRate = 0.0;
        int size = 0, hop = 0;
        double decay = 1.0;    // per transform
        double scale = 0.0;    // from a bin's squared magnitude to its share of the mean power
        double windowSquares = 1.0;

        std::unique_ptr<corvane::RealFft> fft;
        std::vector<float> window;
        std::vector<AnalysisFrame> history; // the last size frames, a ring
        std::vector<float> real;            // 1 where history holds a frame taken, 0 for the zeros before
        int writeIndex = 0, sinceTransform = 0, taken = 0; // taken: frames since reset, up to size

        // Lanes of the transforms: input mid, input side, output mid, output side.
        std::array<corvane::FftBuffer, 4> times, spectra;
        std::array<std::pair<int, int>, numBands> bins {}; // each band's first and one-past-last bin

        std::array<MidSideEnergy, numBands> inputs, outputs;
    };
}
