#pragma once

#include "width/WidthProcessor.h"

#include <functional>
#include <vector>

// One parser of outside input under fuzzing: the product's own files it starts from, and what must hold
// for any input it is given. Each target is a libFuzzer program of its own (FuzzMain.cpp) and a case of
// the suite's replay of saved findings (ReplayMain.cpp).
namespace fuzz
{
    using Input = juce::MemoryBlock;

    struct Target
    {
        const char* name;
        std::function<std::vector<Input>()> seeds;
        std::function<void (const Input&)> run;
    };

    // A target registers itself with a static object in its file.
    struct Registration
    {
        explicit Registration (Target);
    };

    const std::vector<Target>& targets();

    // A broken promise: printed, then the process aborts, which libFuzzer saves as a finding.
    [[noreturn]] void fail (const juce::String& promise);

    inline void expect (bool holds, const char* promise)
    {
        if (! holds)
            fail (promise);
    }

    // A fresh HOME for the process, JUCE running with this thread as its message thread, and JUCE's
    // logged assertions counted as findings.
    void startSession();
    void endSession();

    // The process's one processor, prepared to play and in the state baselineState() holds
    // (a factory preset, so that a refused input visibly leaves it alone).
    width::WidthProcessor& processor();
    const juce::MemoryBlock& baselineState();
    // Back to the baseline: the host state, the user's files gone.
    void restoreBaseline();

    juce::MemoryBlock stateOf (juce::AudioProcessor&);
    // Every parameter's normalised value, in parameter order.
    std::vector<float> parameterValues (juce::AudioProcessor&);
    // Every value is a number in 0..1, and a block of loud, odd audio comes out finite.
    void expectSaneParametersAndAudio (juce::AudioProcessor&);

    void writeFile (const juce::File&, const Input&);
    // MemoryBlock's own comparison hands memcmp a null pointer when both are empty.
    bool sameBytes (const Input&, const Input&);
    Input contentsOf (const juce::File&);
    Input inputOf (const juce::String& text);
    // Text as our readers see bytes: UTF-8 when it is valid, JUCE's Windows-1252 reading when not.
    juce::String textOf (const Input&);
}
