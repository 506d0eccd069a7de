// Loads the built bundle through JUCE's own VST3 hosting and checks what a DAW sees.
#include "support/SandboxHome.h"
#include "width/WidthProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// The SDK's interfaces have no virtual destructors by design (reference counted).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop

namespace
{
    constexpr double sampleRate = 48000.0;
    // The linear-phase latency of 2304 samples is exactly nine of these blocks, so the delayed
    // click lands on the first sample of the tenth.
    constexpr int blockSize = 256;

    // The built bundle, or an installed copy of it (the packaging tests point here at an unpacked package).
    juce::String bundlePath()
    {
        // The fallback value is empty, so a variable that is unset and one that is set to nothing
        // both lead to the built bundle.
        const auto installed = juce::SystemStats::getEnvironmentVariable ("VORNEL_TEST_INSTALLED_VST3", {});
        return installed.isNotEmpty() ? installed : juce::String (VORNEL_VST3_BUNDLE);
    }

    class Vst3Host : public testing::Test
    {
    protected:
        void SetUp() override
        {
            format.findAllTypesForFile (descriptions, bundlePath());
            // Tests index descriptions[0] without checking. A fatal failure in SetUp keeps the
            // test body from running, so that index is valid wherever it is used.
            ASSERT_EQ (descriptions.size(), 1) << "bundle: " << bundlePath();
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance()
        {
            juce::String error;
            auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
            // ASSERT_* needs a function returning void, so a failure is only recorded here with
            // the host's error text. Callers assert on the returned pointer before they use it.
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
        {
            // Searches by display name, not by parameter ID, and gives null when nothing matches.
            // The instance owns the parameter, so the pointer must not outlive it.
            for (auto* p : instance.getParameters())
                if (p->getName (100) == name)
                    return p;
            return nullptr;
        }

        // The processor's own state inside what the VST3 host stores: the component's bytes start with it.
        static std::unique_ptr<juce::XmlElement> processorState (const juce::MemoryBlock& hostBlob)
        {
            // Two wrappings are undone: the host's binary XML holds an IComponent element, whose
            // text is the component's bytes in base64, and those bytes hold the processor's binary
            // XML. A block without the expected layers gives null.
            auto outer = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());

            if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr)
                return {};

            juce::MemoryBlock component;
            // MemoryBlock has its own base64 form with the size in front, so this text has to be
            // read by the counterpart of toBase64Encoding(), not by a general decoder.
            component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText());
            // The binary XML header carries the length of its text, so bytes that follow the
            // processor's state do not disturb the parsing.
            return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
        }

        // The host's stored bytes with the processor's own state replaced.
        static juce::MemoryBlock withProcessorState (const juce::MemoryBlock& hostBlob, const juce::XmlElement& state)
        {
            auto outer = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());
            juce::MemoryBlock component, result;
            juce::AudioProcessor::copyXmlToBinary (state, component);
            auto* element = outer->getChildByName ("IComponent");
            element->deleteAllTextElements();
            element->addTextElement (component.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*outer, result);
            return result;
        }

        // Each test gets its own documents and settings: the bundle reads the user's Default at creation.
        testing_support::SandboxHome home;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
    };
}

TEST_F (Vst3Host, seesTheIdentityOfTheModule)
{
    // Everything checked here comes from the scan in SetUp; no instance is created.
    const auto& d = *descriptions[0];
    EXPECT_EQ (d.name, juce::String ("Vornel Stereo Imager"));
    EXPECT_EQ (d.manufacturerName, juce::String ("Ostrelle"));
    EXPECT_EQ (d.version, juce::String ("1.0.12"));
    EXPECT_EQ (d.category, juce::String ("Fx|Fx|Spatial"));
    EXPECT_EQ (d.pluginFormatName, juce::String ("VST3"));
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    // Comparing as files rather than as strings ignores differences in spelling such as a trailing
    // separator.
    EXPECT_TRUE (juce::File (d.fileOrIdentifier) == juce::File (bundlePath())) << d.fileOrIdentifier;
    EXPECT_TRUE (juce::File (bundlePath()).getFileName() == "Vornel Imager.vst3");
}

