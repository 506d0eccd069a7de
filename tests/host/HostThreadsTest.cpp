// What crosses threads when a host plays the built bundle: the host's audio thread processes and automates
// every parameter while the host's message thread attaches and detaches the editor (which hands the
// bundle's message thread over and back), the editor's screen reads the scope and analysis feeds, and the
// host saves and restores the state. The ThreadSanitizer build runs this to find races; everywhere it
// checks that nothing stalls or breaks.
#include "support/BundleHost.h"
#include "support/FakePointer.h"
#include "support/SandboxHome.h"
#include "width/WidthProcessor.h"
#include "width/editor/WidthEditor.h"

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

    // What the host stores now comes back whole in a new instance of the bundle.
    void expectSessionComesBack (testing_support::BundleHost& host, juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock saved;
        instance.getStateInformation (saved);

        auto restored = host.load (sampleRate, blockSize);
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (parameterTexts (*restored).joinIntoString (", "), parameterTexts (instance).joinIntoString (", "));
    }

    // A block of a mix as a host's audio thread hands it over.
    void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
    }

    bool isFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    // Phase stays where it is when a host moves everything: its latency change reaches the host from the
    // Linux wrapper's own message thread while no editor is attached, which JUCE's host asserts on (it
    // copes); the latency test covers it.
    bool movesFreely (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getName (100) != "Phase";
    }
}

TEST (HostThreads, editorComesAndGoesAndStateIsSavedAndRestoredWhileAudioAndAutomationRun)
{
    testing_support::SandboxHome home;

    testing_support::BundleHost host;
    auto instance = host.load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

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

            fillWithNoise (buffer, random);

            // Every parameter moves in turn, applied inside the process call as a host's automation is.
            auto* moving = parameters[block % parameters.size()];
            if (movesFreely (*moving))
                moving->setValue (random.nextFloat());
            instance->processBlock (buffer, midi);

            if (! isFinite (buffer))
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

        // The audio thread never waited on the editor's comings and goings: it goes on while this loop runs
        // (on a loaded machine its next block may come later than any fixed time).
        EXPECT_TRUE (testing_support::dispatchUntil ([&] { return blocks.load() > blocksBefore; })) << "round " << round;
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (allFinite.load());

    // What the host stores now comes back whole in a new instance.
    expectSessionComesBack (host, *instance);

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

            fillWithNoise (buffer, random);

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

        EXPECT_TRUE (testing_support::dispatchUntil ([&] { return blocks.load() > blocksBefore; })) << "round " << round;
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

#if JUCE_LINUX
// A gesture begun in the editor by the pointer, the editor closed during it: the thread that held the gesture
// is the host's UI thread, which stops being the bundle's message thread (the wrapper's own thread takes it
// back). The host then moves every parameter, monitoring included, from that thread and from the audio
// thread while the bundle's message thread takes the values into its tree; the last values come back.
TEST (HostThreads, hostMovesEveryParameterAfterTheEditorClosedDuringAGesture)
{
    testing_support::SandboxHome home;
    testing_support::FakePointer pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "no X display with the test extension";

    // Where the Output knob's dial lies in the editor, from the same editor built here.
    juce::Point<int> dialCentre;
    {
        width::WidthProcessor local;
        std::unique_ptr<juce::AudioProcessorEditor> editor (local.createEditorIfNeeded());
        auto& knob = dynamic_cast<width::WidthEditor&> (*editor).getOutputKnob();
        dialCentre = editor->getLocalPoint (&knob, knob.getDialArea().getCentre().roundToInt());
        local.editorBeingDeleted (editor.get());
    }

    testing_support::BundleHost host;
    auto instance = host.load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    juce::AudioProcessorParameter* output = nullptr;

    for (auto* parameter : parameters)
        if (parameter->getName (100) == "Output")
            output = parameter;

    ASSERT_NE (output, nullptr);

    // The host hears of the editor's gesture, as a DAW does.
    struct GestureWatch : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { began = began || starting; }
        std::atomic<bool> began { false };
    } gestureWatch;
    output->addListener (&gestureWatch);

    // Asked once, here: a host's threads do not ask the plug-in for names while it plays.
    std::vector<juce::AudioProcessorParameter*> moving;

    for (auto* parameter : parameters)
        if (movesFreely (*parameter))
            moving.push_back (parameter);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };
    std::atomic<bool> audioMoves { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (17);
        BlockClock clock;

        for (int block = 0; ! stop; ++block)
        {
            clock.waitForNextBlock();

            fillWithNoise (buffer, random);

            if (audioMoves)
                moving[(size_t) block % moving.size()]->setValue (random.nextFloat());

            instance->processBlock (buffer, midi);

            if (! isFinite (buffer))
                allFinite = false;

            ++blocks;
        }
    });

    auto* messageManager = juce::MessageManager::getInstance();

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        messageManager->runDispatchLoopUntil (300);

        // Pressed on the dial and dragged up past the knob's threshold, in steps as a hand moves.
        const auto start = editor->getScreenPosition() + dialCentre;
        pointer.moveTo (start);
        messageManager->runDispatchLoopUntil (100);
        pointer.press();
        messageManager->runDispatchLoopUntil (50);

        for (int step = 1; step <= 6; ++step)
        {
            pointer.moveTo (start - juce::Point<int> (0, 6 * step));
            messageManager->runDispatchLoopUntil (30);
        }

        // The X server delivers the moves when it gets to them.
        ASSERT_TRUE (testing_support::dispatchUntil ([&] { return gestureWatch.began.load(); }))
            << "the drag on the Output dial began no gesture";
    }

    // The editor is gone with the button still down.
    messageManager->runDispatchLoopUntil (100);
    pointer.release();
    output->removeListener (&gestureWatch);

    audioMoves = true;
    juce::Random random (19);

    const auto blocksBefore = blocks.load();

    for (int round = 0; round < 40; ++round)
    {
        for (auto* parameter : moving)
            parameter->setValue (random.nextFloat());

        messageManager->runDispatchLoopUntil (25);
    }

    // The audio thread never waited on the host's UI thread.
    EXPECT_TRUE (testing_support::dispatchUntil ([&] { return blocks.load() > blocksBefore; }));

    stop = true;
    audio.join();
    EXPECT_TRUE (allFinite.load());

    // JUCE's host hands what its audio thread set to the controller on its own timer: let that pass first.
    messageManager->runDispatchLoopUntil (100);

    // The host's last word, monitoring included, is what the session keeps.
    for (auto* parameter : moving)
        parameter->setValue (random.nextFloat());

    messageManager->runDispatchLoopUntil (200);

    expectSessionComesBack (host, *instance);

    instance->releaseResources();
}
#endif
