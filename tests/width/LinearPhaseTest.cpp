// The Linear phase mode: FIR bands that follow the crossovers' magnitudes, a fixed latency that the
// whole frame (dry path, bypass, Delta, host) keeps, and switches without clicks.
#include "support/SignalFixture.h"
#include "width/LinearPhaseCrossover.h"
#include "width/WidthProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using width::LinearPhaseCrossover;
    using Settings = std::vector<std::pair<const char*, float>>;

    constexpr double rate = 48000.0;
    constexpr float linear = 1.0f;

    // Sets the phase parameter before prepareToPlay, so the processor is prepared in Linear and no
    // switch of mode runs into the test.
    struct Imager
    {
        explicit Imager (const Settings& settings, int blockSize = 512)
        {
            fixture::setParameter (processor, "phase", linear);

            for (const auto& [id, value] : settings)
                fixture::setParameter (processor, id, value);

            processor.prepareToPlay (rate, blockSize);
        }

        width::WidthProcessor processor;
    };

    // The largest step of the signal's second difference: a click stands far above a tone's own.
    float roughness (const fixture::Buffer& buffer, int start, int end)
    {
        float worst = 0.0f;

        // Starts at 2 at the earliest because the difference looks back two samples. A sine of
        // amplitude A at 330 Hz and 48 kHz reaches about 0.0019 A, while a jump of 0.01 in a level
        // signal gives 0.01.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = std::max (start, 2); i < end; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i) - 2.0f * buffer.getSample (ch, i - 1) + buffer.getSample (ch, i - 2)));

        return worst;
    }

    fixture::Buffer stereoSine (int length, double frequency)
    {
        return fixture::midSideSine (length, rate, frequency, 0.35f, 0.25f);
    }

    // Compares a with b moved later by delayOfA samples. start has to be at least delayOfA, or the
    // index into b turns negative.
    float largestDifference (const fixture::Buffer& a, const fixture::Buffer& b, int delayOfA, int start)
    {
        float worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i - delayOfA)));

        return worst;
    }
}

