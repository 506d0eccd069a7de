/*
 * Measures a signal before and after processing, then writes the figures as a text table or JSON.
 * Audio passes through add() in blocks: the plain samples feed the band analysis and the spectrum,
 * while a K-weighted copy feeds a second band analysis whose energy is cut into 100 ms segments.
 * After the last block, report() gates those segments into one loudness per region and side, and
 * reads spread and peak from the plain path. Filter states and the segment fill carry over between
 * calls, so blocks must arrive in order. reportText() and reportJson() need only the finished
 * FileReport.
 */
#include "Analysis.h"

#include "corvane/processor/LoudnessMatcher.h"

#include <cmath>
#include <limits>

namespace render
{
    namespace
    {
        using Region = width::BandAnalysis::Region;

        // Stands for a level that does not exist, such as the loudness of silence; the text prints
        // it as "-inf" and the JSON as null.
        constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
        constexpr int blockSegments = 4; // 400 ms blocks of 100 ms steps

        // Indexed by the Region value itself, so the names must keep the enumerators' order;
        // reportOrder alone decides the order of the printed rows.
        const char* const regionNames[] = { "low", "mid", "high", "whole" };
        constexpr Region reportOrder[] = { Region::whole, Region::low, Region::mid, Region::high };

        // Takes a power, not an amplitude. Zero and negative input both give minus infinity, so
        // rounding below zero cannot produce a NaN.
        double decibels (double power) { return power > 0.0 ? 10.0 * std::log10 (power) : minusInfinity; }
    }

    FileAnalysis::FileAnalysis (double sampleRate, float crossover1, float crossover2)
    {
        // Both analyses get the same crossovers, so a region's loudness covers the same band as
        // its spread and peak.
        for (auto* analysis : { &plain, &weighted })
        {
            analysis->prepare (sampleRate, 0.0);
            analysis->setCrossovers (crossover1, crossover2);
        }

        spectrum.prepare (sampleRate, 0.0);

        const auto k = corvane::LoudnessMatcher::kWeightingFor (sampleRate);
        // The order b0, b1, b2, a1, a2 is what the filter in add() expects; it has no a0, so the
        // coefficients must already be divided by it.
        kWeighting[0] = { k.shelf.b0, k.shelf.b1, k.shelf.b2, k.shelf.a1, k.shelf.a2 };
        kWeighting[1] = { k.highPass.b0, k.highPass.b1, k.highPass.b2, k.highPass.a1, k.highPass.a2 };
        // A tenth of a second, 4410 samples at 44.1 kHz. The floor of 1 matters: with a length of
        // 0 the loop in add() would take zero samples per turn and never end.
        segmentLength = juce::jmax (1, juce::roundToInt (0.1 * sampleRate));
    }

    void FileAnalysis::add (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int numSamples)
    {
        // Order is input left, input right, output left, output right. A mono buffer supplies
        // channel 0 twice, so it measures as identical left and right.
        const float* channels[] = { in.getReadPointer (0), in.getReadPointer (in.getNumChannels() > 1 ? 1 : 0),
                                    out.getReadPointer (0), out.getReadPointer (out.getNumChannels() > 1 ? 1 : 0) };

        for (int done = 0; done < numSamples;)
        {
            // Stops at the segment's end, so a segment never overfills whatever the block size.
            // With a length of 4800 and 4700 already filled, a block of 512 is taken as 100 and
            // then 412 samples.
            const auto n = juce::jmin (numSamples - done, segmentLength - segmentFill);
            frames.resize ((size_t) n);
            weightedFrames.resize ((size_t) n);

            for (int i = 0; i < n; ++i)
            {
                float values[4], filtered[4];

                for (size_t ch = 0; ch < 4; ++ch)
                {
                    values[ch] = channels[ch][done + i];
                    auto x = (double) values[ch];

                    for (size_t stage = 0; stage < 2; ++stage)
                    {
                        const auto& f = kWeighting[stage];
                        // Each of the four channels has its own state for each of the two stages:
                        // output right (3) in the second stage (1) uses index 7.
                        auto& state = filterStates[ch * 2 + stage];
                        const auto y = f.b0 * x + state[0];
                        // Transposed direct form II: state[0] must be updated before state[1],
                        // because it needs the previous sample's state[1].
                        state[0] = f.b1 * x - f.a1 * y + state[1];
                        state[1] = f.b2 * x - f.a2 * y;
                        x = y;
                    }

                    filtered[ch] = (float) x;
                }

                frames[(size_t) i] = { values[0], values[1], values[2], values[3] };
                weightedFrames[(size_t) i] = { filtered[0], filtered[1], filtered[2], filtered[3] };
            }

            plain.process (frames.data(), n);
            spectrum.process (frames.data(), n);
            weighted.process (weightedFrames.data(), n);
            segmentFill += n;
            done += n;

            if (segmentFill == segmentLength)
                closeSegment();
        }
    }