// What a host shows as the maker's website and support address comes from the module's factory, read here
// straight through the module's own exports.
TEST_F (Vst3Host, factoryNamesTheMakerWithItsWebsiteAndSupportAddress)
{
   #if JUCE_WINDOWS
    const juce::File binary (bundlePath()); // the Windows tests name the module inside the bundle
   #else
    // The library takes its name from the bundle, so "Vornel Imager.vst3" leads to
    // "Contents/x86_64-linux/Vornel Imager.so". Renaming one without the other makes the open
    // below fail.
    const auto binary = juce::File (bundlePath()).getChildFile ("Contents/x86_64-linux")
                            .getChildFile (juce::File (bundlePath()).getFileNameWithoutExtension() + ".so");
   #endif
    // Unloads the library when it goes out of scope, so every pointer obtained from the module is
    // usable only within this test.
    juce::DynamicLibrary module;
    ASSERT_TRUE (module.open (binary.getFullPathName())) << binary.getFullPathName();

   #if JUCE_WINDOWS
    auto* enter = reinterpret_cast<bool (*)()> (module.getFunction ("InitDll"));
    auto* leave = reinterpret_cast<bool (*)()> (module.getFunction ("ExitDll"));
    // The checks run left to right, so the entry function is called only once both exports are
    // known to exist. It has to succeed before the factory is requested.
    ASSERT_TRUE (enter != nullptr && leave != nullptr && enter());
   #else
    auto* enter = reinterpret_cast<bool (*) (void*)> (module.getFunction ("ModuleEntry"));
    auto* leave = reinterpret_cast<bool (*)()> (module.getFunction ("ModuleExit"));
    // Unlike the Windows entry point, this one takes the handle of the loaded library. The null
    // checks come first, so a missing export fails the assertion instead of being called.
    ASSERT_TRUE (enter != nullptr && leave != nullptr && enter (module.getNativeHandle()));
   #endif

    auto* getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (module.getFunction ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    // The factory is reference counted and the caller receives a reference of its own, which is
    // given back by release() below.
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    // Zeroed first, so that the string comparisons see empty text if the call fails to fill the
    // structure.
    Steinberg::PFactoryInfo info {};
    EXPECT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Ostrelle");
    EXPECT_STREQ (info.url, "https://ostrelle.com/");
    EXPECT_STREQ (info.email, "mailto:support@ostrelle.com");

    // The order matters: the reference goes back while the module is still initialised, then the
    // module shuts down, and only then does the library unload at the end of the scope.
    factory->release();
    leave();
}

TEST_F (Vst3Host, seesTheParametersInOrderWithTheirTexts)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    struct Expected
    {
        const char* name;
        const char* text;
    };

    // Row order is the parameter order a host sees, and the texts are those of an untouched
    // instance. A new parameter needs a row at its own index.
    const Expected expected[] = {
        { "Low Width", "100%" },  { "Mid Width", "100%" }, { "High Width", "100%" },
        { "Low Crossover", "150 Hz" }, { "High Crossover", "4.00 kHz" }, { "Balance", "C" },
        { "Output", "0.0 dB" }, { "Mono Check", "Off" }, { "Bypass", "Off" }, { "Phase", "Aligned" },
        { "Stereoize", "0%" }, { "Low Solo", "Off" }, { "Mid Solo", "Off" }, { "High Solo", "Off" }, { "Listen", "Stereo" },
    };

    const auto& parameters = instance->getParameters();
    // Fatal because the loop below indexes the table by parameter number: with more parameters
    // than rows it would read past the end.
    ASSERT_EQ (parameters.size(), (int) std::size (expected));

    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), juce::String (expected[i].name)) << i;
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), juce::String (expected[i].text)) << i;
    }

    // The first nine keep their places; later parameters follow Bypass.
    EXPECT_EQ (instance->getBypassParameter(), parameters[8]);

    // Texts for other values and typed text travel through the VST3 controller too.
    auto* balance = parameterNamed (*instance, "Balance");
    // Normalised 0 is the far left and the centre is 0.5. Typed "40R" therefore becomes (40 + 100)
    // / 200 = 0.7, and the missing space before the letter is accepted.
    EXPECT_EQ (balance->getText (0.0f, 100), juce::String ("100 L"));
    EXPECT_NEAR (balance->getValueForText ("40R"), 0.7f, 1.0e-6f);
}

