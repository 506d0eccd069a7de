/*
 * Checks how stereo spread, correlation and mono loss are measured per frequency band, and that
 * the processor hands over the samples it took in and gave out. The first tests build frames by
 * hand, with input and output alike, and feed them straight to a BandAnalysis, so the expected
 * readings follow from the signal's formula. The later ones render through a WidthProcessor, drain
 * its analysisFeed and compare the frames with the buffers or analyse them. setWanted (true) has
 * to come before the rendering whose frames are read, and an analysis is prepared and given its
 * crossovers before it processes.
 */
#include "support/SignalFixture.h"
#include "width/BandAnalysis.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using Region = width::BandAnalysis::Region;
    constexpr double rate = 48000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    double sine (double hz, int i, double phase = 0.0) { return std::sin (twoPi * hz * i / rate + phase); }

    // The same stereo signal as the imager's input and output.
    std::vector<width::AnalysisFrame> framesOf (int numSamples, const std::function<std::pair<double, double> (int)>& signal)
    {
        std::vector<width::AnalysisFrame> frames ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto [l, r] = signal (i);
            // Input and output get equal samples, so one expected row serves for both sides of a
            // frame.
            frames[(size_t) i] = { (float) l, (float) r, (float) l, (float) r };
        }

        return frames;
    }

    // A window of 0 weighs the whole run evenly, while a positive one lets older frames fade. The
    // crossovers of 150 and 4000 Hz decide which tones count as low, mid and high in the tests
    // that use this.
    width::BandAnalysis analysed (const std::vector<width::AnalysisFrame>& frames, double windowSeconds = 0.0)
    {
        width::BandAnalysis analysis;
        analysis.prepare (rate, windowSeconds);
        analysis.setCrossovers (150.0f, 4000.0f);
        analysis.process (frames.data(), (int) frames.size());
        return analysis;
    }

    constexpr float infinite = std::numeric_limits<float>::infinity();
}

// Signals whose spread, correlation and mono loss are known in closed form.
TEST (BandAnalysis, readsKnownSignalsInEveryRegion)
{
    // Spread is 100 * sqrt (side energy / mid energy), and mono loss is 10 * log10 ((mid + side) /
    // mid) in dB.
    struct Expected { Region region; float spread, correlation, monoLossDb; };
    struct Case { const char* name; std::function<std::pair<double, double> (int)> signal; std::vector<Expected> expected; };

    // Mono bass (0.5 at 60 Hz) under two unrelated highs of 0.25 (8 and 9.3 kHz), one per side: the whole
    // signal has m² = 0.125 + 0.03125 / 2 and s² = 0.03125 / 2.
    const auto wholeMid = 0.125 + 0.015625, wholeSide = 0.015625;
    // In the first case's whole signal mid is 0.140625 and side 0.015625: spread 100 * sqrt (1 /
    // 9) = 33.3, correlation 0.125 / 0.15625 = 0.8, loss 0.46 dB. That correlation formula needs
    // left and right equally loud. In the last case mid is 0.2 x and side 0.1 x, so the spread is
    // 50 and the loss 10 * log10 (1.25) = 0.97 dB, yet the correlation is 1, because the right is
    // a scaled copy of the left.
    const Case cases[] = {
        { "mono bass, wide highs",
          [] (int i) { const auto bass = 0.5 * sine (60.0, i);
                       // The highs differ in frequency, so their product averages out: in the high
                       // band mid and side hold 0.015625 each, which makes a spread of 100, no
                       // correlation and 3.01 dB of loss.
                       return std::pair { bass + 0.25 * sine (8000.0, i), bass + 0.25 * sine (9300.0, i, 1.0) }; },
          { { Region::low, 0.0f, 1.0f, 0.0f },
            { Region::high, 100.0f, 0.0f, 3.0103f },
            { Region::whole, (float) (100.0 * std::sqrt (wholeSide / wholeMid)), (float) ((wholeMid - wholeSide) / (wholeMid + wholeSide)),
              (float) (10.0 * std::log10 ((wholeMid + wholeSide) / wholeMid)) } } },
        { "side only", [] (int i) { const auto x = 0.4 * sine (1000.0, i); return std::pair { x, -x }; },
          { { Region::mid, 200.0f, -1.0f, infinite }, { Region::whole, 200.0f, -1.0f, infinite } } },
        { "left only", [] (int i) { return std::pair { 0.4 * sine (1000.0, i), 0.0 }; },
          { { Region::mid, 100.0f, 0.0f, 3.0103f }, { Region::whole, 100.0f, 0.0f, 3.0103f } } },
        { "half as much side as mid", [] (int i) { const auto x = sine (300.0, i); return std::pair { 0.3 * x, 0.1 * x }; },
          { { Region::mid, 50.0f, 1.0f, 0.9691f }, { Region::whole, 50.0f, 1.0f, 0.9691f } } },
    };

    for (const auto& c : cases)
    {
        const auto analysis = analysed (framesOf (2 * (int) rate, c.signal));

        for (const auto& e : c.expected)
            for (const auto& energy : { analysis.input (e.region), analysis.output (e.region) })
            {
                const auto reading = energy.reading();
                // ASSERT leaves the test here, so the numbers of a reading that is not audible are
                // not compared.
                ASSERT_TRUE (reading.audible) << c.name << ", region " << (int) e.region;
                EXPECT_NEAR (reading.spread, e.spread, 1.0f) << c.name << ", region " << (int) e.region;
                EXPECT_NEAR (reading.correlation, e.correlation, 0.02f) << c.name << ", region " << (int) e.region;

                // Side without mid cancels entirely in mono. The difference of two infinities is
                // NaN, so this loss is checked by kind and not by distance.
                if (std::isinf (e.monoLossDb))
                    EXPECT_TRUE (std::isinf (reading.monoLossDb)) << c.name;
                else
                    EXPECT_NEAR (reading.monoLossDb, e.monoLossDb, 0.1f) << c.name << ", region " << (int) e.region;
            }
    }
}