    // Input regions come first, then output regions offset by numRegions; integratedLoudness()
    // takes an index into this same layout.
    FileAnalysis::Energies FileAnalysis::weightedTotals() const
    {
        Energies totals {};

        for (int r = 0; r < width::BandAnalysis::numRegions; ++r)
        {
            const auto& in = weighted.input ((Region) r);
            const auto& out = weighted.output ((Region) r);
            totals[(size_t) r] = in.mid + in.side;
            totals[(size_t) (width::BandAnalysis::numRegions + r)] = out.mid + out.side;
        }

        return totals;
    }

    // Gets the segment's energy as the growth of the running totals since the last close, so the
    // weighted analysis must not be reset between segments.
    void FileAnalysis::closeSegment()
    {
        const auto totals = weightedTotals();
        Energies segment {};

        for (size_t e = 0; e < segment.size(); ++e)
            segment[e] = totals[e] - segmentStart[e];

        segments.push_back (segment);
        segmentStart = totals;
        segmentFill = 0;
    }

    // Two-pass gated loudness over overlapping blocks. Samples in a last, unfinished segment are
    // not counted, and with fewer than four segments there is no block, so the result is minus
    // infinity.
    double FileAnalysis::integratedLoudness (int energy) const
    {
        // Left² + right² is twice mid² + side², the channel sum BS.1770 weighs (both channels at 1).
        std::vector<double> blocks;

        // Each block starts one segment after the previous one, so neighbours share three of their
        // four: 10 segments give 7 blocks. Adding on the left avoids the unsigned wrap that size()
        // - 4 would give for a short file.
        for (size_t j = 0; j + blockSegments <= segments.size(); ++j)
        {
            double sum = 0.0;

            for (size_t s = j; s < j + blockSegments; ++s)
                sum += segments[s][(size_t) energy];

            blocks.push_back (2.0 * sum / (double) (blockSegments * segmentLength));
        }

        const auto loudness = [] (double meanSquare) { return -0.691 + decibels (meanSquare); };
        // Averages the energies, not the decibel values, of the blocks above the gate. Silent
        // blocks sit at minus infinity and drop out at any finite gate.
        const auto gatedMean = [&] (double gate)
        {
            double sum = 0.0;
            int count = 0;

            for (const auto block : blocks)
                if (loudness (block) > gate)
                {
                    sum += block;
                    ++count;
                }

            return count > 0 ? sum / count : 0.0;
        };

        const auto absoluteGated = gatedMean (-70.0);

        if (absoluteGated <= 0.0)
            return minusInfinity;

        // The second gate lies 10 below the first pass's loudness: a first pass of -20 gates at
        // -30, while -65 would give -75 and is held at -70. The loudest block is at least as loud
        // as the mean, so something always passes.
        return loudness (gatedMean (juce::jmax (-70.0, loudness (absoluteGated) - 10.0)));
    }

    FileReport FileAnalysis::report()
    {
        FileReport report;
        spectrum.flush();

        for (int b = 0; b < width::StereoSpectrum::numBands; ++b)
            report.spectrum.push_back ({ width::StereoSpectrum::centreFrequency (b), spectrum.input (b).reading(),
                                         spectrum.output (b).reading(), width::StereoSpectrum::levelDb (spectrum.input (b)),
                                         width::StereoSpectrum::levelDb (spectrum.output (b)) });

        for (int r = 0; r < width::BandAnalysis::numRegions; ++r)
        {
            auto& in = report.input[(size_t) r];
            auto& out = report.output[(size_t) r];
            in.spread = plain.input ((Region) r).reading();
            out.spread = plain.output ((Region) r).reading();
            // The peak is an amplitude, so the power formula is doubled: 0.5 gives 2 × -3.01,
            // about -6.02 dB.
            in.peakDb = 2.0 * decibels (plain.input ((Region) r).peak);
            out.peakDb = 2.0 * decibels (plain.output ((Region) r).peak);
            in.loudnessLufs = integratedLoudness (r);
            out.loudnessLufs = integratedLoudness (width::BandAnalysis::numRegions + r);
        }

        return report;
    }

