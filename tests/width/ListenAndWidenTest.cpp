/*
 * Plays test signals through width::WidthProcessor and measures what comes out, covering the
 * stereoize amount, the band solos and the listen modes. A Settings list pairs parameter ids with
 * values; with extends such a list, renderWith applies it to a fresh processor and returns the
 * processed buffer, and helpers such as largestDifference and thirdOctaves reduce buffers to
 * figures the tests put limits on. Many checks compare two renders of one input, so they depend on
 * renders being repeatable. The TEST_P bodies run once per phase mode through InBothPhaseModes.
 * Several tests that demand silence or sameness also demand audible output or an audible change,
 * so that a processor doing nothing cannot pass them.
 */
#include "support/SignalFixture.h"

#include "corvane/processor/RealFft.h"
#include "width/BandAnalysis.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using Settings = std::vector<std::pair<const char*, float>>;
    constexpr double rate = 48000.0;

    // later: settings taken up from the block that starts at the input's middle.
    fixture::Buffer renderWith (const Settings& settings, const fixture::Buffer& input, int blockSize = 512,
                                const Settings& later = {}, double sampleRate = rate)
    {
        width::WidthProcessor processor;

        // The values go in before prepareToPlay, so that preparation already sees them.
        for (const auto& [id, value] : settings)
            fixture::setParameter (processor, id, value);

        // As a render runs: the linear-phase filters are then designed in the process call, so renders
        // with the same automation come out alike.
        processor.setNonRealtime (true);
        processor.prepareToPlay (sampleRate, blockSize);
        return fixture::render (processor, input, blockSize, [&] (int start)
        {
            // The later settings take effect only if a block starts exactly at half the length, so
            // that half must be a multiple of blockSize: 32768 / 2 = 16384 = 32 * 512 works. With
            // a length that does not fit, they would be passed over without any failure.
            if (start == input.getNumSamples() / 2)
                for (const auto& [id, value] : later)
                    fixture::setParameter (processor, id, value);
        });
    }

    // Works on its own copy of the list, so a shared one such as shaped stays unchanged. The
    // additions go to the end and renderWith sets values in list order, so an added value
    // overrides an earlier one with the same id.
    Settings with (Settings settings, std::initializer_list<std::pair<const char*, float>> more)
    {
        settings.insert (settings.end(), more.begin(), more.end());
        return settings;
    }

    // Pink noise (Kellet's filter) in both channels: a mono source.
    fixture::Buffer monoPinkNoise (int numSamples)
    {
        // The fixed seed gives the same noise on every call, so measured levels do not vary from
        // run to run.
        juce::Random random (11);
        fixture::Buffer buffer (2, numSamples);
        double b[7] {};

        for (int i = 0; i < numSamples; ++i)
        {
            const auto white = random.nextDouble() * 2.0 - 1.0;
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            // b[6] still holds the share of white noise from the previous sample here, because it
            // is refreshed one line further down. Swapping the two lines would remove that
            // one-sample delay and change the spectrum.
            const auto pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            b[6] = white * 0.115926;
            // Both channels get the identical float, so the side signal (left minus right) is
            // exactly zero, and any side in an output was made by the processor.
            buffer.setSample (0, i, (float) (0.05 * pink));
            buffer.setSample (1, i, (float) (0.05 * pink));
        }

        return buffer;
    }

    // Energy per third octave (centres 1 kHz * 2^(n/3)) of one channel.
    std::vector<double> thirdOctaves (const fixture::Buffer& buffer, int channel, int first, int last, double sampleRate)
    {
        const auto size = buffer.getNumSamples();
        // A transform of size real samples has size / 2 + 1 complex bins, held as real and
        // imaginary pairs, hence size + 2 values.
        corvane::FftBuffer time (size), spectrum (size + 2);
        std::copy (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + size, time.data());
        corvane::RealFft (size).forward (time.data(), spectrum.data());

        std::vector<double> bands;

        for (int n = first; n <= last; ++n)
        {
            const auto centre = 1000.0 * std::pow (2.0, n / 3.0);
            // A band reaches a sixth of an octave to either side of its centre, and its edges are
            // turned into bin numbers by size / sampleRate. With 262144 samples at 48 kHz, the 1
            // kHz band runs from bin 4866 to 6130 and the next one starts at 6131: rounding
            // inwards at both ends keeps neighbours from sharing a bin.
            const auto from = (int) std::ceil (centre * std::pow (2.0, -1.0 / 6.0) * size / sampleRate);
            const auto to = (int) std::floor (centre * std::pow (2.0, 1.0 / 6.0) * size / sampleRate);
            double energy = 0.0;

            for (int k = from; k <= to; ++k)
                energy += (double) spectrum.data()[2 * k] * spectrum.data()[2 * k] + (double) spectrum.data()[2 * k + 1] * spectrum.data()[2 * k + 1];

            bands.push_back (energy);
        }

        return bands;
    }

    // Returns the largest absolute sample difference as a linear value, so callers convert it to
    // decibels. With monoSum it compares left plus right, which a change made purely to the side
    // leaves alone; without it, it compares the channels one by one. The length comes from a, so b
    // must be at least as long. Samples before start are ignored.
    double largestDifference (const fixture::Buffer& a, const fixture::Buffer& b, int start, bool monoSum)
    {
        double largest = 0.0;

        for (int i = start; i < a.getNumSamples(); ++i)
        {
            if (monoSum)
                largest = std::max (largest, (double) std::abs ((a.getSample (0, i) + a.getSample (1, i)) - (b.getSample (0, i) + b.getSample (1, i))));
            else
                for (int ch = 0; ch < 2; ++ch)
                    largest = std::max (largest, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        }

        return largest;
    }

    // The three widths differ on purpose, so the bands really are processed apart: their side
    // factors are 0.6, 1.3 and 1.8. The crossovers are also away from their defaults of 150 Hz and
    // 4 kHz.
    const Settings shaped { { "lowWidth", 60.0f }, { "midWidth", 130.0f }, { "highWidth", 180.0f },
                            { "xover1", 200.0f }, { "xover2", 3000.0f } };

    struct PhaseCase
    {
        const char* name;
        float phase;

        // GoogleTest finds this overload by argument-dependent lookup and prints the mode's name
        // in messages instead of the raw bytes of the struct.
        friend void PrintTo (const PhaseCase& c, std::ostream* os) { *os << c.name; }
    };

    const auto phaseModes = testing::Values (PhaseCase { "aligned", 0.0f }, PhaseCase { "linear", 1.0f });

    using InBothPhaseModes = testing::TestWithParam<PhaseCase>;
}