// The tones lie at least a factor of three from both crossovers (50 against 150 Hz, 12000 against
// 4000 Hz), clear of the range where two bands share a tone.
TEST (BandAnalysis, eachBandHearsOnlyItsOwnRange)
{
    struct Case { double hz; Region region; };

    for (const auto& c : { Case { 50.0, Region::low }, Case { 1000.0, Region::mid }, Case { 12000.0, Region::high } })
    {
        const auto analysis = analysed (framesOf ((int) rate, [&] (int i) { return std::pair { 0.5 * sine (c.hz, i), 0.2 * sine (c.hz, i) }; }));
        const auto& whole = analysis.output (Region::whole);

        for (const auto region : { Region::low, Region::mid, Region::high })
        {
            const auto& band = analysis.output (region);
            // Mid and side are added so that the share covers the band's whole energy. With 0.5
            // left and 0.2 right, mid has amplitude 0.35 and side 0.15, so neither is empty.
            const auto share = (band.mid + band.side) / (whole.mid + whole.side);

            if (region == c.region)
                EXPECT_GT (share, 0.9) << c.hz << " Hz";
            else
                EXPECT_LT (share, 0.05) << c.hz << " Hz in region " << (int) region;
        }
    }
}

TEST (BandAnalysis, silenceAndBrokenSamplesGiveNoReading)
{
    const auto silent = analysed (framesOf ((int) rate, [] (int) { return std::pair { 0.0, 0.0 }; }));
    for (int r = 0; r < Region::numRegions; ++r)
        EXPECT_FALSE (silent.output ((Region) r).reading().audible) << r;

    // A NaN among real samples is skipped: the reading stays that of the signal.
    auto frames = framesOf ((int) rate, [] (int i) { const auto x = 0.4 * sine (1000.0, i); return std::pair { x, x }; });
    // One bad value on the input side and one on the output side, at different frames. Added to a
    // running sum, a NaN would stay there for good, since NaN plus any number is NaN.
    frames[100].inLeft = std::numeric_limits<float>::quiet_NaN();
    frames[200].outRight = infinite;
    const auto analysis = analysed (frames);
    EXPECT_NEAR (analysis.input (Region::whole).reading().spread, 0.0f, 0.5f);
    EXPECT_TRUE (std::isfinite (analysis.output (Region::mid).mid));
}

TEST (BandAnalysis, theWindowForgetsWhatIsLongPast)
{
    // One second of side only, then two of mono: a 0.3 s window reads nearly mono by the end (e^-6.7 of the
    // side's energy is left), the whole file reads side at half the mid's energy.
    const auto frames = framesOf (3 * (int) rate, [] (int i)
    {
        const auto x = 0.4 * sine (700.0, i);
        return i < (int) rate ? std::pair { x, -x } : std::pair { x, x };
    });

    // 2 s / 0.3 s leaves 0.0013 of the side's energy against nearly full mid energy, so the spread
    // is about 100 * sqrt (0.0013) = 3.6, under the limit of 5.
    EXPECT_LT (analysed (frames, 0.3).output (Region::whole).reading().spread, 5.0f);
    // One second of side against two of mid at equal level: 100 * sqrt (1 / 2) = 70.7.
    EXPECT_NEAR (analysed (frames, 0.0).output (Region::whole).reading().spread, 70.7f, 1.0f);
}

