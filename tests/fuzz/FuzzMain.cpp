// A libFuzzer program for the target named by VORNEL_FUZZ_TARGET. VORNEL_FUZZ_SEEDS=folder writes the target's
// seeds there and exits (scripts/fuzz builds each corpus that way).
#include "FuzzTarget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
    const fuzz::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto& all = fuzz::targets();
    const auto found = std::find_if (all.begin(), all.end(), [] (const fuzz::Target& t) { return juce::String (t.name) == VORNEL_FUZZ_TARGET; });
    fuzz::expect (found != all.end(), "the program's target is registered");
    target = &*found;

    fuzz::startSession();
    std::atexit (fuzz::endSession);

    if (const auto* folder = std::getenv ("VORNEL_FUZZ_SEEDS"))
    {
        int n = 0;

        for (const auto& seed : target->seeds())
            fuzz::writeFile (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (folder)).getChildFile ("seed-" + juce::String (++n)), seed);

        std::exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    target->run (fuzz::Input (data, size));
    return 0;
}
