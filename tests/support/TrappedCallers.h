#pragma once

#include "support/AllocationTrap.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <map>
#include <set>

// Whose code a trapped allocation or lock came from: the frames of a trapped stack inside a loaded plug-in
// file, named through its debug information. A lock or an allocation counts as ours when one of its callers
// is in corvane or width.
namespace trappedCallers
{
    // Offsets into the library of a trapped stack's frames.
    inline std::vector<juce::String> offsetsIn (const juce::File& library, const allocationTrap::Event& event)
    {
        std::vector<juce::String> offsets;

        for (int i = 0; i < event.depth; ++i)
        {
            Dl_info info {};

            // Some objects are named without a path ("linux-vdso.so.1"), which juce::File refuses.
            if (dladdr (event.frames[i], &info) != 0 && info.dli_fname != nullptr
                && juce::File::isAbsolutePath (info.dli_fname) && juce::File (info.dli_fname) == library)
            {
                // A return address points after the call: step back into the calling instruction.
                const auto offset = (std::uintptr_t) event.frames[i] - (std::uintptr_t) info.dli_fbase - 1;
                offsets.push_back ("0x" + juce::String::toHexString ((juce::int64) offset).paddedLeft ('0', 16));
            }
        }

        return offsets;
    }

    // The functions of ours at each offset, named in one call of addr2line.
    inline std::map<juce::String, juce::StringArray> ourFunctionsAt (const juce::File& library, const std::set<juce::String>& offsets)
    {
        std::map<juce::String, juce::StringArray> functions;

        if (offsets.empty())
            return functions;

        juce::StringArray command { "addr2line", "-a", "-f", "-C", "-i", "-e", library.getFullPathName() };
        for (const auto& offset : offsets)
            command.add (offset);

        juce::ChildProcess addr2line;

        if (! addr2line.start (command))
        {
            ADD_FAILURE() << "addr2line did not start";
            return functions;
        }

        juce::String current;

        for (const auto& line : juce::StringArray::fromLines (addr2line.readAllProcessOutput()))
        {
            if (line.startsWith ("0x"))
                current = line.trim();
            else if (line.startsWith ("corvane::") || line.startsWith ("width::"))
                functions[current].addIfNotAlreadyThere (line);
        }

        return functions;
    }

    // "lock from f" / "allocation from f" for each of our functions among the events' callers.
    inline juce::StringArray ours (const juce::File& library, const std::vector<allocationTrap::Event>& events)
    {
        std::set<juce::String> offsets;
        for (const auto& event : events)
            for (const auto& offset : offsetsIn (library, event))
                offsets.insert (offset);

        const auto functions = ourFunctionsAt (library, offsets);
        juce::StringArray result;

        for (const auto& event : events)
            for (const auto& offset : offsetsIn (library, event))
                if (const auto found = functions.find (offset); found != functions.end())
                    for (const auto& caller : found->second)
                        result.addIfNotAlreadyThere ((event.isLock ? "lock from " : "allocation from ") + caller);

        return result;
    }
}