TEST_F (Vst3Host, acceptsStereoAndMonoButNotMixedLayouts)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto layoutOf = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    // Shows that the mono layout took effect, not merely that the call returned true.
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 1);
    EXPECT_FALSE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    // Going back to stereo after the refused layout shows that the refusal does not block later
    // changes.
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}

TEST_F (Vst3Host, processesABlockTransparentlyAtDefaults)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    // A fixed seed gives the same noise on every run, so a failure at a given block and sample can
    // be reproduced.
    juce::Random random (42);

    // Several blocks in a row also cover what is carried from one process call to the next, which
    // a single block would miss.
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // processBlock() overwrites the buffer in place, so the input has to be copied before the
        // call.
        juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "block " << block << " ch " << ch << " i " << i;
    }

    instance->releaseResources();
}

TEST_F (Vst3Host, linearPhaseReportsItsLatencyAndDelaysTheSignalByIt)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);
    // The baseline before the change; without it, a latency that was present from the start could
    // pass for the effect of the switch.
    EXPECT_EQ (instance->getLatencySamples(), 0);

    // The editor open in a window, as when the user presses Linear Phase: the wrapper then runs its
    // messages on the host's own loop, where a VST3 host expects to hear of a restart.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    auto* phase = parameterNamed (*instance, "Phase");
    ASSERT_NE (phase, nullptr);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The plug-in takes the change up in its process call; the host hears of the new latency on its loop.
    const auto latencyAfterSetting = [&] (float value, int wanted)
    {
        phase->setValueNotifyingHost (value);
        const auto deadline = juce::Time::getMillisecondCounter() + 3000;

        // Each turn processes one silent block and then runs the message loop, since both sides
        // are needed for the change to arrive. After three seconds the loop gives up and the last
        // latency is returned, so a missing update shows as a failed comparison, not as a hang.
        while (instance->getLatencySamples() != wanted && juce::Time::getMillisecondCounter() < deadline)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return instance->getLatencySamples();
    };

    EXPECT_EQ (latencyAfterSetting (1.0f, 2304), 2304); // 48 ms at 48 kHz
    // The tail must cover at least the delay, 2304 / 48000 = 0.048 s, or a host that stops after
    // the tail would cut off the delayed end.
    EXPECT_GE (instance->getTailLengthSeconds(), 0.048);

    // A click comes out exactly that late, and unchanged at neutral widths.
    const auto latency = instance->getLatencySamples();
    std::vector<float> heard;

    // Runs while block * 256 < 2304 + 256, which gives ten blocks or 2560 samples. That reaches
    // one block past the nine that the delay fills, so index 2304 exists in what was heard.
    for (int block = 0; block * blockSize < latency + blockSize; ++block)
    {
        buffer.clear();
        // The click is the very first sample, so its position in the output equals the delay. Only
        // silence was processed while waiting for the latency, so nothing else is on its way
        // through.
        if (block == 0)
            buffer.setSample (0, 0, 0.5f);
        instance->processBlock (buffer, midi);
        heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    EXPECT_EQ (heard[(size_t) latency], 0.5f);
    // With the click taken out, a maximum and a minimum of zero together prove that every other
    // sample is silent, with no ringing before or after it.
    heard[(size_t) latency] = 0.0f;
    EXPECT_EQ (*std::max_element (heard.begin(), heard.end()), 0.0f);
    EXPECT_EQ (*std::min_element (heard.begin(), heard.end()), 0.0f);

    EXPECT_EQ (latencyAfterSetting (0.0f, 0), 0);
    // The editor belongs to the instance's processor and has to be gone before the instance is.
    editor.reset();
    instance->releaseResources();
}