    //==============================================================================================
    juce::String reportText (const FileReport& report)
    {
        // Infinity is caught before the number is formatted, so a missing figure still prints with
        // its unit.
        const auto number = [] (double value, int decimals, const char* unit)
        {
            if (std::isinf (value))
                return juce::String (value > 0 ? "inf" : "-inf") + unit;

            return juce::String (value, decimals) + unit;
        };

        const auto column = [] (const juce::String& text, int width) { return text.paddedLeft (' ', width); };

        juce::String text;
        const auto correlation = [] (float c)
        {
            // Rounded first, so a hair below zero never reads "-0.00".
            const auto q = juce::roundToInt (c * 100.0f);
            return (q > 0 ? "+" : "") + juce::String ((double) q / 100.0, 2);
        };

        text << "             spread   correlation     loudness         peak    mono loss\n";

        for (const auto* side : { "input", "output" })
        {
            const auto& figures = juce::String (side) == "input" ? report.input : report.output;
            text << "  " << side << "\n";

            for (const auto region : reportOrder)
            {
                const auto& f = figures[(size_t) region];
                text << "    " << juce::String (regionNames[region]).paddedRight (' ', 6);

                // A silent region ends its row here, since its spread and correlation would mean
                // nothing.
                if (! f.spread.audible)
                {
                    text << column ("silent", 9) << "\n";
                    continue;
                }

                // The widths line up with the header's right edges: 4 spaces, 6 for the name and 9
                // here end at character 19, where "spread" ends. Change both together.
                text << column (juce::String (juce::roundToInt (f.spread.spread)) + " %", 9)
                     << column (correlation (f.spread.correlation), 14)
                     << column (number (f.loudnessLufs, 1, " LUFS"), 13) << column (number (f.peakDb, 1, " dBFS"), 13)
                     << column (number (f.spread.monoLossDb, 1, " dB"), 13) << "\n";
            }
        }

        return text;
    }

    juce::var reportJson (const FileReport& report)
    {
        // JSON has no infinity: a figure that does not exist is null.
        const auto finite = [] (double value) { return std::isfinite (value) ? juce::var (value) : juce::var(); };

        const auto spreadJson = [&finite] (const width::SpreadReading& spread)
        {
            // The var made from the raw pointer later takes its own reference, so the object
            // outlives this Ptr.
            juce::DynamicObject::Ptr entry (new juce::DynamicObject());
            entry->setProperty ("audible", spread.audible);
            entry->setProperty ("spreadPercent", spread.audible ? finite (spread.spread) : juce::var());
            entry->setProperty ("correlation", spread.audible ? finite (spread.correlation) : juce::var());
            return entry;
        };

        juce::DynamicObject::Ptr result (new juce::DynamicObject());

        for (const auto* side : { "input", "output" })
        {
            const auto& figures = juce::String (side) == "input" ? report.input : report.output;
            juce::DynamicObject::Ptr regions (new juce::DynamicObject());

            for (const auto region : reportOrder)
            {
                const auto& f = figures[(size_t) region];
                auto entry = spreadJson (f.spread);
                entry->setProperty ("loudnessLufs", finite (f.loudnessLufs));
                entry->setProperty ("peakDbfs", finite (f.peakDb));
                // Mono loss is null for a silent region even if the reading holds a number,
                // whereas loudness and peak are null only when not finite.
                entry->setProperty ("monoLossDb", f.spread.audible ? finite (f.spread.monoLossDb) : juce::var());
                regions->setProperty (regionNames[region], juce::var (entry.get()));
            }

            result->setProperty (side, juce::var (regions.get()));
        }

        juce::Array<juce::var> bands;

        for (const auto& band : report.spectrum)
        {
            juce::DynamicObject::Ptr entry (new juce::DynamicObject());
            entry->setProperty ("centreHz", std::round (band.centreHz * 10.0f) / 10.0f);

            // Both sides go through the same body, so their entries always have the same keys.
            for (const auto& [side, reading, level] : { std::tuple { "input", band.input, band.inputLevelDb },
                                                        std::tuple { "output", band.output, band.outputLevelDb } })
            {
                auto figures = spreadJson (reading);
                figures->setProperty ("levelDbfs", finite (level));
                entry->setProperty (side, juce::var (figures.get()));
            }

            bands.add (juce::var (entry.get()));
        }

        result->setProperty ("spectrum", bands);
        return juce::var (result.get());
    }
}
