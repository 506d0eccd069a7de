// What crosses threads when a host plays the built bundle: the host's audio thread processes and automates
// every parameter while the host's message thread attaches and detaches the editor (which hands the
// bundle's message thread over and back), the editor's screen reads the scope and analysis feeds, and the
// host saves and restores the state. The ThreadSanitizer build runs this to find races; everywhere it
// checks that nothing stalls or breaks.
#include "support/SandboxHome.h"
#include "width/WidthProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    // Blocks come at most as fast as they play, as a host's audio thread delivers them: a thread that
    // processes back to back would only starve the message thread, which no host does.
    class BlockClock
    {
    public:
        void waitForNextBlock()
        {
            next += std::chrono::microseconds ((juce::int64) (1.0e6 * blockSize / sampleRate));
            std::this_thread::sleep_until (next);
        }

    private:
        std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
    };

    // The plug-in's own texts: a host keeps the raw value it sent, the plug-in a switch's on or off.
    juce::StringArray parameterTexts (juce::AudioProcessor& processor)
    {
        juce::StringArray texts;

        for (auto* parameter : processor.getParameters())
            texts.add (parameter->getName (100) + " " + parameter->getText (parameter->getValue(), 100));

        return texts;
    }
}

TEST (HostThreads, editorComesAndGoesAndStateIsSavedAndRestoredWhileAudioAndAutomationRun)
{
    testing_support::SandboxHome home;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, VORNEL_VST3_BUNDLE);
    ASSERT_EQ (descriptions.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock defaults;
    instance->getStateInformation (defaults);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (11);
        const auto& parameters = instance->getParameters();
        BlockClock clock;

        for (int block = 0; ! stop; ++block)
        {
            clock.waitForNextBlock();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

            // Every parameter moves in turn, applied inside the process call as a host's automation is. Phase
            // stays: its latency change reaches the host from the Linux wrapper's own message thread while no
            // editor is attached, which JUCE's host asserts on (it copes); the latency test covers it.
            auto* moving = parameters[block % parameters.size()];
            if (moving->getName (100) != "Phase")
                moving->setValue (random.nextFloat());
            instance->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        allFinite = false;

            ++blocks;
        }
    });

    auto* messageManager = juce::MessageManager::getInstance();

    // Three comings and goings: each hands the bundle's message thread over to this thread and back.
    for (int round = 0; round < 3; ++round)
    {
        const auto blocksBefore = blocks.load();

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);

            // Long enough for the screen's frames to drain the feeds several times.
            messageManager->runDispatchLoopUntil (250);

            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            EXPECT_GT (saved.getSize(), 0u);
            instance->setStateInformation (round % 2 == 0 ? defaults.getData() : saved.getData(),
                                           (int) (round % 2 == 0 ? defaults.getSize() : saved.getSize()));

            messageManager->runDispatchLoopUntil (100);
        }

        messageManager->runDispatchLoopUntil (50);

        // The audio thread never waited on the editor's comings and goings.
        EXPECT_GT (blocks.load(), blocksBefore) << "round " << round;
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (allFinite.load());

    // What the host stores now comes back whole in a new instance.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto expected = parameterTexts (*instance);

    auto restored = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    ASSERT_NE (restored, nullptr) << error;
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (parameterTexts (*restored), expected);

    instance->releaseResources();
}

// The same crossing inside one process, where the message thread's own calls can be made: presets, A/B,
// undo and state, while the audio thread processes and automates and an editor's controls follow (off
// screen: its painting, which the test above covers, would only slow the sanitizer down).
TEST (HostThreads, presetsABAndUndoOnTheMessageThreadWhileAudioRuns)
{
    testing_support::SandboxHome home;
    width::WidthProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (13);
        const auto& parameters = processor.getParameters();
        BlockClock clock;

        for (int block = 0; ! stop; ++block)
        {
            clock.waitForNextBlock();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);

            // Host automation arrives on the audio thread, as it does inside a process call.
            if (block % 4 == 0)
                parameters[block % parameters.size()]->setValueNotifyingHost (random.nextFloat());

            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    auto& presets = processor.getPresetManager();
    auto& ab = processor.getABCompare();
    auto& undo = processor.getUndoManager();
    auto* messageManager = juce::MessageManager::getInstance();

    for (int round = 0; round < 24; ++round)
    {
        const auto blocksBefore = blocks.load();

        presets.loadPreset (round % (int) presets.getEntries().size());
        ab.select (round % 2);
        if (round % 3 == 0)
            ab.copyToOther();
        if (round % 4 == 3)
            undo.undo();

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        messageManager->runDispatchLoopUntil (40);

        EXPECT_GT (blocks.load(), blocksBefore) << "round " << round;
    }

    stop = true;
    audio.join();

    // Whatever the last call left, the processor's parameters and its stored state agree.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    width::WidthProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (parameterTexts (restored), parameterTexts (processor));

    processor.editorBeingDeleted (editor.get());
}