// Sums up the taps' response directly and compares it with the magnitudes of fourth-order
// Linkwitz-Riley crossovers, at 161 frequencies for every pair and sample rate.
TEST (LinearPhase, firMagnitudesFollowTheCrossoversWithinHalfADecibelAtEveryRate)
{
    struct Pair
    {
        float crossover1, crossover2;
    };

    const Pair pairs[] = { { 40.0f, 1000.0f }, { 40.0f, 12000.0f }, { 150.0f, 4000.0f }, { 1000.0f, 1000.0f }, { 1000.0f, 12000.0f } };
    const auto pi = juce::MathConstants<double>::pi;
    double worstError = 0.0;

    for (const auto sampleRate : { 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        const auto sizes = LinearPhaseCrossover::sizesFor (sampleRate);
        // Allows 50 ms at most: at 48 kHz that is 2400 samples, and the latency of 2304 expected
        // further down fits.
        EXPECT_LE (sizes.latency, 0.05 * sampleRate) << sampleRate;

        for (const auto pair : pairs)
        {
            // Keeps the corner below half the sample rate, where the tangent has its pole. At
            // 44100 Hz the limit is 21609 Hz, so the highest crossover here, 12000 Hz, passes
            // unchanged.
            const auto crossover2 = (float) std::min ((double) pair.crossover2, 0.49 * sampleRate);
            const auto taps = LinearPhaseCrossover::designTaps (sampleRate, pair.crossover1, crossover2);
            // The odd length gives a centre tap at halfLength, the point about which the cosine
            // sum is taken.
            ASSERT_EQ ((int) taps.low.size(), 2 * sizes.halfLength + 1);

            // The tangent maps digital frequencies onto the analogue scale of the bilinear
            // transform, so t / warp1 is 1 exactly at the crossover.
            const auto warp1 = std::tan (pi * pair.crossover1 / sampleRate), warp2 = std::tan (pi * crossover2 / sampleRate);

            for (int step = 0; step <= 160; ++step)
            {
                // Spaced evenly in pitch from 10 Hz to 0.45 of the sample rate. At 48 kHz step 160
                // is 21600 Hz and step 80 is sqrt (10 * 21600) = 465 Hz.
                const auto frequency = 10.0 * std::pow (0.45 * sampleRate / 10.0, step / 160.0);
                const auto omega = 2.0 * pi * frequency / sampleRate;

                // Zero-phase responses: the taps are symmetric about the centre.
                double low = 0.0, high = 0.0;

                for (int n = 0; n < (int) taps.low.size(); ++n)
                {
                    // With equal taps on either side of the centre the sine parts cancel, so the
                    // cosine sum is the full response, sign included.
                    const auto c = std::cos (omega * (n - sizes.halfLength));
                    low += taps.low[(size_t) n] * c;
                    high += taps.high[(size_t) n] * c;
                }

                const auto t = std::tan (omega / 2.0);
                const auto x1 = std::pow (t / warp1, 4.0), x2 = std::pow (t / warp2, 4.0);
                // At the first crossover x1 is 1 and the low target 0.5, or -6 dB. The three
                // targets add up to 1 at any frequency: with both crossovers at 1000 Hz, low, mid
                // and high are 0.5, 0.25 and 0.25 there.
                const auto lowTarget = 1.0 / (1.0 + x1);
                const auto highTarget = x1 / (1.0 + x1) * x2 / (1.0 + x2);
                const auto midTarget = x1 / (1.0 + x1) / (1.0 + x2);

                // The mid is measured as what low and high leave of the whole, which fits targets
                // that add up to 1.
                const std::pair<double, double> bands[] = { { low, lowTarget }, { 1.0 - low - high, midTarget }, { high, highTarget } };

                for (const auto& [measured, target] : bands)
                {
                    // Far down a slope a tiny absolute error is many decibels. At -30 dB the
                    // target is 0.032, and half a decibel of that is just 0.002.
                    if (20.0 * std::log10 (target) < -30.0)
                        continue;

                    const auto error = std::abs (20.0 * std::log10 (std::abs (measured) / target));
                    worstError = std::max (worstError, error);
                    EXPECT_LE (error, 0.5) << sampleRate << " Hz, crossovers " << pair.crossover1 << "/" << crossover2
                                           << ", at " << frequency << " Hz";
                }
            }
        }
    }

    // Goes into the test report, so the margin left under 0.5 dB can be read without a failure.
    RecordProperty ("worstErrorDb", juce::String (worstError, 4).toStdString());
}

TEST (LinearPhase, neutralWidthsGiveTheInputDelayedByTheReportedLatency)
{
    Imager imager ({});
    const auto latency = LinearPhaseCrossover::latencyFor (rate);
    EXPECT_EQ (imager.processor.getLatencySamples(), latency);
    EXPECT_EQ (latency, 2304); // 48 ms
    // The tail has to cover the delay plus the half of the taps behind the centre, or a host that
    // stops at its end would cut off the ringing.
    EXPECT_GE (imager.processor.getTailLengthSeconds(), (latency + LinearPhaseCrossover::sizesFor (rate).halfLength) / rate);

    const auto input = fixture::programme (2, 24000, rate);
    const auto output = fixture::render (imager.processor, input, { 512, 37, 1024, 5 });

    // Starting at latency makes the index into the input begin at 0. The limit is exactly zero:
    // the delayed input has to come back without even a rounding error.
    EXPECT_EQ (largestDifference (output, input, latency, latency), 0.0f);
}

TEST (LinearPhase, anImpulseComesOutSymmetricAboutItsPeakAtAnyWidths)
{
    Imager imager ({ { "lowWidth", 30.0f }, { "midWidth", 160.0f }, { "highWidth", 200.0f }, { "xover1", 120.0f }, { "xover2", 3000.0f } });
    const auto latency = LinearPhaseCrossover::latencyFor (rate);
    const auto half = LinearPhaseCrossover::sizesFor (rate).halfLength;
    const auto at = 6000;

    // The centre falls at 6000 + 2304 = 8304, which leaves 8079 samples behind it. half must not
    // exceed that, or the indices below leave the buffer.
    fixture::Buffer input (2, 16384);
    input.clear();
    input.setSample (0, at, 1.0f); // left only: mid and side alike

    const auto output = fixture::render (imager.processor, input, 256);
    const auto centre = at + latency;
    float asymmetry = 0.0f, peak = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
    {
        // Takes the sample at the expected centre and not the largest one anywhere, so the check
        // on peak also fails if the impulse comes out at another time.
        peak = std::max (peak, std::abs (output.getSample (ch, centre)));

        for (int k = 1; k <= half; ++k)
            asymmetry = std::max (asymmetry, std::abs (output.getSample (ch, centre + k) - output.getSample (ch, centre - k)));
    }

    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (asymmetry, 1.0e-6f * peak);

    // The widths did act: the right channel carries the side's change.
    EXPECT_GT (std::abs (output.getSample (1, centre)), 1.0e-3f);
}

TEST (LinearPhase, deltaIsSilentAndBypassCrossfadesWithoutCombing)
{
    const auto latency = LinearPhaseCrossover::latencyFor (rate);
    const auto input = fixture::programme (2, 48000, rate);

    {
        Imager imager ({});
        imager.processor.setDeltaEnabled (true);
        // Delta leaves the difference between wet and dry. At neutral widths that is zero if the
        // dry path is delayed by the same latency; an undelayed one would leave a clear remainder.
        const auto output = fixture::render (imager.processor, input, 480);
        EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
    }

    {
        // At neutral widths wet and dry are the same delayed signal, so the bypass fades change nothing.
        Imager imager ({});
        const auto output = fixture::render (imager.processor, input, 480, [&] (int start)
        {
            // Both positions are multiples of 480 (20 and 50 blocks), so start hits them exactly.
            // With a block size that does not divide them the bypass would never switch.
            if (start == 9600 || start == 24000)
                fixture::setParameter (imager.processor, "bypass", start == 9600 ? 1.0f : 0.0f);
        });

        // Fading between two equal signals may round, hence a small limit in place of 0. Paths
        // with different delays would comb during the fade and exceed it.
        EXPECT_LT (largestDifference (output, input, latency, latency), 1.0e-6f);
    }
}

TEST (LinearPhase, switchingModeAndMovingCrossoversWhilePlayingMakeNoClick)
{
    width::WidthProcessor processor;
    for (const auto& [id, value] : Settings { { "lowWidth", 0.0f }, { "midWidth", 180.0f }, { "xover1", 200.0f } })
        fixture::setParameter (processor, id, value);
    processor.prepareToPlay (rate, 256);

    const auto input = stereoSine (4 * 48000, 330.0);
    // The same tone and settings without a change give the yardstick: the roughness that the
    // processing has by itself.
    const auto steady = fixture::render (processor, input, 256);
    // Leaves out the first 0.1 s, where the start from silence is itself rough.
    const auto smooth = roughness (steady, 4800, steady.getNumSamples());

    processor.reset();
    const auto output = fixture::render (processor, input, 256, [&] (int start)
    {
        // start moves in steps of 256, and 48128 = 188 * 256 and 144128 = 563 * 256 lie on that
        // grid. A position off it would never match, and the mode would not switch.
        if (start == 48128 || start == 144128)
            fixture::setParameter (processor, "phase", start == 48128 ? 1.0f : 0.0f);

        // The low crossover sweeps across the tone and back while Linear plays.
        if (start > 60000 && start < 140000)
            fixture::setParameter (processor, "xover1", 200.0f + 400.0f * (float) std::sin (start / 20000.0));
    });

    EXPECT_LT (roughness (output, 4800, output.getNumSamples()), 2.0f * smooth);

    // Bypassed, the dry path takes up the new latency and gives it back without a click either.
    fixture::setParameter (processor, "bypass", 1.0f);
    processor.reset();
    const auto bypassed = fixture::render (processor, input, 256, [&] (int start)
    {
        if (start == 48128 || start == 144128)
            fixture::setParameter (processor, "phase", start == 48128 ? 1.0f : 0.0f);
    });

    // The bypassed output should be the input at a delay, so the input's own roughness is the
    // measure here.
    EXPECT_LT (roughness (bypassed, 4800, bypassed.getNumSamples()), 2.0f * roughness (input, 4800, input.getNumSamples()));
    // Samples 120000 to 139999 lie between the two switches, while Linear is chosen. A dry path
    // gone silent would pass the roughness check, so the level is checked as well.
    EXPECT_GT (fixture::rms (bypassed.getReadPointer (0, 120000), 20000), 0.1) << "the dry signal comes back after the switch";
}

TEST (LinearPhase, statesAndSnapshotsSavedBeforeTheModeLoadAsAligned)
{
    width::WidthProcessor processor;
    auto& ab = processor.getABCompare();
    ab.copyToOther(); // both A/B slots hold a snapshot
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // What an earlier version saved: no "phase" in the parameters or in the A/B snapshots.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // std::function gives the lambda a name to call itself by, so it reaches PARAM elements at any
    // depth, those inside the snapshots included.
    std::function<void (juce::XmlElement&)> dropPhase = [&] (juce::XmlElement& element)
    {
        for (auto* child = element.getFirstChildElement(); child != nullptr;)
        {
            // Fetched before the removal, which deletes child and with it the link to the next
            // element.
            auto* next = child->getNextElement();
            if (child->hasTagName ("PARAM") && child->getStringAttribute ("id") == "phase")
                element.removeChildElement (child, true);
            else
                dropPhase (*child);
            child = next;
        }
    };
    dropPhase (*xml);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);

    auto& phase = *processor.getParameterTree().getParameter ("phase");
    // Linear is set first so that a 0 afterwards proves that loading changed the value: a load
    // that passed over missing parameters would leave it at Linear.
    fixture::setParameter (processor, "phase", linear);
    processor.setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_EQ (phase.getValue(), 0.0f);

    // Linear chosen in A; B's older snapshot brings Aligned back.
    fixture::setParameter (processor, "phase", linear);
    // The snapshot in B has no phase, so selecting it has to set the parameter back and not leave
    // A's choice standing.
    ab.select (1);
    EXPECT_EQ (phase.getValue(), 0.0f);
}