// A host that processes nothing while its transport is stopped hears of Linear's latency when the mode
// changes, not at the next play; the audio thread's own switch follows when blocks come.
TEST_F (Vst3Host, linearPhaseLatencyReachesTheHostBeforeAnyBlockIsProcessed)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    // With an editor attached the plug-in's messages run on this thread, the host's: without one, JUCE's
    // Linux wrapper posts every restart to a message thread of its own, and the host asserts on that.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    auto* phase = parameterNamed (*instance, "Phase");
    ASSERT_NE (phase, nullptr);

    // At once: no block processed, no message run.
    const auto latencyAfterSetting = [&] (float value)
    {
        phase->setValueNotifyingHost (value);
        return instance->getLatencySamples();
    };

    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (latencyAfterSetting (1.0f), 2304);

    // Processing then starts with that latency: a click comes out exactly that late.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> heard;

    for (int block = 0; block * blockSize < 2304 + blockSize; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 0, 0.5f);
        instance->processBlock (buffer, midi);
        heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        EXPECT_EQ (instance->getLatencySamples(), 2304);
    }

    EXPECT_EQ (heard[2304], 0.5f);
    EXPECT_EQ (latencyAfterSetting (0.0f), 0);
    editor.reset();
    instance->releaseResources();
}

#if ! JUCE_WINDOWS
// With no editor open, JUCE's Linux wrapper runs the plug-in's messages on a thread of its own: a latency
// restart from there would reach the host off its UI thread (JUCE's host asserts). The host hears of the
// change once an editor attaches its run loop.
TEST_F (Vst3Host, withNoEditorOpenNoLatencyRestartComesFromJucesOwnThread)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    auto* phase = parameterNamed (*instance, "Phase");
    ASSERT_NE (phase, nullptr);
    phase->setValueNotifyingHost (1.0f);

    // Blocks take the change in; the plug-in's timer runs on its own thread meanwhile.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
    }

    juce::Thread::sleep (400);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (instance->getLatencySamples(), 0) << "a restart came from a thread other than the host's";

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);

    for (int turn = 0; turn < 500 && instance->getLatencySamples() != 2304; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (instance->getLatencySamples(), 2304);
    editor.reset();
    instance->releaseResources();
}
#endif

TEST_F (Vst3Host, restoresItsStateInANewInstance)
{
    juce::MemoryBlock state;
    {
        // The scope destroys the first instance before the second is created, so only the saved
        // bytes can carry the values across.
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);

        parameterNamed (*instance, "Mid Width")->setValueNotifyingHost (0.75f);
        parameterNamed (*instance, "Low Crossover")->setValueNotifyingHost (0.25f);
        parameterNamed (*instance, "Mono Check")->setValueNotifyingHost (1.0f);
        instance->getStateInformation (state);
    }

    ASSERT_GT (state.getSize(), 0u);

    const auto stored = processorState (state);
    ASSERT_NE (stored, nullptr);
    // The tag, the attributes and the child names checked here are the saved format itself;
    // sessions already stored depend on them.
    EXPECT_EQ (stored->getTagName(), juce::String ("CORVANE_STATE"));
    EXPECT_EQ (stored->getStringAttribute ("stateVersion"), juce::String ("1"));
    EXPECT_EQ (stored->getStringAttribute ("savedBy"), juce::String ("1.0.12"));
    ASSERT_NE (stored->getChildByAttribute ("id", "midWidth"), nullptr);
    // Values are stored in plain units: the normalised 0.75 set above is written as 150.0, on a
    // scale where 0.5 is 100%.
    EXPECT_DOUBLE_EQ (stored->getChildByAttribute ("id", "midWidth")->getDoubleAttribute ("value"), 150.0);
    // The A/B store is expected as the last child, after the parameters.
    EXPECT_EQ (stored->getChildElement (stored->getNumChildElements() - 1)->getTagName(), juce::String ("AB_COMPARE"));

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // A small tolerance, because the value has been converted to plain units, stored as text and
    // converted back.
    EXPECT_NEAR (parameterNamed (*restored, "Mid Width")->getValue(), 0.75f, 1.0e-6f);
    EXPECT_NEAR (parameterNamed (*restored, "Low Crossover")->getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (parameterNamed (*restored, "Mono Check")->getCurrentValueAsText(), juce::String ("On"));
    EXPECT_EQ (parameterNamed (*restored, "Mid Width")->getCurrentValueAsText(), juce::String ("150%"));
}