//== Stereoize =======================================================================================

TEST_P (InBothPhaseModes, stereoizeLeavesTheMonoSumAlone)
{
    const auto input = fixture::programme (2, (int) rate, rate);
    const auto phase = std::pair { "phase", GetParam().phase };

    // The empty list leaves the three widths equal at their default of 100%, while shaped sets
    // them apart, so the mono sum is checked with and without differing bands.
    for (const auto& settings : { Settings {}, shaped })
    {
        const auto plain = renderWith (with (settings, { phase }), input);
        const auto widened = renderWith (with (settings, { phase, { "stereoize", 100.0f } }), input);

        // As an amplitude, -100 dB is 0.00001: small enough to prove that the widening cancels in
        // left plus right, yet with room for float rounding. The second check uses the same two
        // renders and needs a per-channel difference above 0.1.
        EXPECT_LE (fixture::decibels (largestDifference (plain, widened, 0, true)), -100.0);
        EXPECT_GT (fixture::decibels (largestDifference (plain, widened, 0, false)), -20.0) << "it does widen";
    }
}

// The high pass runs four samples at a time and the mid split rides along the side's: a host's odd
// block sizes leave chunks that end mid-four, which must sound as whole ones.
TEST_P (InBothPhaseModes, stereoizeAndSoloSoundTheSameAtAnyBlockSize)
{
    const auto input = fixture::programme (2, (int) rate, rate);
    const auto phase = std::pair { "phase", GetParam().phase };

    for (const auto& settings : { with (shaped, { phase, { "stereoize", 100.0f } }),
                                  with (shaped, { phase, { "midSolo", 1.0f }, { "stereoize", 40.0f } }) })
    {
        const auto whole = renderWith (settings, input, 512);

        // None of these is a multiple of four: 37 = 9 * 4 + 1, 61 = 15 * 4 + 1 and 130 = 32 * 4 +
        // 2. The reference size of 512 divides evenly.
        for (const auto blockSize : { 37, 61, 130 })
            EXPECT_LE (fixture::decibels (largestDifference (whole, renderWith (settings, input, blockSize), 0, false)), -120.0)
                << "block " << blockSize;
    }
}

