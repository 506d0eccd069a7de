// The real-time promise where hosts keep it: the built bundle, made off its message thread, automated from
// an audio thread inside the process call while its editor is open.
#include "support/AllocationTrap.h"
#include "support/BundleHost.h"
#include "support/SandboxHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <map>
#include <set>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    const juce::File bundleLibrary { juce::File (VORNEL_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Vornel Imager.so") };

    // Offsets into the bundle's library of a trapped stack's frames.
    std::vector<juce::String> bundleOffsets (const allocationTrap::Event& event)
    {
        std::vector<juce::String> offsets;

        for (int i = 0; i < event.depth; ++i)
        {
            Dl_info info {};

            // Some objects are named without a path ("linux-vdso.so.1"), which juce::File refuses.
            if (dladdr (event.frames[i], &info) != 0 && info.dli_fname != nullptr
                && juce::File::isAbsolutePath (info.dli_fname) && juce::File (info.dli_fname) == bundleLibrary)
            {
                // A return address points after the call: step back into the calling instruction.
                const auto offset = (std::uintptr_t) event.frames[i] - (std::uintptr_t) info.dli_fbase - 1;
                offsets.push_back ("0x" + juce::String::toHexString ((juce::int64) offset).paddedLeft ('0', 16));
            }
        }

        return offsets;
    }

    // The functions of ours at each offset, named through the bundle's debug information in one call:
    // a lock or an allocation counts as ours when one of its callers is in corvane or width.
    std::map<juce::String, juce::StringArray> ourFunctionsAt (const std::set<juce::String>& offsets)
    {
        std::map<juce::String, juce::StringArray> functions;

        if (offsets.empty())
            return functions;

        juce::StringArray command { "addr2line", "-a", "-f", "-C", "-i", "-e", bundleLibrary.getFullPathName() };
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
}

TEST (HostRealTimeSafety, automatingEveryParameterInsideTheProcessCallTakesNoLockAndNoAllocationOfOurs)
{
    testing_support::SandboxHome home;
    ASSERT_TRUE (bundleLibrary.existsAsFile()) << bundleLibrary.getFullPathName();

    // The bundle's own JUCE runs its message thread on a thread of its own (the Linux wrapper's), so this
    // host thread builds the processor off that message thread, as every Linux host does.
    testing_support::BundleHost host;
    auto instance = host.load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    // The editor open in a window, its frames and feeds running while the host automates.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    struct Trapped
    {
        long allocations = 0, locks = 0;
        std::vector<allocationTrap::Event> events;
    } trapped;

    std::atomic<bool> audioDone { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const auto& parameters = instance->getParameters();

        // Three passes: to the top of each range, to the bottom, and in between.
        for (const auto value : { 1.0f, 0.0f, 0.37f })
        {
            for (auto* parameter : parameters)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

                // The host queues the change; the plug-in applies it inside its process call.
                parameter->setValue (value);

                {
                    allocationTrap::Scope armed (true);
                    instance->processBlock (buffer, midi);
                }

                const auto counts = allocationTrap::counts();
                trapped.allocations += counts.allocations;
                trapped.locks += counts.locks;
                const auto events = allocationTrap::events();
                trapped.events.insert (trapped.events.end(), events.begin(), events.end());
            }
        }

        audioDone = true;
    });

    while (! audioDone)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    audio.join();

    std::set<juce::String> offsets;
    for (const auto& event : trapped.events)
        for (const auto& offset : bundleOffsets (event))
            offsets.insert (offset);

    const auto functions = ourFunctionsAt (offsets);
    juce::StringArray ours;

    for (const auto& event : trapped.events)
        for (const auto& offset : bundleOffsets (event))
            if (const auto found = functions.find (offset); found != functions.end())
                for (const auto& caller : found->second)
                    ours.addIfNotAlreadyThere ((event.isLock ? "lock from " : "allocation from ") + caller);

    EXPECT_TRUE (ours.isEmpty()) << ours.joinIntoString ("\n") << "\n(" << trapped.locks << " locks and "
                                 << trapped.allocations << " allocations in all, JUCE's own included)";

    // The change reached the plug-in: its parameters moved, which is what our listeners saw.
    EXPECT_NEAR (instance->getParameters().getFirst()->getValue(), 0.37f, 1.0e-3f);

    editor.reset();
    instance->releaseResources();
}