// A state saved, loaded and saved again is the same bytes, at the defaults and at typed settings, and what
// was typed is stored as typed.
TEST_F (Vst3Host, aStateIsAFixedPointAndStoresTypedValuesAsTyped)
{
    struct Typed
    {
        const char* parameter;
        const char* text;
        double stored;
        const char* id;
    };

    const std::vector<Typed> typed = {
        { "Low Crossover", "150 Hz", 150.0, "xover1" },
        { "High Crossover", "1.234 kHz", 1234.0, "xover2" },
        { "Mid Width", "37%", 37.0, "midWidth" },
        { "Balance", "12.3 L", -12.3, "balance" },
        { "Output", "-11.97 dB", -11.97, "output" },
    };

    const auto roundTrip = [this] (const std::vector<Typed>& settings)
    {
        juce::MemoryBlock first, second, third;
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);

        for (const auto& t : settings)
        {
            auto* p = parameterNamed (*instance, t.parameter);
            ASSERT_NE (p, nullptr) << t.parameter;
            p->setValueNotifyingHost (p->getValueForText (t.text));
        }

        instance->getStateInformation (first);
        const auto stored = processorState (first);
        ASSERT_NE (stored, nullptr);

        for (const auto& t : settings)
            EXPECT_EQ ((float) stored->getChildByAttribute ("id", t.id)->getDoubleAttribute ("value"), (float) t.stored) << t.text;

        // The default and the typed Low Crossover alike: 150, not 150.0000152587891.
        EXPECT_EQ (stored->getChildByAttribute ("id", "xover1")->getDoubleAttribute ("value"), 150.0);

        instance->setStateInformation (first.getData(), (int) first.getSize());
        instance->getStateInformation (second);
        EXPECT_EQ (second, first);

        auto restored = createInstance();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (second.getData(), (int) second.getSize());
        restored->getStateInformation (third);
        EXPECT_EQ (third, first);
    };

    roundTrip ({});
    roundTrip (typed);
}

// A host that left a switch or a choice at an in-between value reads back the stored value once a state
// is restored (pluginval's state restoration at strictness 10).
TEST_F (Vst3Host, aRestoredStateSnapsSwitchesAndChoicesTheHostLeftInBetween)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const char* names[] = { "Mono Check", "Bypass", "Low Solo", "High Solo", "Phase", "Listen" };

    for (const auto* name : names)
        parameterNamed (*instance, name)->setValueNotifyingHost (0.3f);

    EXPECT_EQ (parameterNamed (*instance, "Mono Check")->getCurrentValueAsText(), juce::String ("Off"));

    // Saved at those values: the state holds the snapped ones.
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    const auto stored = processorState (state);
    ASSERT_NE (stored, nullptr);

    for (const auto* id : { "mono", "bypass", "lowSolo" })
        EXPECT_EQ (stored->getChildByAttribute ("id", id)->getDoubleAttribute ("value", -1.0), 0.0) << id;

    // Restored over in-between values, in the same instance and in a new one.
    const auto restoreOver = [&] (juce::AudioPluginInstance& host, const juce::MemoryBlock& blob)
    {
        for (const auto* name : names)
            parameterNamed (host, name)->setValueNotifyingHost (0.3f);

        host.setStateInformation (blob.getData(), (int) blob.getSize());
    };

    restoreOver (*instance, state);
    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    restoreOver (*fresh, state);

    // 0.3 of three choices is the second ("Mid"), and that is what was stored.
    for (auto* host : { instance.get(), fresh.get() })
        for (const auto* name : names)
            EXPECT_EQ (parameterNamed (*host, name)->getValue(), juce::String (name) == "Listen" ? 0.5f : 0.0f) << name;

    // A state that stores a switch between its steps loads it snapped.
    auto edited = processorState (state);
    edited->getChildByAttribute ("id", "mono")->setAttribute ("value", 0.7);
    restoreOver (*fresh, withProcessorState (state, *edited));
    EXPECT_EQ (parameterNamed (*fresh, "Mono Check")->getValue(), 1.0f);
    EXPECT_EQ (parameterNamed (*fresh, "Low Solo")->getValue(), 0.0f);
}

