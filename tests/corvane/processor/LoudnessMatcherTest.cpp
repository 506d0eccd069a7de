/*
 * Checks the K-weighting filters, first their coefficients at 48 kHz and then their curve at other
 * rates, and after that the whole matcher against a plain reference. ReferenceMatcher keeps its
 * filters, energy ring and gliding gain across blocks just as the matcher must. Both receive the
 * same dry and processed audio in uneven blocks with matching switched on and off, and must agree
 * in every bit of output and reported gain. A change in the order of floating-point operations on
 * either side can therefore fail the comparison.
 */
#include "corvane/processor/LoudnessMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <complex>
#include <cstdint>
#include <cstring>

namespace
{
    using Matcher = corvane::LoudnessMatcher;

    // Evaluates both transfer functions on the unit circle. The stages run in series, so their
    // responses multiply.
    double magnitudeDb (const Matcher::KWeighting& k, double frequency, double sampleRate)
    {
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate); // z^-1
        const auto response = [&] (const Matcher::Biquad& f)
        {
            return (f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z);
        };

        return 20.0 * std::log10 (std::abs (response (k.shelf) * response (k.highPass)));
    }
}

TEST (LoudnessMatcher, kWeightingAt48kHasTheStandardsCoefficients)
{
    const auto k = Matcher::kWeightingFor (48000.0);
    EXPECT_NEAR (k.shelf.b0, 1.53512485958697, 1.0e-8);
    EXPECT_NEAR (k.shelf.b1, -2.69169618940638, 1.0e-8);
    EXPECT_NEAR (k.shelf.b2, 1.19839281085285, 1.0e-8);
    EXPECT_NEAR (k.shelf.a1, -1.69065929318241, 1.0e-8);
    EXPECT_NEAR (k.shelf.a2, 0.73248077421585, 1.0e-8);
    // The numerator is plain constants, hence the exact comparison. They sum to 1 - 2 + 1 = 0, so
    // a constant offset does not pass.
    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    EXPECT_NEAR (k.highPass.a1, -1.99004745483398, 1.0e-8);
    EXPECT_NEAR (k.highPass.a2, 0.99007225036621, 1.0e-8);
}

namespace
{
    using KWeightingRate = testing::TestWithParam<double>;
}

TEST_P (KWeightingRate, hasTheSameCurveAtAnySampleRate)
{
    const auto reference = Matcher::kWeightingFor (48000.0);
    const auto k = Matcher::kWeightingFor (GetParam());

    // The highest frequency, 8 kHz, stays below 11025 Hz, half the lowest rate tested.
    for (auto frequency : { 20.0, 38.0, 100.0, 1000.0, 1682.0, 4000.0, 8000.0 })
        EXPECT_NEAR (magnitudeDb (k, frequency, GetParam()), magnitudeDb (reference, frequency, 48000.0), 0.1) << frequency;
}

INSTANTIATE_TEST_SUITE_P (Rates, KWeightingRate, testing::Values (22050.0, 44100.0, 88200.0, 96000.0, 192000.0));

namespace
{
    // The matcher's run written out sample by sample, exactly as documented, without any restructuring.
    struct ReferenceMatcher
    {
        // A second-order section in transposed direct form II, which needs just two stored values.
        struct Stage
        {
            double s1 = 0.0, s2 = 0.0;

            // The order matters: y needs the old s1, and s1 needs the old s2, so s2 is replaced
            // last.
            double tick (const Matcher::Biquad& f, double x)
            {
                const auto y = f.b0 * x + s1;
                s1 = f.b1 * x - f.a1 * y + s2;
                s2 = f.b2 * x - f.a2 * y;
                return y;
            }
        };

        struct Filter
        {
            Stage shelf, highPass;

            // Shelf first, then high-pass. Swapping them gives the same curve but different
            // rounding, and so different bits.
            double run (const Matcher::KWeighting& k, double x) { return highPass.tick (k.highPass, shelf.tick (k.shelf, x)); }
        };

        Matcher::KWeighting weighting;
        Filter dryFilters[2], wetFilters[2];
        int blockLength = 1, sampleCount = 0;
        double blockEnergyDry = 0.0, blockEnergyWet = 0.0;
        // Thirty slots of 0.1 s each hold the energies of the last 3 s.
        double energyDry[30] {}, energyWet[30] {};
        int ringIndex = 0, ringFilled = 0;
        bool measuring = false;
        double gain = 1.0, targetGain = 1.0, gainCoefficient = 0.0;
        float matchGainDb = 0.0f;