// The processor's feed: what a screen analyses is exactly what went in and came out, and wanting it
// changes nothing in the sound.
TEST (AnalysisFeed, carriesEachBlocksInputAndOutputWithoutChangingTheSound)
{
    const auto input = fixture::programme (2, 12000, rate);

    // Builds a new processor per call, so both renders start from the same state and differ in the
    // wanted flag alone.
    const auto renderWith = [&] (bool wanted, std::vector<width::AnalysisFrame>* frames)
    {
        width::WidthProcessor processor;
        // Widths away from 100 make the output differ from the input, so swapped in and out fields
        // would show.
        fixture::setParameter (processor, "highWidth", 200.0f);
        fixture::setParameter (processor, "lowWidth", 40.0f);
        processor.prepareToPlay (rate, 500);
        processor.analysisFeed.setWanted (wanted);
        auto output = fixture::render (processor, input, 500);

        if (frames != nullptr)
        {
            // The read is bounded by the size handed over, so the vector is first stretched to the
            // feed's capacity and then cut to the count that read returned.
            frames->resize (width::AnalysisFeed::capacity);
            frames->resize ((size_t) processor.analysisFeed.read (frames->data(), (int) frames->size()));
        }

        return output;
    };

    std::vector<width::AnalysisFrame> frames;
    const auto fed = renderWith (true, &frames);
    const auto plain = renderWith (false, nullptr);

    // Compares the bytes, so even a change in the last bit or in the sign of a zero fails.
    for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ (std::memcmp (fed.getReadPointer (ch), plain.getReadPointer (ch), sizeof (float) * (size_t) fed.getNumSamples()), 0);

    // An ASSERT inside a lambda leaves just the lambda: the size check guards the indexing below
    // it, while the test itself carries on.
    const auto expectFramesFollow = [&] (const std::vector<width::AnalysisFrame>& got, const juce::AudioBuffer<float>& output)
    {
        ASSERT_EQ (got.size(), 12000u);
        for (size_t i = 0; i < got.size(); ++i)
        {
            ASSERT_EQ (got[i].inLeft, input.getSample (0, (int) i)) << i;
            ASSERT_EQ (got[i].inRight, input.getSample (1, (int) i)) << i;
            ASSERT_EQ (got[i].outLeft, output.getSample (0, (int) i)) << i;
            ASSERT_EQ (got[i].outRight, output.getSample (1, (int) i)) << i;
        }
    };

    expectFramesFollow (frames, fed);

    // Read between stretches, so the second one's frames run across the ring's end.
    width::WidthProcessor playing;
    playing.prepareToPlay (rate, 500);
    playing.analysisFeed.setWanted (true);

    // The frames of one stretch are read before the next begins, so the size check also shows that
    // none is left over from the first.
    for (int stretch = 0; stretch < 2; ++stretch)
    {
        const auto output = fixture::render (playing, input, 500);
        std::vector<width::AnalysisFrame> got (width::AnalysisFeed::capacity);
        got.resize ((size_t) playing.analysisFeed.read (got.data(), (int) got.size()));
        expectFramesFollow (got, output);
    }

    // Nobody asked: nothing waits.
    width::WidthProcessor idle;
    idle.prepareToPlay (rate, 500);
    fixture::render (idle, input, 500);
    width::AnalysisFrame frame;
    EXPECT_EQ (idle.analysisFeed.read (&frame, 1), 0);
}

TEST (AnalysisFeed, aBandsWidthScalesItsMeasuredSpread)
{
    // Per band, a tone in the mid with a fifth as much unrelated side: 20 % spread going in.
    const auto input = [] (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            // Every band gets its own pair of tones: 60 and 71 Hz, 900 and 1130 Hz, 9000 and 10500
            // Hz. The different frequencies keep mid and side unrelated, and 0.06 / 0.3 is the 20
            // %.
            const auto m = 0.3 * (sine (60.0, i) + sine (900.0, i) + sine (9000.0, i));
            const auto s = 0.06 * (sine (71.0, i, 1.0) + sine (1130.0, i, 2.0) + sine (10500.0, i, 0.5));
            buffer.setSample (0, i, (float) (m + s));
            buffer.setSample (1, i, (float) (m - s));
        }

        return buffer;
    } (2 * (int) rate);

    width::WidthProcessor processor;
    fixture::setParameter (processor, "lowWidth", 0.0f);
    fixture::setParameter (processor, "midWidth", 100.0f);
    fixture::setParameter (processor, "highWidth", 200.0f);
    processor.prepareToPlay (rate, 512);
    processor.analysisFeed.setWanted (true);

    width::BandAnalysis analysis;
    analysis.prepare (rate, 0.3);
    analysis.setCrossovers (150.0f, 4000.0f);
    std::vector<width::AnalysisFrame> frames (width::AnalysisFeed::capacity);

    // 96000 samples divide into 20 stretches of 4800, so copyFrom never reaches past the end.
    // Emptying the feed after each stretch means it has to hold 4800 frames at a time and not the
    // full two seconds.
    for (int start = 0; start < input.getNumSamples(); start += 4800)
    {
        juce::AudioBuffer<float> block (2, 4800);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, 4800);

        fixture::render (processor, block, 480);
        analysis.process (frames.data(), processor.analysisFeed.read (frames.data(), (int) frames.size()));
    }

    // A width scales the side, so the spread coming out is the spread going in times width / 100:
    // 20 * 0 = 0, 20 * 1 = 20 and 20 * 2 = 40.
    struct Expected { Region region; float in, out; };
    for (const auto& e : { Expected { Region::low, 20.0f, 0.0f }, Expected { Region::mid, 20.0f, 20.0f }, Expected { Region::high, 20.0f, 40.0f } })
    {
        EXPECT_NEAR (analysis.input (e.region).reading().spread, e.in, 1.5f) << (int) e.region;
        EXPECT_NEAR (analysis.output (e.region).reading().spread, e.out, 1.5f) << (int) e.region;
    }
}
