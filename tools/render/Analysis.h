#pragma once

#include "width/BandAnalysis.h"
#include "width/StereoSpectrum.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace render
{
    // One signal's figures for the whole file or one band.
    struct RegionFigures
    {
        width::SpreadReading spread;
        double loudnessLufs = 0.0; // -infinity when nothing passes the gates
        double peakDb = 0.0;       // sample peak, dBFS; -infinity for digital silence
    };

    using SignalFigures = std::array<RegionFigures, width::BandAnalysis::numRegions>;

    // One sixth of an octave over the whole file, from the editor's stereo spectrum.
    struct SpectrumBand
    {
        float centreHz = 0.0f;
        width::SpreadReading input, output;
        double inputLevelDb = 0.0, outputLevelDb = 0.0; // RMS against a full-scale sine; -infinity when silent
    };

    struct FileReport
    {
        SignalFigures input, output;
        std::vector<SpectrumBand> spectrum;
    };

    // Measures a file as it goes through a render, before and after the imager: spread, correlation and mono
    // loss from the imager's own band split, BS.1770 integrated loudness (K-weighting, 400 ms blocks every
    // 100 ms, the -70 LUFS and -10 LU gates) and the sample peak, for the whole file and for each band; and
    // the stereo spectrum, per sixth of an octave.
    class FileAnalysis
    {
    public:
        FileAnalysis (double sampleRate, float crossover1, float crossover2);

        // A mono buffer counts as the same signal on both sides.
        void add (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int numSamples);

        // Ends the file: the spectrum takes its last frames.
        FileReport report();

    private:
        static constexpr int numEnergies = 2 * width::BandAnalysis::numRegions; // input regions, then output regions
        using Energies = std::array<double, numEnergies>;

        void closeSegment();
        Energies weightedTotals() const;
        double integratedLoudness (int energy) const;

        width::BandAnalysis plain, weighted;
        width::StereoSpectrum spectrum;

        struct Biquad
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        };

        // K-weighting per channel (input left and right, output left and right): shelf, then high-pass.
        std::array<Biquad, 2> kWeighting;
        std::array<std::array<double, 2>, 8> filterStates {};

        int segmentLength = 4800, segmentFill = 0;
        Energies segmentStart {};
        std::vector<Energies> segments; // K-weighted energy of every whole 100 ms
        std::vector<width::AnalysisFrame> frames, weightedFrames;
    };

    // The report as a table for people, and as JSON values for scripts.
    juce::String reportText (const FileReport& report);
    juce::var reportJson (const FileReport& report);
}