        void prepare (double sampleRate)
        {
            weighting = Matcher::kWeightingFor (sampleRate);
            // 4800 samples at 48 kHz. The lower limit of 1 keeps the block from having no length
            // at very low rates.
            blockLength = std::max (1, (int) std::round (0.1 * sampleRate));
            gain = targetGain = 1.0;
            // A time constant of 1.5 s: after 72000 samples at 48 kHz the gain has covered about
            // 63% of the way to a fixed target.
            gainCoefficient = 1.0 - std::exp (-1.0 / (1.5 * sampleRate));
            clear();
            matchGainDb = 0.0f;
        }

        // Forgets the measurement but leaves gain and targetGain alone, so switching on again
        // continues from the current gain without a jump.
        void clear()
        {
            for (auto* f : { &dryFilters[0], &dryFilters[1], &wetFilters[0], &wetFilters[1] })
                *f = {};

            blockEnergyDry = blockEnergyWet = 0.0;
            sampleCount = 0;
            std::fill (std::begin (energyDry), std::end (energyDry), 0.0);
            std::fill (std::begin (energyWet), std::end (energyWet), 0.0);
            ringIndex = ringFilled = 0;
        }

        void run (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& processed, int channels, int n, bool enabled)
        {
            // At most two channels are measured and scaled; further ones pass unchanged.
            const auto count = std::min ({ channels, 2, dry.getNumChannels(), processed.getNumChannels() });

            if (! enabled)
            {
                // Clearing this flag makes the next enabled block start a fresh measurement. Until
                // the gain is back near 1 the loop below still runs, to glide instead of jumping.
                measuring = false;
                targetGain = 1.0;

                // The glide only approaches 1, so the last 0.00001 is snapped. Returning here
                // leaves the audio bits untouched.
                if (std::abs (gain - 1.0) < 0.00001)
                {
                    gain = 1.0;
                    matchGainDb = 0.0f;
                    return;
                }
            }
            else if (! measuring)
            {
                // Filter memory and energies from before the pause would otherwise weigh on the
                // new measurement.
                clear();
                measuring = true;
            }

            for (int i = 0; i < n; ++i)
            {
                if (measuring)
                {
                    for (int ch = 0; ch < count; ++ch)
                    {
                        const auto d = dryFilters[ch].run (weighting, (double) dry.getSample (ch, i));
                        // Read before this sample is scaled further down, so the gain does not
                        // feed back into its own measurement.
                        const auto w = wetFilters[ch].run (weighting, (double) processed.getSample (ch, i));
                        blockEnergyDry += d * d;
                        blockEnergyWet += w * w;
                    }

                    // Counted in samples across calls, so measuring blocks end at the same places
                    // whatever the size of the blocks passed in.
                    if (++sampleCount == blockLength)
                    {
                        energyDry[ringIndex] = blockEnergyDry;
                        energyWet[ringIndex] = blockEnergyWet;
                        blockEnergyDry = blockEnergyWet = 0.0;
                        sampleCount = 0;
                        // Once the ring is full this overwrites the oldest slot.
                        ringIndex = (ringIndex + 1) % 30;
                        ringFilled = std::min (30, ringFilled + 1);

                        // No new target before 0.5 s has been measured; until then the old one
                        // stays.
                        if (ringFilled >= 5)
                        {
                            double ed = 0.0, ew = 0.0;

                            // Before the ring is full the used slots are 0 to ringFilled - 1.
                            // Summing afresh in index order fixes the rounding, which a running
                            // total would change.
                            for (int r = 0; r < ringFilled; ++r)
                            {
                                ed += energyDry[r];
                                ew += energyWet[r];
                            }

                            // A mean square of about 1.17e-7.
                            const auto gate = std::pow (10.0, (-70.0 + 0.691) / 10.0);

                            // Both sides must reach the gate, otherwise the last target holds
                            // through silence; this also keeps zero out of the division. With a
                            // quarter of the energy on the dry side, 10 * log10 (0.25) is about -6
                            // dB and the target about 0.5. The clamp limits the factor to between
                            // about 0.063 and 15.8.
                            if (ed / (ringFilled * blockLength) >= gate && ew / (ringFilled * blockLength) >= gate)
                                targetGain = std::pow (10.0, std::clamp (10.0 * std::log10 (ed / ew), -24.0, 24.0) / 20.0);
                        }
                    }
                }

                // Runs for each sample, measuring or not, so the gain also glides while matching
                // is off.
                gain = gain + (targetGain - gain) * gainCoefficient;

                for (int ch = 0; ch < count; ++ch)
                    processed.setSample (ch, i, processed.getSample (ch, i) * (float) gain);
            }

            // Reports the gain after the block's last sample.
            matchGainDb = (float) (20.0 * std::log10 (gain));
        }
    };

    struct MatchRun
    {
        double sampleRate;
        int channels;
        bool wideLanes; // stereo in one AVX register; channel by channel where the processor has no AVX

        // GoogleTest finds this by argument lookup and uses it to describe the parameter in its
        // output.
        friend void PrintTo (const MatchRun& r, std::ostream* os)
        {
            *os << r.sampleRate << " Hz, " << r.channels << " channels" << (r.wideLanes ? ", wide lanes" : "");
        }
    };

