#include "corvane/processor/Ramps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // Runs of values, taken in pieces or skipped, must be what one getNextValue after another gives, bit
    // for bit. Pieces cross a retarget and the ramp's end.
    template <typename Ours, typename Theirs>
    void expectSameValues (float start, float firstTarget, float secondTarget)
    {
        Ours ours;
        Theirs theirs;

        ours.reset (48000.0, 0.001);
        theirs.reset (48000.0, 0.001);
        ours.setCurrentAndTargetValue (start);
        theirs.setCurrentAndTargetValue (start);
        ours.setTargetValue (firstTarget);
        theirs.setTargetValue (firstTarget);

        int taken = 0;

        for (const auto length : { 1, 5, 16, 3, 40, 7, 64, 2 })
        {
            if (taken > 30 && ours.getTargetValue() == firstTarget)
            {
                ours.setTargetValue (secondTarget);
                theirs.setTargetValue (secondTarget);
            }

            std::vector<float> got ((size_t) length), expected ((size_t) length);

            if (length % 2 == 0)
                ours.nextValues (got.data(), length);
            else if (length > 1)
            {
                got[0] = ours.getNextValue();
                ours.skip (length - 2);
                got[(size_t) length - 1] = ours.getNextValue();
            }
            else
                got[0] = ours.getNextValue();

            for (auto& value : expected)
                value = theirs.getNextValue();

            if (length % 2 == 1 && length > 1)
                EXPECT_EQ (std::memcmp (&got[(size_t) length - 1], &expected[(size_t) length - 1], sizeof (float)), 0) << "after a skip, at " << taken;
            else
                EXPECT_EQ (std::memcmp (got.data(), expected.data(), sizeof (float) * (size_t) length), 0) << "from " << taken;

            EXPECT_EQ (std::memcmp (&got[0], &expected[0], sizeof (float)), 0) << "at " << taken;
            EXPECT_EQ (ours.isSmoothing(), theirs.isSmoothing()) << "after " << taken + length;
            EXPECT_EQ (ours.getCurrentValue(), theirs.getCurrentValue()) << "after " << taken + length;
            taken += length;
        }

        EXPECT_FALSE (ours.isSmoothing()) << "the pieces outlast both ramps";
    }
}

TEST (Ramps, runsOfValuesAreSingleStepsBitForBit)
{
    // The linear step is plain arithmetic, so it is JUCE's own on every platform; the multiplicative one
    // takes its log and exp from floatMaths, so its single steps are its own.
    expectSameValues<corvane::LinearRamp<float>, juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>> (0.3f, 1.7f, -0.2f);
    expectSameValues<corvane::MultiplicativeRamp<float>, corvane::MultiplicativeRamp<float>> (80.0f, 600.0f, 9000.0f);
}