TEST (Stereoize, aMonoSourceReadsFullyWideAboveTheLowCrossoverAndStaysMonoBelow)
{
    const auto input = monoPinkNoise (4 * (int) rate);
    const auto output = renderWith ({ { "stereoize", 100.0f } }, input);

    width::BandAnalysis analysis;
    analysis.prepare (rate, 0.0);
    // These are the processor's default crossovers, which the render above leaves untouched. The
    // analysis has to split at the same places, or its regions would mix bands that the processor
    // treats differently.
    analysis.setCrossovers (150.0f, 4000.0f);
    std::vector<width::AnalysisFrame> frames;

    // The first half second is left out, so that the start of the render does not count in the
    // readings. A frame holds the input pair first and the output pair second.
    for (int i = (int) rate / 2; i < input.getNumSamples(); ++i)
        frames.push_back ({ input.getSample (0, i), input.getSample (1, i), output.getSample (0, i), output.getSample (1, i) });

    analysis.process (frames.data(), (int) frames.size());

    using Region = width::BandAnalysis::Region;
    const auto spread = [&] (Region region) { return analysis.output (region).reading().spread; };
    // A check on the test itself: the source has to read as mono, or a wide output would say
    // nothing about stereoize.
    EXPECT_NEAR (analysis.input (Region::mid).reading().spread, 0.0f, 0.5f);
    EXPECT_NEAR (spread (Region::mid), 100.0f, 15.0f);
    EXPECT_NEAR (spread (Region::high), 100.0f, 15.0f);
    EXPECT_LT (spread (Region::low), 35.0f) << "only the crossover's slope";
    RecordProperty ("spread low/mid/high", juce::String (spread (Region::low), 1).toStdString() + "/"
                                               + juce::String (spread (Region::mid), 1).toStdString() + "/"
                                               + juce::String (spread (Region::high), 1).toStdString());
}

// The decorrelator's taps are placed in time, so each rate rounds them to its own samples.
TEST (Stereoize, leftAndRightKeepTheirLevelInEveryThirdOctaveAtEveryRate)
{
    // The same samples serve at all three rates. The length is a power of two, and thirdOctaves
    // transforms the whole buffer at once.
    const auto input = monoPinkNoise (1 << 18);

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto output = renderWith ({ { "stereoize", 100.0f } }, input, 512, {}, sampleRate);

        // 315 Hz to 16 kHz; the output against the input, so the noise's own ripple cancels.
        const auto in = thirdOctaves (input, 0, -5, 12, sampleRate);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto out = thirdOctaves (output, channel, -5, 12, sampleRate);
            std::vector<double> gainsDb;

            // These are ratios of energy, not amplitude, so the factor is 10 rather than 20: twice
            // the energy is about 3 dB.
            for (size_t b = 0; b < in.size(); ++b)
                gainsDb.push_back (10.0 * std::log10 (out[b] / in[b]));

            auto sorted = gainsDb;
            std::sort (sorted.begin(), sorted.end());
            // Bands are compared with the median gain, so a level change common to the whole
            // channel does not count, only unevenness between bands. The range -5 to 12 gives 18
            // bands, and index 9 picks the upper of the two middle values.
            const auto median = sorted[sorted.size() / 2];

            auto worst = 0.0;

            for (size_t b = 0; b < gainsDb.size(); ++b)
            {
                EXPECT_NEAR (gainsDb[b], median, 3.0) << sampleRate << " Hz, channel " << channel << ", band " << b;
                worst = std::max (worst, std::abs (gainsDb[b] - median));
            }

            const auto name = juce::String ("largest deviation ") + (channel == 0 ? "left " : "right ")
                            + juce::String ((int) sampleRate) + " Hz dB";
            RecordProperty (name.toStdString(), juce::String (worst, 2).toStdString());
        }
    }
}

TEST (Stereoize, aClicksAddedSideIsOverWithin20Milliseconds)
{
    // A quarter of a second, 12000 samples, leaves ample room after the click for a tail to show
    // up. The click is equal in both channels, so its own side is zero and the side of the output
    // is entirely what was added.
    fixture::Buffer click (2, (int) rate / 4);
    click.clear();
    const auto at = 1000;
    click.setSample (0, at, 0.5f);
    click.setSample (1, at, 0.5f);

    const auto output = renderWith ({ { "stereoize", 100.0f } }, click);
    const auto added = fixture::side (output, 0, output.getNumSamples());
    // 20 ms at 48 kHz is 960 samples, so the tail is counted from sample 1960 on.
    const auto end = at + (int) (0.020 * rate);

    double total = 0.0, after = 0.0;
    float peak = 0.0f, peakAfter = 0.0f;

    for (int i = 0; i < (int) added.size(); ++i)
    {
        total += added[(size_t) i] * added[(size_t) i];
        peak = std::max (peak, std::abs (added[(size_t) i]));

        if (i >= end)
        {
            after += added[(size_t) i] * added[(size_t) i];
            peakAfter = std::max (peakAfter, std::abs (added[(size_t) i]));
        }
    }

    // Guards the divisions below, and also fails the test if no side was added at all.
    ASSERT_GT (total, 0.0);
    // For energy, -40 dB is a ten-thousandth; for the peak on the next line it is a hundredth. The
    // energy limit catches a long low tail, the peak limit a single late echo. If nothing is left,
    // log10 (0) is minus infinity, which passes.
    EXPECT_LT (10.0 * std::log10 (after / total), -40.0);
    EXPECT_LT (fixture::decibels (peakAfter / peak), -40.0);
    RecordProperty ("energy after 20 ms dB", juce::String (10.0 * std::log10 (after / total), 1).toStdString());
    RecordProperty ("peak after 20 ms dB", juce::String (fixture::decibels (peakAfter / peak), 1).toStdString());
}

