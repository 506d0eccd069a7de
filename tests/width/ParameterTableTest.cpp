/*
 * Pins what the width processor shows a host: its parameters, its answers to host queries, the bus
 * layouts it takes and the precision of its continuous values. The tests share no processor; each
 * builds a fresh one, so defaults can be read as current values. Parameters are found by position,
 * so the row order of the expected table is part of the contract: the bypass check and the
 * typed-text check at the end both rely on fixed indices.
 */
#include "width/WidthProcessor.h"

#include "corvane/processor/Params.h"
#include "corvane/state/Monitoring.h"
#include "support/SandboxHome.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        // Plain units, not normalised: percent, Hz or dB, and for switches and choices the index,
        // so Listen runs from 0 to 2 over three choices.
        float min, max, defaultValue;
        const char* defaultText;
        bool monitoring = false; // kept with the session, out of presets, A/B and undo
    };

    // Row i is compared with parameter i. Inserting or moving a row shifts bypassIndex and the
    // index 3 used for the low crossover in the last test. Rows that leave out the final flag get
    // monitoring = false.
    const ExpectedParameter expectedTable[] = {
        { "lowWidth", "Low Width", 0.0f, 200.0f, 100.0f, "100%" },
        { "midWidth", "Mid Width", 0.0f, 200.0f, 100.0f, "100%" },
        { "highWidth", "High Width", 0.0f, 200.0f, 100.0f, "100%" },
        { "xover1", "Low Crossover", 40.0f, 1000.0f, 150.0f, "150 Hz" },
        { "xover2", "High Crossover", 1000.0f, 12000.0f, 4000.0f, "4.00 kHz" },
        { "balance", "Balance", -100.0f, 100.0f, 0.0f, "C" },
        { "output", "Output", -24.0f, 24.0f, 0.0f, "0.0 dB" },
        { "mono", "Mono Check", 0.0f, 1.0f, 0.0f, "Off" },
        { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, "Off" },
        { "phase", "Phase", 0.0f, 1.0f, 0.0f, "Aligned" },
        { "stereoize", "Stereoize", 0.0f, 100.0f, 0.0f, "0%" },
        { "lowSolo", "Low Solo", 0.0f, 1.0f, 0.0f, "Off", true },
        { "midSolo", "Mid Solo", 0.0f, 1.0f, 0.0f, "Off", true },
        { "highSolo", "High Solo", 0.0f, 1.0f, 0.0f, "Off", true },
        { "listen", "Listen", 0.0f, 2.0f, 0.0f, "Stereo", true },
    };

    constexpr int bypassIndex = 8;
}

TEST (ParameterTable, idsNamesRangesDefaultsAndOrderMatchTheTable)
{
    width::WidthProcessor processor;
    const auto& parameters = processor.getParameters();
    // Fatal on purpose: with more parameters than rows, the loop below would read past the end of
    // the table.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedTable));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedTable[i];
        // The processor's list holds base-class pointers; the id, range and plain-value
        // conversions need the ranged type.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr) << expected.id;

        EXPECT_EQ (p->getParameterID(), juce::String (expected.id));
        // 100 is the longest name the caller accepts, well above the names here, so nothing is cut
        // short.
        EXPECT_EQ (p->getName (100), juce::String (expected.name));
        EXPECT_EQ (p->getVersionHint(), 1) << expected.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, expected.min) << expected.id;
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, expected.max) << expected.id;
        // Floats must declare no step, although convertFrom0to1 still lands on a grid, which the
        // last test walks. Bools and choices do step, so for them only the type is checked.
        if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr)
            EXPECT_FLOAT_EQ (p->getNormalisableRange().interval, 0.0f) << expected.id;
        else
            EXPECT_TRUE (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr
                         || dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr) << expected.id;
        // The default is reported normalised, from 0 to 1, so it is mapped back to plain units
        // first; the tolerance absorbs the rounding of that trip.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue, 1.0e-3f) << expected.id;
        // Reads the current value, which equals the default only because nothing has set this
        // processor's parameters yet.
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (expected.defaultText)) << expected.id;
        EXPECT_TRUE (p->isAutomatable()) << expected.id;
        EXPECT_FALSE (p->isMetaParameter()) << expected.id;
        EXPECT_EQ (p->getLabel(), juce::String()) << expected.id;
        EXPECT_EQ (corvane::isMonitoring (*p), expected.monitoring) << expected.id;
    }

    // Compares pointers: the host must get the very object in the list, not another parameter that
    // behaves alike.
    EXPECT_EQ (processor.getBypassParameter(), parameters[bypassIndex]);
}

TEST (ParameterTable, processorAnswersTheHostQueries)
{
    width::WidthProcessor processor;

    EXPECT_EQ (processor.getName(), juce::String ("Vornel Stereo Imager"));
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.1);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String ("Default"));
    // Asked before any prepareToPlay, so the figure holds without a sample rate.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
}

