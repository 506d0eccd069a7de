// The suite's replay: every seed of a target and every saved input in its regressions folder, run
// through the target's checks in an ordinary build.
//   vornel_fuzz_replay <target> <regressions folder>
#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <target> <regressions folder>\n", argv[0]);
        return 2;
    }

    const juce::String name (argv[1]);
    const auto& all = fuzz::targets();
    const auto target = std::find_if (all.begin(), all.end(), [&name] (const fuzz::Target& t) { return name == t.name; });

    if (target == all.end())
    {
        std::fprintf (stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }

    fuzz::startSession();
    int seeds = 0, saved = 0;

    for (const auto& seed : target->seeds())
    {
        target->run (seed);
        ++seeds;
    }

    auto files = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])).getChildFile (name)
                     .findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    files.sort();

    for (const auto& file : files)
    {
        if (file.getFileName().startsWithChar ('.'))
            continue;

        std::printf ("%s\n", file.getFileName().toRawUTF8());
        std::fflush (stdout);
        target->run (fuzz::contentsOf (file));
        ++saved;
    }

    fuzz::endSession();
    std::printf ("%s: %d seeds and %d saved inputs hold\n", argv[1], seeds, saved);
    return 0;
}