    using MatcherAgainstReference = testing::TestWithParam<MatchRun>;
}

TEST_P (MatcherAgainstReference, producesTheSameBitsAsTheDocumentedAlgorithm)
{
    const auto [sampleRate, channels, wideLanes] = GetParam();

    const auto total = (int) (14.0 * sampleRate);
    const auto at = [&] (double seconds) { return (int) (seconds * sampleRate); };

    // Programme with level steps and gated silence (both sides, then only the dry one); the processed
    // side is louder and mixes the channels, so the gain has something to follow.
    juce::Random random (7);
    juce::AudioBuffer<float> dry (2, total), wet (2, total);

    for (int i = 0; i < total; ++i)
    {
        const auto level = i < at (3.0) ? 0.3f : i < at (6.0) ? 0.05f : 0.6f;
        const auto silentDry = (i >= at (7.0) && i < at (8.5)) || (i >= at (11.0) && i < at (12.0));
        const auto silentWet = i >= at (7.0) && i < at (8.0);

        for (int ch = 0; ch < 2; ++ch)
            dry.setSample (ch, i, silentDry ? 0.0f : level * (random.nextFloat() * 2.0f - 1.0f)
                                                         + 0.1f * (float) std::sin (0.01 * (ch + 1) * i));

        // A separate loop, because each processed channel also reads the other dry channel, which
        // must be filled already. Until 5 s the factors 2 and 0.4 make this side roughly 6 dB
        // louder, afterwards 0.3 and 0.4 make it roughly 6 dB quieter, so the gain has to go down
        // and later up.
        for (int ch = 0; ch < 2; ++ch)
            wet.setSample (ch, i, silentWet ? 0.0f : (i < at (5.0) ? 2.0f : 0.3f) * dry.getSample (ch, i)
                                                         + 0.4f * dry.getSample (1 - ch, i));
    }

    // Match goes off (gain returning, then at unity) and on again, and off only briefly mid-glide.
    const auto enabledAt = [&] (int start)
    {
        return start < at (4.0) || (start >= at (6.5) && start < at (9.0)) || start >= at (9.05);
    };

    // Covers both matchers, so tiny values are flushed alike; otherwise decaying filters could
    // differ in their last bits.
    const juce::ScopedNoDenormals noDenormals;
    Matcher matcher;
    matcher.setWideLanes (wideLanes);
    ReferenceMatcher reference;
    matcher.prepare (sampleRate);
    reference.prepare (sampleRate);

    // 4801 is one more than a measuring block at 48 kHz, so such a call always contains the end of
    // one. It is also the capacity of the two buffers below, which a larger entry would overrun.
    const int blockSizes[] = { 1, 127, 4801, 3, 480, 1031, 64, 2047 };
    juce::AudioBuffer<float> ours (2, 4801), theirs (2, 4801);
    float quietestDb = 0.0f, loudestDb = 0.0f;
    size_t next = 0;

    for (int start = 0; start < total;)
    {
        const auto n = std::min (blockSizes[next++ % std::size (blockSizes)], total - start);
        // Refers to the samples in dry from start on, without copying them.
        const auto dryBlock = juce::AudioBuffer<float> (dry.getArrayOfWritePointers(), 2, start, n);

        // Both matchers work in place, so each needs its own fresh copy of the processed side.
        for (auto* out : { &ours, &theirs })
            for (int ch = 0; ch < 2; ++ch)
                out->copyFrom (ch, 0, wet, ch, start, n);

        matcher.process (dryBlock, ours, channels, n, enabledAt (start));
        reference.run (dryBlock, theirs, channels, n, enabledAt (start));

        // The second channel is compared in the mono run too, where both must leave it alone.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (ours.getReadPointer (ch), theirs.getReadPointer (ch), (size_t) n * sizeof (float)), 0)
                << "channel " << ch << ", block at " << start;

        ASSERT_EQ (std::bit_cast<std::uint32_t> (matcher.getGainDb()), std::bit_cast<std::uint32_t> (reference.matchGainDb))
            << "block at " << start;

        quietestDb = std::min (quietestDb, matcher.getGainDb());
        loudestDb = std::max (loudestDb, matcher.getGainDb());
        start += n;
    }

    // The run really moved the gain both ways and brought it back.
    EXPECT_LT (quietestDb, -3.0f);
    EXPECT_GT (loudestDb, 3.0f);
}

INSTANTIATE_TEST_SUITE_P (Runs, MatcherAgainstReference,
                          testing::Values (MatchRun { 48000.0, 2, false }, MatchRun { 48000.0, 2, true },
                                           MatchRun { 44100.0, 2, false }, MatchRun { 44100.0, 2, true },
                                           MatchRun { 44100.0, 1, false }));