TEST (ParameterTable, busLayoutsAcceptOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;

    struct LayoutCase
    {
        Set in, out;
        bool accepted;
        const char* what;
    };

    const LayoutCase cases[] = {
        { Set::mono(), Set::mono(), true, "mono to mono" },
        { Set::stereo(), Set::stereo(), true, "stereo to stereo" },
        { Set::mono(), Set::stereo(), false, "mono to stereo" },
        { Set::stereo(), Set::mono(), false, "stereo to mono" },
        { Set::create5point1(), Set::create5point1(), false, "5.1" },
        { Set::stereo(), Set::disabled(), false, "no output" },
        { Set::disabled(), Set::stereo(), false, "no input" },
    };

    // One processor serves all cases, since the check only asks about a layout and never applies
    // it.
    width::WidthProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    juce::AudioProcessor::BusesLayout noBuses;
    // Unlike the disabled output above, which is a bus with no channels, this layout has no output
    // bus in its list at all, so the bus counts differ.
    noBuses.inputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noBuses)) << "empty outputs";
}

// Every value a continuous parameter of the imager can hold (its grid) normalises and comes back as
// itself, so a stored value loads as itself; what is typed is stored as the float that reads so.
TEST (ParameterTable, everyValueOnTheGridOfAContinuousParameterComesBackAsItself)
{
    // Declared before the processor so that it is destroyed after it and covers its whole
    // lifetime.
    testing_support::SandboxHome home;
    width::WidthProcessor processor;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::AudioParameterFloat*> (p);

        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        // Crossovers are told apart by their id prefix; a new logarithmic parameter with another
        // prefix would be walked on the linear grid.
        const auto logarithmic = ranged->paramID.startsWith ("xover");
        int failures = 0, values = 0;

        // Walked decade by decade in integer steps: six significant digits, or 10^-5 of the range's decade.
        for (auto decade = logarithmic ? 1 : 0; decade <= (logarithmic ? 4 : 0); ++decade)
        {
            // Steps of 10^-digits: every grid value is n / 10^digits, worked out as the product does.
            const auto linearDecade = (int) std::floor (std::log10 ((double) range.end - range.start) + 1.0e-9);
            // Decimals shrink as the decade grows: with six digits, 47.31 Hz is in decade 1 and
            // gets 6 - 1 - 1 = 4, while 4000 Hz in decade 3 gets 2. On the linear side a span of
            // 200 has log10 of about 2.3, hence decade 2; the 1.0e-9 keeps a span of exactly 100
            // there should log10 round down.
            const auto digits = logarithmic ? corvane::params::logGridDigits - 1 - decade : corvane::params::linearGridDigits - linearDecade;
            // Multiplied up by tens because such small powers are exact in a double, which pow
            // need not guarantee.
            auto scale = 1.0;

            for (auto i = 0; i < digits; ++i)
                scale *= 10.0;

            auto ten = 1.0;

            for (auto i = 0; i < decade; ++i)
                ten *= 10.0;

            // Clips the decade to the range. For 40 to 1000 Hz, decade 1 covers 40 to 100, decade
            // 3 only 1000 itself, and decade 4 starts at 10000 but ends at 1000, so its loop never
            // runs.
            const auto from = logarithmic ? std::max ((double) range.start, ten) : (double) range.start;
            const auto to = logarithmic ? std::min ((double) range.end, ten * 10.0) : (double) range.end;

            // Counting in integers avoids the drift of adding a fractional step over and over;
            // both ends are included.
            for (auto n = std::llround (from * scale), last = std::llround (to * scale); n <= last; ++n)
            {
                const auto value = (float) ((double) n / scale);
                ++values;

                // Exact comparison is the point, as a tolerance would hide a value that shifts on
                // reload. Every mismatch is counted, but only the first three per parameter are
                // printed.
                if (ranged->convertFrom0to1 (ranged->convertTo0to1 (value)) != value && ++failures <= 3)
                    ADD_FAILURE() << ranged->paramID << ": " << juce::String (value, 7) << " comes back as "
                                  << juce::String (ranged->convertFrom0to1 (ranged->convertTo0to1 (value)), 7);
            }
        }

        // Guards against a walk that passes because it hardly ran. Stereoize, 0 to 100 in
        // thousandths, gives 100001 values, just over the limit.
        EXPECT_GT (values, 100000) << ranged->paramID;
        EXPECT_EQ (failures, 0) << ranged->paramID;
        // An arbitrary position need not match a grid value, so it is converted once to land on
        // one; a second trip must then change nothing.
        EXPECT_EQ (ranged->convertFrom0to1 (ranged->convertTo0to1 (ranged->convertFrom0to1 (0.37f))), ranged->convertFrom0to1 (0.37f));
    }

    // Typed text lands on the grid as the number typed.
    auto* low = processor.getParameters()[3];
    // Text parses to a normalised value, so it is converted back before the exact comparison. The
    // reference cast throws if index 3 is no longer a float parameter.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (*low).convertFrom0to1 (low->getValueForText ("150 Hz")), 150.0f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (*low).convertFrom0to1 (low->getValueForText ("47.31 Hz")), 47.31f);
}