//== Band solo =======================================================================================

// Halfway through, both crossovers glide to new places: the mid's split follows them as the side's does.
TEST_P (InBothPhaseModes, theThreeSoloedBandsAddUpToTheWholeSound)
{
    // 32768 samples put the midpoint on a boundary between 512-sample blocks, which renderWith
    // needs to apply the moved crossovers.
    const auto input = fixture::programme (2, 1 << 15, rate);
    const auto phase = std::pair { "phase", GetParam().phase };
    const Settings moved { { "xover1", 450.0f }, { "xover2", 1800.0f } };
    // Hides the outer function so that each render in this test, whole or soloed, gets the same
    // crossover move at the same sample. The leading :: is needed to reach the outer one from
    // inside.
    const auto renderWith = [&] (const Settings& settings, const fixture::Buffer& in) { return ::renderWith (settings, in, 512, moved); };
    const auto whole = renderWith (with (shaped, { phase }), input);

    fixture::Buffer sum (2, input.getNumSamples());
    sum.clear();

    for (const auto* solo : { "lowSolo", "midSolo", "highSolo" })
    {
        const auto band = renderWith (with (shaped, { phase, { solo, 1.0f } }), input);
        // Shows that the solo does something; a band equal to the whole sound would mean the
        // switch was ignored.
        EXPECT_GT (fixture::decibels (largestDifference (band, whole, 0, false)), -20.0) << solo << " alone differs";

        for (int ch = 0; ch < 2; ++ch)
            sum.addFrom (ch, 0, band, ch, 0, band.getNumSamples());
    }

    // The comparison starts at sample 12000, ahead of the crossover move at 16384, so the entire
    // glide is covered.
    EXPECT_LT (fixture::decibels (largestDifference (sum, whole, (int) rate / 4, false)), -90.0);
}

// The mid and the side of a source in the left channel alone are the same signal, and each is split by
// the same crossovers: at equal widths a soloed band must stay in the left channel, while the crossovers
// glide as well. A mid split that lags the side's leaks into the right.
TEST_P (InBothPhaseModes, aSoloedBandOfALeftOnlySourceStaysLeftWhileTheCrossoversGlide)
{
    auto input = fixture::programme (2, 1 << 15, rate);
    // With right at zero, mid and side are both half of left, and right comes out as mid minus
    // side. It stays silent only while both halves are filtered identically, sample by sample.
    input.clear (1, 0, input.getNumSamples());
    const auto phase = std::pair { "phase", GetParam().phase };
    const Settings moved { { "xover1", 450.0f }, { "xover2", 1800.0f } };

    for (const auto* solo : { "lowSolo", "midSolo", "highSolo" })
    {
        const auto output = renderWith ({ phase, { "xover1", 200.0f }, { "xover2", 3000.0f }, { solo, 1.0f } }, input, 512, moved);
        const auto* right = output.getReadPointer (1);
        // The comparison is by magnitude, so a large negative sample counts as much as a positive
        // one.
        const auto leak = std::abs (*std::max_element (right, right + output.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));

        // Without this check, a solo that muted everything would pass the leak test.
        EXPECT_GT (fixture::rms (output.getReadPointer (0), output.getNumSamples()), 1.0e-3) << solo;
        EXPECT_LT (fixture::decibels (leak), -120.0) << solo;
    }
}

