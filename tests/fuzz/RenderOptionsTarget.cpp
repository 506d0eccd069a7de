// The renderer's command line, one argument per line, and the presets and settings it names.
#include "FuzzTarget.h"

#include "ParameterSettings.h"
#include "RenderOptions.h"

namespace fuzz
{
    namespace
    {
        // Each literal is one whole command line, split later at its line breaks:
        // "--set\nmidWidth=150" gives the two arguments --set and midWidth=150.
        std::vector<Input> seeds()
        {
            std::vector<Input> all;

            for (auto* line : { "mix.wav", "mix.wav\n-o\nrendered.wav", "--preset\nWide Master\n--set\nmidWidth=150\nmix.wav",
                                "--analyze\n--json\na.wav\nb.wav\n-o\nrenders", "--block\n64\n--format\nflac\n--bits\n24\nin.wav",
                                "--tail\n--force\n-q\n--jobs\n4\na.wav\nb.wav\n--output\nout", "--preset\nDefault\n-\n--\n-x.wav",
                                "--help", "--version", "--set\nbalance=L20\n--set\noutput=-3 dB\nin.aiff" })
                all.push_back (inputOf (line));

            return all;
        }

        void run (const Input& input)
        {
            juce::StringArray arguments;
            // Splitting only at line breaks lets an argument hold spaces, as the preset name "Wide
            // Master" does.
            arguments.addLines (textOf (input));

            const auto working = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("work");
            const auto parsed = render::parseOptions (arguments, working);

            // The range checks below apply only to accepted render lines; this return comes before
            // the processor is touched, so it needs no restoring.
            if (! parsed.ok() || parsed.options.action != render::Action::render)
                return;

            const auto& options = parsed.options;
            expect (options.blockSize >= render::minBlockSize && options.blockSize <= render::maxBlockSize, "the block size is in range");
            expect (options.jobs >= 1 && options.jobs <= render::maxJobs, "the job count is in range");

            auto& p = processor();

            // Settings go on top of the preset in the order given, up to the first one refused; a
            // refused preset skips them all. The checks below run on whatever state that leaves.
            if (render::applyPreset (p, options.preset).ok())
                for (const auto& setting : options.settings)
                    if (! render::applySetting (p, setting).ok())
                        break;

            expectSaneParametersAndAudio (p);
            // Comes after the checks, which need the state this input left behind.
            restoreBaseline();
        }

        const Registration registration ({ "render-options", seeds, run });
    }
}