TEST_F (Vst3Host, aNewInstanceStartsFromTheUsersDefaultPreset)
{
    {
        // Saved by the same code in this process, read by the bundle's own copy of it.
        width::WidthProcessor local;
        auto& mid = *local.getParameterTree().getParameter ("midWidth");
        mid.setValueNotifyingHost (0.75f);
        // The Default must be on disk before the instance below is created, since it is read at
        // creation.
        ASSERT_TRUE (local.getPresetManager().saveAsDefault());
    }

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_NEAR (parameterNamed (*instance, "Mid Width")->getValue(), 0.75f, 1.0e-6f);
    // Low Width was not touched before saving, so it stays at 0.5, which is 100%.
    EXPECT_NEAR (parameterNamed (*instance, "Low Width")->getValue(), 0.5f, 1.0e-6f);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    const auto stored = processorState (state);
    ASSERT_NE (stored, nullptr);
    // An instance that starts from the Default carries no preset name in its state.
    EXPECT_FALSE (stored->hasAttribute ("presetName"));

    // Resetting the Default puts its file in the trash (the recycle bin on Windows): new instances start from Init.
    {
        width::WidthProcessor local;
        // A second local processor does the reset, so it has to find the Default through the
        // shared sandbox, not through memory of having saved it.
        ASSERT_TRUE (local.getPresetManager().resetDefault());
        EXPECT_FALSE (local.getPresetManager().hasUserDefault());
    }

    EXPECT_TRUE (home.isInTrash ("Default.corvanepreset"));
    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    // Back at 0.5 instead of 0.75, so the new instance no longer sees the removed Default.
    EXPECT_NEAR (parameterNamed (*fresh, "Mid Width")->getValue(), 0.5f, 1.0e-6f);
}

namespace
{
    // The host's stored state with one attribute of the processor's own state changed.
    juce::MemoryBlock withProcessorAttribute (const juce::MemoryBlock& hostBlob, const juce::String& name, const juce::var& value)
    {
        // Unwraps the same two layers as processorState(), changes the inner XML and wraps it up
        // again. The block must be one the host has stored, as the layers are used without a null
        // check.
        auto outer = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());
        auto* componentXml = outer->getChildByName ("IComponent");

        juce::MemoryBlock component;
        component.fromBase64Encoding (componentXml->getAllSubText());
        auto processor = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
        processor->setAttribute (name, value.toString());

        juce::MemoryBlock newComponent;
        // The new component consists of the re-encoded XML alone; bytes that followed it in the
        // old component are not carried over.
        juce::AudioProcessor::copyXmlToBinary (*processor, newComponent);
        // The old text has to go first: adding a text element appends, and a reader that joins all
        // the text would get both encodings run together.
        componentXml->deleteAllTextElements();
        componentXml->addTextElement (newComponent.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*outer, result);
        return result;
    }
}

TEST_F (Vst3Host, opensTheImagersOwnEditorAtItsSizeAndAtTheStoredScale)
{
    juce::MemoryBlock state;
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 820);
        EXPECT_EQ (editor->getHeight(), 560);

        // Shown in a real window on the test display, as a DAW shows it.
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        // Checked again once the window has been shown and its messages handled, since being
        // placed in a real window could have changed the size.
        EXPECT_EQ (editor->getWidth(), 820);
        EXPECT_EQ (editor->getHeight(), 560);
        editor.reset();

        instance->getStateInformation (state);
    }

    // A scale of 1.5 gives 820 * 1.5 = 1230 by 560 * 1.5 = 840. The stored 9.0 is held to 3,
    // giving 2460 by 1680, so an oversized stored scale still opens at a bounded size.
    for (const auto& [stored, width, height] : { std::tuple (1.5, 1230, 840), std::tuple (9.0, 2460, 1680) })
    {
        auto reopened = createInstance();
        ASSERT_NE (reopened, nullptr);
        const auto scaled = withProcessorAttribute (state, "uiScale", stored);
        // The state goes in before the editor is created, so the size checked is the one the
        // editor opens with.
        reopened->setStateInformation (scaled.getData(), (int) scaled.getSize());

        std::unique_ptr<juce::AudioProcessorEditor> editor (reopened->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), width) << stored;
        EXPECT_EQ (editor->getHeight(), height) << stored;
    }
}