TEST_P (InBothPhaseModes, aSoloedBandPassesItsOwnMidAndSideAndSilencesTheRest)
{
    // One sine played under one solo; heard says whether its frequency lies in the soloed band,
    // given the 200 Hz and 3 kHz crossovers of shaped.
    struct Case
    {
        const char* solo;
        double frequency;
        bool heard;
    };

    const Case cases[] = { { "lowSolo", 60.0, true }, { "lowSolo", 1000.0, false }, { "midSolo", 1000.0, true },
                           { "midSolo", 60.0, false }, { "highSolo", 10000.0, true }, { "highSolo", 1000.0, false } };

    for (const auto& c : cases)
    {
        for (const auto side : { false, true })
        {
            const auto length = (int) rate;
            // The tone is put wholly into the mid or wholly into the side, so the two paths are
            // judged separately.
            const auto input = fixture::midSideSine (length, rate, c.frequency, side ? 0.0f : 0.5f, side ? 0.5f : 0.0f);
            const auto output = renderWith (with (shaped, { { "phase", GetParam().phase }, { c.solo, 1.0f } }), input);
            const auto part = side ? &fixture::side : &fixture::mid;
            // Only the second half of the second is measured, after the filters have settled on
            // the sine.
            const auto in = part (input, length / 2, length / 2), out = part (output, length / 2, length / 2);
            // A soloed band keeps its width setting, so the expected side level includes it: 60 Hz
            // falls in the low band (0.6), 1 kHz in the middle (1.3) and 10 kHz in the high band
            // (1.8). The mid is not scaled by width. Dividing this out makes 0 dB the target for
            // each heard case.
            const auto widthFactor = side ? (c.frequency < 200.0 ? 0.6 : c.frequency < 3000.0 ? 1.3 : 1.8) : 1.0;
            const auto gainDb = fixture::decibels (fixture::rms (out.data(), (int) out.size())
                                                   / (widthFactor * fixture::rms (in.data(), (int) in.size())));

            if (c.heard)
                EXPECT_NEAR (gainDb, 0.0, 0.5) << c.solo << " at " << c.frequency << (side ? " side" : " mid");
            else
                EXPECT_LT (gainDb, -30.0) << c.solo << " at " << c.frequency << (side ? " side" : " mid");
        }
    }
}

TEST (BandSolo, switchingItWhilePlayingRampsWithoutAStep)
{
    // A steady sine in the low band; soloing the high band takes it away over the ramp, not at once.
    const auto input = fixture::midSideSine ((int) rate, rate, 100.0, 0.3f, 0.2f);
    width::WidthProcessor processor;

    for (const auto& [id, value] : shaped)
        fixture::setParameter (processor, id, value);

    processor.prepareToPlay (rate, 256);
    const auto output = fixture::render (processor, input, 256, [&] (int start)
    {
        // The switch happens at the start of block 80, sample 20480, so the block size here has to
        // match the one given to render.
        if (start == 256 * 80)
            fixture::setParameter (processor, "highSolo", 1.0f);
    });

    // A 100 Hz sine at these levels moves at most about 0.0066 per sample; a step would be far more.
    double largestStep = 0.0;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 256 * 80 - 10; i < 256 * 90; ++i)
            largestStep = std::max (largestStep, (double) std::abs (output.getSample (ch, i) - output.getSample (ch, i - 1)));

    EXPECT_LT (largestStep, 0.012);
    // Measured from 40 blocks after the switch, about 0.21 s later, when the ramp should be long
    // over.
    EXPECT_LT (fixture::rms (output.getReadPointer (0, 256 * 120), 256 * 40), 1.0e-3) << "the low band is gone";
}

// Without this line the TEST_P bodies above would not run. It creates one instance of each per
// entry in phaseModes, with names made by fixture::CaseName.
INSTANTIATE_TEST_SUITE_P (Phase, InBothPhaseModes, phaseModes, fixture::CaseName());

//== Listen ==========================================================================================

TEST (Listen, midAndSidePlayInBothChannelsAfterTheImager)
{
    const auto input = fixture::programme (2, (int) rate / 2, rate);
    const auto stereo = renderWith (shaped, input);
    // Mode 0 is the default, so setting it explicitly must not alter a single bit.
    EXPECT_TRUE (fixture::bitIdentical (renderWith (with (shaped, { { "listen", 0.0f } }), input), stereo));

    for (const auto mode : { 1.0f, 2.0f })
    {
        const auto listened = renderWith (with (shaped, { { "listen", mode } }), input);
        double largest = 0.0;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto l = stereo.getSample (0, i), r = stereo.getSample (1, i);
            // The expected signal is worked out from the finished stereo render, widths included.
            // Listening to the raw input instead would miss it: for the side, the band widths of
            // 0.6 to 1.8 would be absent. Left at 0.5 and right at 0.1 give 0.3 in mode 1 and 0.2
            // in mode 2, in both channels.
            const auto expected = mode == 1.0f ? (l + r) * 0.5f : (l - r) * 0.5f;
            largest = std::max ({ largest, (double) std::abs (listened.getSample (0, i) - expected),
                                  (double) std::abs (listened.getSample (1, i) - expected) });
        }

        EXPECT_LT (largest, 1.0e-6) << "listen " << mode;
    }
}
