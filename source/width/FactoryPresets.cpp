/*
 * Supplies the width effect's built-in starting points as plain data: each entry pairs a name and
 * category with a short list of parameter settings and a help text that may be empty. The settings
 * refer to parameters by their ids, so the table has no processing logic of its own. Nothing is
 * cached or shared; a call builds the whole list and hands it over. The help texts repeat figures
 * from the settings in words, so the two have to be changed together.
 */
#include "FactoryPresets.h"

#include "WidthParameters.h"

namespace width
{
    // Builds a new vector on each call, which the caller owns, so changing the result never
    // affects a later call. The ids are pulled in by the using directive inside the body, which
    // keeps them out of the rest of the namespace.
    std::vector<corvane::FactoryPreset> factoryPresets()
    {
        using namespace ids;

        // Fields are matched by position: name, category, settings, help text. Widths are
        // percentages where 100 leaves a band's sides as they are, so 108 reads as +8% and 0 makes
        // the band mono; crossovers are in Hz and output in dB. Where an entry sets both
        // crossovers, xover1 is the lower. An entry lists only the parameters it cares about. The
        // quoted bass fades fit r^4 / (1 + r^4) with r = frequency / xover1: 45 Hz against 90 Hz
        // gives 1/17, about -25 dB, so moving xover1 makes those figures stale. The phase mode is
        // an enumerator, cast to share the float slot.
        return {
            { "Safe Master Widen", "Mastering",
              { { lowWidth, 100.0f }, { midWidth, 108.0f }, { highWidth, 120.0f }, { xover1, 120.0f }, { xover2, 5000.0f } },
              "Opens up the highs by 20% and mids by 8%, leaves everything under 120 Hz untouched. Safe on a finished mix; "
              "check Mono Check afterwards. The crossovers rotate the phase a little, so sharp drum hits can peak 1 to 3 dB "
              "higher with the same loudness: keep your limiter after it." },

            { "Master Widen", "Mastering",
              { { lowWidth, 0.0f }, { midWidth, 110.0f }, { highWidth, 130.0f }, { xover1, 100.0f } },
              "Bass stays in the centre, mids +10% and highs +30% wider. The crossovers rotate the phase a little, so sharp "
              "drum hits can peak 1 to 3 dB higher with the same loudness: keep your limiter after it." },

            { "Mono Bass", "Bass",
              { { lowWidth, 0.0f }, { xover1, 120.0f } },
              {} },

            { "Wide Guitars", "Guitar",
              { { lowWidth, 70.0f }, { midWidth, 130.0f }, { highWidth, 140.0f }, { xover1, 200.0f }, { xover2, 5000.0f } },
              "Spreads a pair of guitars: tighter lows, wider mids and highs, crossover at 200 Hz and 5 kHz. Use Mono Check "
              "to make sure the riff still holds up." },

            { "Wide Pads", "Mix",
              { { lowWidth, 80.0f }, { midWidth, 150.0f }, { highWidth, 170.0f } },
              {} },

            { "Focus Centre", "Mix",
              { { midWidth, 60.0f }, { highWidth, 80.0f } },
              {} },

            { "Airy Top", "Mix",
              { { highWidth, 160.0f }, { xover2, 6000.0f } },
              {} },

            { "Club-Safe Low End", "Mastering",
              { { lowWidth, 0.0f }, { xover1, 90.0f } },
              "Takes the stereo width out of the bass and leaves the rest untouched: the sides fade out below 90 Hz "
              "(-6 dB at 90 Hz, -16 dB at 60 Hz, -25 dB at 45 Hz). Bass hits the middle of a club system and a vinyl cut "
              "stays happy." },

            { "Drum Bus Spread", "Drums",
              { { lowWidth, 0.0f }, { midWidth, 105.0f }, { highWidth, 135.0f }, { xover1, 100.0f }, { xover2, 6000.0f } },
              "Keeps kick and low toms in the centre (the sides fade out below 100 Hz: -6 dB at 100 Hz, -25 dB at 50 Hz) "
              "and opens up cymbals and room above 6 kHz." },

            { "Vocal Bus Air", "Vocals",
              { { lowWidth, 0.0f }, { midWidth, 90.0f }, { highWidth, 125.0f }, { xover1, 200.0f }, { xover2, 6000.0f } },
              "For a stacked or doubled vocal: the body stays focused in the middle, the breath and air above 6 kHz open "
              "to the sides." },

            { "Super Wide", "Creative",
              { { lowWidth, 0.0f }, { midWidth, 150.0f }, { highWidth, 200.0f }, { xover1, 120.0f }, { xover2, 3000.0f }, { output, -0.5f } },
              "Very wide mids and highs with a mono bass. Output is lowered 0.5 dB because wider material is a little "
              "louder. Check Mono Check: very wide sounds can thin out in mono." },

            { "Vintage Narrow", "Creative",
              { { lowWidth, 0.0f }, { midWidth, 45.0f }, { highWidth, 55.0f }, { xover1, 150.0f }, { xover2, 4000.0f } },
              "Pulls a wide modern mix towards the middle, like an old record or a small radio." },

            { "Linear Master Widen", "Mastering",
              { { lowWidth, 0.0f }, { midWidth, 110.0f }, { highWidth, 125.0f }, { xover1, 110.0f }, { xover2, 5000.0f },
                { phase, (float) PhaseMode::linear } },
              "Mono bass, mids +10% and highs +25% wider, through linear-phase crossovers: drum hits keep their shape "
              "and their peaks. Adds 46 to 48 ms of latency, which the host compensates; a very sharp hit can carry "
              "a faint pre-echo below 110 Hz." },

            { "Mono Source Widen", "Mix",
              { { lowWidth, 0.0f }, { midWidth, 110.0f }, { highWidth, 120.0f }, { xover1, 200.0f }, { xover2, 4000.0f },
                { stereoize, 60.0f } },
              "For a mono synth, guitar or keys: Stereoize makes a side for it above 200 Hz, which the mid and high "
              "widths open a little further, while the low end stays mono. The mono sum is the source's own." },
        };
    }
}
