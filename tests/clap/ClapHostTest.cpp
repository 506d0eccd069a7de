// The built .clap loaded by a host of our own, as Bitwig or REAPER loads it.
#include "clap/ClapEditorWindow.h"
#include "clap/ClapHost.h"
#include "support/SandboxHome.h"
#include "support/SignalFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <clap/ext/audio-ports-config.h>

namespace
{
    using clapHost::Event;
    using clapHost::Host;
    using Timed = std::pair<int64_t, Event>;

    constexpr double sampleRate = 48000.0;

    class ClapHost : public testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE (library.isLoaded()) << clapHost::pluginPath(); }

        // Every instance a test makes is checked afterwards for calls on the wrong thread.
        void TearDown() override
        {
            for (auto& h : hosts)
                EXPECT_TRUE (h->faults().isEmpty()) << h->faults().joinIntoString ("\n");

            hosts.clear();
        }

        Host& make (Host::Options options = {})
        {
            hosts.push_back (std::make_unique<Host> (library, options));
            EXPECT_NE (hosts.back()->plugin, nullptr);
            return *hosts.back();
        }

        // An activated instance with those values set first, the way a host restores a session.
        Host& activated (std::initializer_list<std::pair<const char*, double>> values = {}, double rate = sampleRate,
                         uint32_t maxFrames = 4096)
        {
            auto& h = make();
            set (h, values);
            EXPECT_TRUE (h.activate (rate, 1, maxFrames));
            return h;
        }

        static void set (Host& h, std::initializer_list<std::pair<const char*, double>> values)
        {
            clapHost::InputEvents events;
            for (const auto& [name, value] : values)
                events.add (clapHost::valueEvent (h.param (name).id, value));
            h.flush (events);
        }

        static Timed at (int64_t sample, Event e) { return { sample, e }; }

        static juce::AudioBuffer<float> render (Host& h, const juce::AudioBuffer<float>& input, std::vector<Timed> events = {},
                                                std::vector<int> blocks = { 512 }, bool inPlace = false)
        {
            Host::Render job;
            job.input = &input;
            job.events = std::move (events);
            job.blockSizes = std::move (blocks);
            job.inPlace = inPlace;
            return h.render (job);
        }

        // Each test gets its own documents and settings: the plug-in reads the user's Default at creation.
        testing_support::SandboxHome home;
        clapHost::Library library;
        std::vector<std::unique_ptr<Host>> hosts;
    };

    juce::StringArray features (const clap_plugin_descriptor& d)
    {
        juce::StringArray result;
        for (auto* f = d.features; f != nullptr && *f != nullptr; ++f)
            result.add (*f);
        return result;
    }

    // The largest step from one sample to the next, over both channels, in [start, end).
    float largestStep (const juce::AudioBuffer<float>& b, int start, int end)
    {
        float step = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = std::max (1, start); i < end; ++i)
                step = std::max (step, std::abs (b.getSample (ch, i) - b.getSample (ch, i - 1)));
        return step;
    }

    // A wide low sine (mostly side), whose every jump in gain shows as a step far above its own slope.
    juce::AudioBuffer<float> wideSine (int numSamples, double rate = sampleRate)
    {
        return fixture::midSideSine (numSamples, rate, 110.0, 0.1f, 0.4f);
    }
}

TEST_F (ClapHost, entryAndFactoryDescribeTheImager)
{
    EXPECT_TRUE (clap_version_is_compatible (library.entry->clap_version));
    ASSERT_NE (library.factory, nullptr);
    EXPECT_EQ (library.entry->get_factory ("com.ostrelle.no-such-factory"), nullptr);
    ASSERT_EQ (library.factory->get_plugin_count (library.factory), 1u);
    EXPECT_EQ (library.factory->get_plugin_descriptor (library.factory, 1), nullptr);

    const auto* d = library.factory->get_plugin_descriptor (library.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "com.ostrelle.vornel-imager");
    EXPECT_STREQ (d->name, "Vornel Stereo Imager");
    EXPECT_STREQ (d->vendor, "Ostrelle");
    EXPECT_STREQ (d->url, "https://ostrelle.com/");
    EXPECT_STREQ (d->version, JucePlugin_VersionString);
    EXPECT_TRUE (juce::String (d->support_url).contains ("support@ostrelle.com")) << d->support_url;

    const auto offered = features (*d);
    for (const auto* wanted : { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO,
                                CLAP_PLUGIN_FEATURE_MIXING, CLAP_PLUGIN_FEATURE_MASTERING })
        EXPECT_TRUE (offered.contains (wanted)) << wanted << " in " << offered.joinIntoString (", ");
    EXPECT_FALSE (offered.contains (CLAP_PLUGIN_FEATURE_INSTRUMENT));

    Host unknown (library, { "com.ostrelle.no-such-plugin" });
    EXPECT_EQ (unknown.plugin, nullptr);

    auto& h = make();
    ASSERT_NE (h.plugin, nullptr);
    EXPECT_EQ (h.plugin->desc, d);
    EXPECT_EQ (h.extension<void> ("com.ostrelle.no-such-extension"), nullptr);
    for (const auto* id : { CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_LATENCY, CLAP_EXT_TAIL,
                            CLAP_EXT_GUI, CLAP_EXT_RENDER, CLAP_EXT_REMOTE_CONTROLS })
        EXPECT_NE (h.extension<void> (id), nullptr) << id;
}

TEST_F (ClapHost, seesTheParametersWithTheirRangesFlagsAndTexts)
{
    auto& h = make();
    const auto params = h.params();

    struct Expected
    {
        const char* name;
        double min, max, def;
        bool stepped;
        const char* text;
    };

    const Expected expected[] = {
        { "Low Width", 0, 200, 100, false, "100%" },     { "Mid Width", 0, 200, 100, false, "100%" },
        { "High Width", 0, 200, 100, false, "100%" },    { "Low Crossover", 40, 1000, 150, false, "150 Hz" },
        { "High Crossover", 1000, 12000, 4000, false, "4.00 kHz" }, { "Balance", -100, 100, 0, false, "C" },
        { "Output", -24, 24, 0, false, "0.0 dB" },      { "Mono Check", 0, 1, 0, true, "Off" },
        { "Bypass", 0, 1, 0, true, "Off" },             { "Phase", 0, 1, 0, true, "Aligned" },
        { "Stereoize", 0, 100, 0, false, "0%" },        { "Low Solo", 0, 1, 0, true, "Off" },
        { "Mid Solo", 0, 1, 0, true, "Off" },           { "High Solo", 0, 1, 0, true, "Off" },
        { "Listen", 0, 2, 0, true, "Stereo" },
    };

    ASSERT_EQ (params.size(), std::size (expected));
    const auto* ext = h.extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    std::set<clap_id> ids;

    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& info = params[i].info;
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (params[i].name(), juce::String (e.name));
        EXPECT_TRUE (ids.insert (info.id).second);
        EXPECT_DOUBLE_EQ (info.min_value, e.min);
        EXPECT_DOUBLE_EQ (info.max_value, e.max);
        EXPECT_NEAR (info.default_value, e.def, 1.0e-4 * e.max);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.stepped);
        // Every continuous parameter takes a host's modulation; switches and choices do not.
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, ! e.stepped);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, juce::String (e.name) == "Bypass");
        EXPECT_NEAR (h.value (e.name), e.def, 1.0e-4 * e.max);

        char text[256] {};
        ASSERT_TRUE (ext->value_to_text (h.plugin, info.id, e.def, text, sizeof (text)));
        EXPECT_STREQ (text, e.text);
        double back = -1.0;
        ASSERT_TRUE (ext->text_to_value (h.plugin, info.id, text, &back));
        EXPECT_NEAR (back, e.def, 1.0e-4);
    }

    // The VST3's texts both ways, for other values too; nonsense is refused.
    const auto balance = h.param ("Balance").id;
    char text[256] {};
    ASSERT_TRUE (ext->value_to_text (h.plugin, balance, -100.0, text, sizeof (text)));
    EXPECT_STREQ (text, "100 L");
    double value = 0.0;
    ASSERT_TRUE (ext->text_to_value (h.plugin, balance, "40R", &value));
    EXPECT_NEAR (value, 40.0, 1.0e-4);
    ASSERT_TRUE (ext->value_to_text (h.plugin, h.param ("Listen").id, 2.0, text, sizeof (text)));
    EXPECT_STREQ (text, "Side");
    ASSERT_TRUE (ext->value_to_text (h.plugin, h.param ("Mid Width").id, 150.0, text, 4));
    EXPECT_EQ (std::strlen (text), 3u) << "a short buffer gets a terminated text";
    EXPECT_FALSE (ext->get_value (h.plugin, 0xdeadbeef, &value));
    clap_param_info_t beyond {};
    EXPECT_FALSE (ext->get_info (h.plugin, (uint32_t) params.size(), &beyond));

    // The ids stay what they are from one load to the next.
    clapHost::Library again;
    Host other (again);
    ASSERT_NE (other.plugin, nullptr);
    const auto otherParams = other.params();
    ASSERT_EQ (otherParams.size(), params.size());
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_EQ (otherParams[i].info.id, params[i].info.id) << params[i].name();
}

TEST_F (ClapHost, offersStereoInPlaceAndMonoOnRequest)
{
    auto& h = make();
    const auto* ports = h.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);

    const auto portOf = [&] (bool isInput)
    {
        clap_audio_port_info_t info {};
        EXPECT_EQ (ports->count (h.plugin, isInput), 1u);
        EXPECT_TRUE (ports->get (h.plugin, 0, isInput, &info));
        return info;
    };

    auto in = portOf (true), out = portOf (false);
    EXPECT_EQ (in.channel_count, 2u);
    EXPECT_EQ (out.channel_count, 2u);
    EXPECT_STREQ (in.port_type, CLAP_PORT_STEREO);
    EXPECT_NE (in.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_NE (out.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_EQ (in.in_place_pair, out.id);
    EXPECT_EQ (out.in_place_pair, in.id);

    // Mono in and out, as the VST3 accepts them: a configuration the host selects while inactive.
    const auto* configs = h.extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    std::optional<clap_id> mono;
    for (uint32_t i = 0; i < configs->count (h.plugin); ++i)
    {
        clap_audio_ports_config_t c {};
        ASSERT_TRUE (configs->get (h.plugin, i, &c));
        EXPECT_TRUE (c.has_main_input && c.has_main_output);
        EXPECT_EQ (c.main_input_channel_count, c.main_output_channel_count) << "no mixed layouts";
        if (c.main_input_channel_count == 1)
            mono = c.id;
    }
    ASSERT_TRUE (mono.has_value());
    ASSERT_TRUE (configs->select (h.plugin, *mono));
    in = portOf (true);
    out = portOf (false);
    EXPECT_EQ (in.channel_count, 1u);
    EXPECT_EQ (out.channel_count, 1u);
    EXPECT_STREQ (out.port_type, CLAP_PORT_MONO);

    ASSERT_TRUE (h.activate (sampleRate, 1, 512));
    const auto input = fixture::programme (1, 4096, sampleRate);
    EXPECT_TRUE (fixture::bitIdentical (render (h, input), input)) << "mono at neutral is bit-transparent";
}

// Every rate a host may run, the smallest and largest blocks, sizes that change every call, in place and
// not: the neutral imager hands back its input bit for bit, and a set one sounds the same either way.
class ClapActivation : public ClapHost, public testing::WithParamInterface<double> {};

TEST_P (ClapActivation, runsAtEveryRateAndBlockSize)
{
    const auto rate = GetParam();
    const auto input = fixture::programme (2, 12000, rate);
    juce::Random random (juce::roundToInt (rate));

    for (const auto maxFrames : { 1u, 16384u })
    {
        SCOPED_TRACE ("max frames " + juce::String (maxFrames));
        std::vector<int> sizes;
        for (int i = 0; i < 64; ++i)
            sizes.push_back (1 + random.nextInt ((int) maxFrames));
        sizes.push_back ((int) maxFrames);

        auto& neutral = activated ({}, rate, maxFrames);
        EXPECT_TRUE (fixture::bitIdentical (render (neutral, input, {}, sizes, true), input)) << "in place";
        EXPECT_TRUE (fixture::bitIdentical (render (neutral, input, {}, sizes, false), input)) << "out of place";

        const std::initializer_list<std::pair<const char*, double>> settings {
            { "Low Width", 40.0 }, { "High Width", 180.0 }, { "Stereoize", 30.0 }, { "Output", -3.0 } };
        auto& inPlace = activated (settings, rate, maxFrames);
        auto& outOfPlace = activated (settings, rate, maxFrames);
        const auto a = render (inPlace, input, {}, sizes, true);
        const auto b = render (outOfPlace, input, {}, sizes, false);
        EXPECT_TRUE (fixture::bitIdentical (a, b)) << "first difference at " << fixture::firstDifference (a, b);
        EXPECT_FALSE (fixture::bitIdentical (a, input));
        EXPECT_LT (a.getMagnitude (0, a.getNumSamples()), 4.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ClapActivation, testing::Values (8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0),
                          [] (const testing::TestParamInfo<double>& info) { return std::to_string ((int) info.param) + "Hz"; });

TEST_F (ClapHost, twoInstancesSideBySideSoundAsEachAlone)
{
    const auto input = fixture::programme (2, 8192, sampleRate);
    auto& wide = activated ({ { "Mid Width", 200.0 } });
    auto& narrow = activated ({ { "Mid Width", 0.0 }, { "Output", 6.0 } });
    const auto wideAlone = render (activated ({ { "Mid Width", 200.0 } }), input);
    const auto narrowAlone = render (activated ({ { "Mid Width", 0.0 }, { "Output", 6.0 } }), input);
    ASSERT_FALSE (fixture::bitIdentical (wideAlone, narrowAlone));

    // Block by block in turn, as a host runs two tracks.
    juce::AudioBuffer<float> wideOut (2, input.getNumSamples()), narrowOut (2, input.getNumSamples());
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, 512);
        const auto w = render (wide, block);
        const auto n = render (narrow, block);
        for (int ch = 0; ch < 2; ++ch)
        {
            wideOut.copyFrom (ch, start, w, ch, 0, 512);
            narrowOut.copyFrom (ch, start, n, ch, 0, 512);
        }
    }

    EXPECT_TRUE (fixture::bitIdentical (wideOut, wideAlone));
    EXPECT_TRUE (fixture::bitIdentical (narrowOut, narrowAlone));
}

TEST_F (ClapHost, valueEventsTakeEffectAtTheirSampleOffset)
{
    const auto input = fixture::programme (2, 4096, sampleRate);
    constexpr int change = 1300; // inside the third block of 512
    const auto mid = [] (Host& h) { return h.param ("Mid Width").id; };
    const auto low = [] (Host& h) { return h.param ("Low Width").id; };

    auto& inside = activated();
    const auto heard = render (inside, input, { at (change, clapHost::valueEvent (mid (inside), 200.0)),
                                                at (change, clapHost::valueEvent (low (inside), 0.0)) });
    EXPECT_TRUE (fixture::bitIdentical (heard, input, 0, change)) << "first difference at " << fixture::firstDifference (heard, input);
    EXPECT_FALSE (fixture::bitIdentical (heard, input, change, change + 64));
    EXPECT_DOUBLE_EQ (inside.value ("Mid Width"), 200.0);

    // The same as a block that starts at that sample.
    auto& split = activated();
    const auto reference = render (split, input, { at (change, clapHost::valueEvent (mid (split), 200.0)),
                                                   at (change, clapHost::valueEvent (low (split), 0.0)) },
                                   { 512, 512, change - 1024, 512 });
    EXPECT_TRUE (fixture::bitIdentical (heard, reference)) << "first difference at " << fixture::firstDifference (heard, reference);
}

TEST_F (ClapHost, modulationMovesTheSoundAroundTheBaseValueAndIsNeverStored)
{
    const auto input = fixture::programme (2, 16384, sampleRate);
    auto& modulated = activated ({ { "Mid Width", 100.0 }, { "Stereoize", 20.0 } });
    const auto before = modulated.saveState();
    const auto mid = modulated.param ("Mid Width").id;
    const auto stereoize = modulated.param ("Stereoize").id;

    // +50 on the mid width and +30 on Stereoize from the second block, then back to nothing at 8192.
    const auto heard = render (modulated, input, { at (512, clapHost::modEvent (mid, 50.0)), at (512, clapHost::modEvent (stereoize, 30.0)),
                                                   at (8192, clapHost::modEvent (mid, 0.0)), at (8192, clapHost::modEvent (stereoize, 0.0)) });

    // The sound follows, as automation of the base value to the modulated one and back would.
    auto& automated = activated ({ { "Mid Width", 100.0 }, { "Stereoize", 20.0 } });
    const auto reference = render (automated, input, { at (512, clapHost::valueEvent (mid, 150.0)), at (512, clapHost::valueEvent (stereoize, 50.0)),
                                                       at (8192, clapHost::valueEvent (mid, 100.0)), at (8192, clapHost::valueEvent (stereoize, 20.0)) });
    EXPECT_FALSE (fixture::bitIdentical (heard, input));
    EXPECT_TRUE (fixture::bitIdentical (heard, reference, 0, 512));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); i += 7)
            ASSERT_NEAR (heard.getSample (ch, i), reference.getSample (ch, i), 1.0e-5f) << "ch " << ch << " at " << i;

    // ... while the base value, the state and what the host was told stay as they were.
    EXPECT_DOUBLE_EQ (modulated.value ("Mid Width"), 100.0);
    EXPECT_DOUBLE_EQ (modulated.value ("Stereoize"), 20.0);
    for (const auto& e : modulated.received)
        EXPECT_NE (e.header.type, CLAP_EVENT_PARAM_VALUE) << "the plug-in wrote a value for parameter " << e.value.param_id;

    render (modulated, input, { at (0, clapHost::modEvent (mid, -80.0)) });
    EXPECT_EQ (modulated.saveState(), before) << "a modulation went into the state";

    // Beyond the range the modulated value stops at its end, as a value there would.
    auto& far = activated();
    auto& top = activated ({ { "Mid Width", 200.0 } });
    const auto farOut = render (far, input, { at (0, clapHost::modEvent (mid, 500.0)) });
    const auto topOut = render (top, input);
    EXPECT_TRUE (fixture::bitIdentical (farOut, topOut, 8192)) << "first difference at " << fixture::firstDifference (farOut, topOut);
}

TEST_F (ClapHost, flushSetsParametersWhileInactiveAndWhileActive)
{
    const auto input = fixture::programme (2, 16384, sampleRate);
    auto& h = make();
    set (h, { { "Mid Width", 150.0 }, { "Mono Check", 1.0 } });
    EXPECT_DOUBLE_EQ (h.value ("Mid Width"), 150.0);
    EXPECT_DOUBLE_EQ (h.value ("Mono Check"), 1.0);

    // An activated instance not processing: the host flushes on its audio thread.
    ASSERT_TRUE (h.activate (sampleRate, 1, 512));
    set (h, { { "Mid Width", 50.0 }, { "Mono Check", 0.0 } });
    EXPECT_DOUBLE_EQ (h.value ("Mid Width"), 50.0);
    EXPECT_DOUBLE_EQ (h.value ("Mono Check"), 0.0);

    // While processing, a flush between blocks reaches the sound at the next one.
    auto heard = render (h, input);
    set (h, { { "Mid Width", 200.0 } });
    heard = render (h, input);
    const auto reference = render (activated ({ { "Mid Width", 200.0 } }), input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 8192; i < input.getNumSamples(); i += 5)
            ASSERT_NEAR (heard.getSample (ch, i), reference.getSample (ch, i), 1.0e-5f) << "ch " << ch << " at " << i;

    // Events the plug-in does not know are passed over.
    clapHost::InputEvents odd;
    odd.add (clapHost::valueEvent (0xdeadbeef, 1.0));
    h.flush (odd);
    EXPECT_DOUBLE_EQ (h.value ("Mid Width"), 200.0);
}

TEST_F (ClapHost, stateRoundTripsByteForByteThroughShortReadsAndWrites)
{
    auto& h = make();
    set (h, { { "Mid Width", 150.0 }, { "Low Crossover", 220.0 }, { "Mono Check", 1.0 }, { "Listen", 2.0 }, { "Phase", 1.0 } });
    const auto state = h.saveState();
    ASSERT_FALSE (state.empty());
    EXPECT_EQ (h.saveState (1), state);
    EXPECT_EQ (h.saveState (7), state);

    // The processor's own bytes, as the VST3 stores them.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), juce::String ("CORVANE_STATE"));
    ASSERT_NE (xml->getChildByAttribute ("id", "midWidth"), nullptr);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "midWidth")->getDoubleAttribute ("value"), 150.0);

    for (const size_t chunk : { (size_t) 1, (size_t) 5, SIZE_MAX })
    {
        auto& restored = make();
        ASSERT_TRUE (restored.loadState (state, chunk)) << chunk;
        EXPECT_EQ (restored.saveState(), state) << chunk;
        EXPECT_DOUBLE_EQ (restored.value ("Mid Width"), 150.0);
        EXPECT_NEAR (restored.value ("Low Crossover"), 220.0, 1.0e-3);
        EXPECT_DOUBLE_EQ (restored.value ("Listen"), 2.0);
        EXPECT_DOUBLE_EQ (restored.value ("Phase"), 1.0);
    }
}

TEST_F (ClapHost, badStatesAreRefusedAndLeaveThePluginAsItWas)
{
    auto& h = make();
    set (h, { { "Mid Width", 150.0 }, { "Balance", -20.0 } });
    const auto state = h.saveState();

    juce::Random random (3);
    std::vector<uint8_t> noise (state.size());
    for (auto& b : noise)
        b = (uint8_t) random.nextInt (256);
    std::vector<uint8_t> otherNoise (8);
    for (auto& b : otherNoise)
        b = (uint8_t) random.nextInt (256);

    const std::vector<uint8_t> empty;
    const std::vector<uint8_t> truncated (state.begin(), state.begin() + (std::ptrdiff_t) state.size() / 2);
    // Cut inside the closing tag (the last byte alone is the text's terminator, which a reader may do without).
    const std::vector<uint8_t> cut (state.begin(), state.end() - 6);

    for (const auto* bad : std::initializer_list<const std::vector<uint8_t>*> { &empty, &truncated, &cut, &noise, &otherNoise })
    {
        EXPECT_FALSE (h.loadState (*bad)) << bad->size() << " bytes";
        EXPECT_EQ (h.saveState(), state);
    }

    EXPECT_FALSE (h.loadState (state, 64, true)) << "a stream that fails halfway";
    EXPECT_EQ (h.saveState(), state);
    EXPECT_DOUBLE_EQ (h.value ("Mid Width"), 150.0);
    EXPECT_DOUBLE_EQ (h.value ("Balance"), -20.0);
}

TEST_F (ClapHost, stateLoadedWhileActiveGlidesAndAsksForARestartWhenItsLatencyDiffers)
{
    const auto input = wideSine (24000);
    auto& source = make();
    set (source, { { "Low Width", 0.0 }, { "Mid Width", 0.0 }, { "High Width", 0.0 } });
    const auto narrow = source.saveState();
    set (source, { { "Phase", 1.0 } });
    const auto linear = source.saveState();

    auto& h = activated();
    const auto* latency = h.extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    juce::AudioBuffer<float> first (2, 12000), second (2, 12000);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, input, ch, 0, 12000);
        second.copyFrom (ch, 0, input, ch, 12000, 12000);
    }

    const auto before = render (h, first);
    EXPECT_TRUE (h.loadState (narrow));
    h.pump (50);
    EXPECT_NE (h.heard.rescanFlags & CLAP_PARAM_RESCAN_VALUES, 0u) << "the host is told to read the values again";
    EXPECT_DOUBLE_EQ (h.value ("Mid Width"), 0.0);
    EXPECT_EQ (h.heard.restartRequests.load(), 0);
    const auto after = render (h, second);

    // From wide to mono without a step: the largest sample-to-sample move stays that of the sine.
    juce::AudioBuffer<float> joined (2, 24000);
    for (int ch = 0; ch < 2; ++ch)
    {
        joined.copyFrom (ch, 0, before, ch, 0, 12000);
        joined.copyFrom (ch, 12000, after, ch, 0, 12000);
    }
    const auto slope = largestStep (joined, 0, 12000);
    EXPECT_LT (largestStep (joined, 11990, 24000), slope * 1.05f);
    EXPECT_LT (fixture::rms (after.getReadPointer (0, 8000), 4000) / fixture::rms (before.getReadPointer (0, 8000), 4000), 0.5)
        << "the state's narrow widths are heard";
    EXPECT_NEAR (after.getSample (0, 11000), after.getSample (1, 11000), 1.0e-5f);

    // The Linear mode's latency comes with a restart; the new figure once active again.
    // The host plays on meanwhile.
    EXPECT_TRUE (h.loadState (linear));
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    EXPECT_TRUE (h.pumpUntil ([&] { render (h, block); return h.heard.restartRequests > 0; }));
    EXPECT_EQ (latency->get (h.plugin), 0u) << "no new latency while still active";
    ASSERT_TRUE (h.restart());
    EXPECT_EQ (latency->get (h.plugin), 2304u);
}

// Some hosts load a session's state after activation, in the middle of playback: whatever it changes
// glides there, a switch as much as a dial.
TEST_F (ClapHost, everyParameterAStateChangesWhileActiveGlides)
{
    // The load falls on the sine's crest (110 Hz, 27.75 periods in), where a jump in gain is largest.
    constexpr int length = 24000, split = 12109;
    const auto input = wideSine (length);
    juce::AudioBuffer<float> first (2, split), second (2, length - split);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, input, ch, 0, split);
        second.copyFrom (ch, 0, input, ch, split, length - split);
    }

    const std::pair<const char*, double> changes[] = { { "Output", 12.0 },   { "Balance", -60.0 },   { "Mono Check", 1.0 },
                                                       { "Listen", 2.0 },    { "Low Solo", 1.0 },    { "Stereoize", 60.0 },
                                                       { "Low Width", 0.0 } };

    for (const auto& [name, value] : changes)
    {
        SCOPED_TRACE (name);
        auto& source = make();
        set (source, { { name, value } });
        const auto state = source.saveState();

        auto& h = activated();
        const auto before = render (h, first);
        h.heard.rescanFlags = 0;
        ASSERT_TRUE (h.loadState (state));
        EXPECT_NE (h.heard.rescanFlags & CLAP_PARAM_RESCAN_VALUES, 0u) << "the host is told to read the values again";
        EXPECT_NEAR (h.value (name), value, 1.0e-3);
        const auto after = render (h, second);
        const auto settled = render (activated ({ { name, value } }), input);

        juce::AudioBuffer<float> joined (2, length);
        for (int ch = 0; ch < 2; ++ch)
        {
            joined.copyFrom (ch, 0, before, ch, 0, split);
            joined.copyFrom (ch, split, after, ch, 0, length - split);
        }

        // No step beyond the steeper of the two settings' own slopes, give or take the glide's.
        const auto slope = std::max (largestStep (joined, 0, split), largestStep (settled, split, length));
        EXPECT_LT (largestStep (joined, split - 10, length), slope * 1.25f);

        // Where the settings switched at once, the same measure hears the jump.
        for (int ch = 0; ch < 2; ++ch)
            joined.copyFrom (ch, split, settled, ch, split, length - split);
        EXPECT_GT (largestStep (joined, split - 10, length), slope * 1.25f);
    }
}

class ClapLatency : public ClapHost, public testing::WithParamInterface<double> {};

TEST_P (ClapLatency, theLinearModeAsksForARestartAndReportsItsLatency)
{
    const auto rate = GetParam();
    const auto expectedLatency = (uint32_t) juce::roundToInt (0.048 * rate);
    auto& h = activated ({}, rate, 512);
    const auto* latency = h.extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    const auto* tail = h.extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    ASSERT_TRUE (latency != nullptr && tail != nullptr);
    EXPECT_EQ (latency->get (h.plugin), 0u);

    const auto phase = h.param ("Phase").id;
    juce::AudioBuffer<float> silence (2, 2048);
    silence.clear();
    render (h, silence, { at (100, clapHost::valueEvent (phase, 1.0)) });
    EXPECT_TRUE (h.pumpUntil ([&] { return h.heard.restartRequests > 0; }));
    EXPECT_EQ (latency->get (h.plugin), 0u);

    ASSERT_TRUE (h.restart());
    EXPECT_EQ (latency->get (h.plugin), expectedLatency);
    EXPECT_GE (tail->get (h.plugin), expectedLatency);

    // A click comes out exactly that late, unchanged at neutral widths.
    juce::AudioBuffer<float> click ((int) 2, (int) expectedLatency + 1024);
    click.clear();
    click.setSample (0, 0, 0.5f);
    const auto heard = render (h, click);
    EXPECT_EQ (heard.getSample (0, (int) expectedLatency), 0.5f);
    EXPECT_EQ (heard.getMagnitude (0, 0, (int) expectedLatency), 0.0f);
    EXPECT_EQ (heard.getMagnitude (1, 0, heard.getNumSamples()), 0.0f);

    const auto restartsBefore = h.heard.restartRequests.load();
    render (h, silence, { at (0, clapHost::valueEvent (phase, 0.0)) });
    EXPECT_TRUE (h.pumpUntil ([&] { return h.heard.restartRequests > restartsBefore; }));
    ASSERT_TRUE (h.restart());
    EXPECT_EQ (latency->get (h.plugin), 0u);
}

INSTANTIATE_TEST_SUITE_P (Rates, ClapLatency, testing::Values (48000.0, 96000.0),
                          [] (const testing::TestParamInfo<double>& info) { return std::to_string ((int) info.param) + "Hz"; });

TEST_F (ClapHost, offlineRenderingSoundsAsRealTime)
{
    const auto input = fixture::programme (2, 8192, sampleRate);
    const std::initializer_list<std::pair<const char*, double>> settings { { "Mid Width", 160.0 }, { "Stereoize", 40.0 } };
    auto& offline = make();
    const auto* renderExt = offline.extension<clap_plugin_render> (CLAP_EXT_RENDER);
    ASSERT_NE (renderExt, nullptr);
    EXPECT_FALSE (renderExt->has_hard_realtime_requirement (offline.plugin));
    EXPECT_TRUE (renderExt->set (offline.plugin, CLAP_RENDER_OFFLINE));
    set (offline, settings);
    ASSERT_TRUE (offline.activate (sampleRate, 1, 512));
    const auto a = render (offline, input);
    const auto b = render (activated (settings), input);
    EXPECT_TRUE (fixture::bitIdentical (a, b)) << "first difference at " << fixture::firstDifference (a, b);
    EXPECT_TRUE (renderExt->set (offline.plugin, CLAP_RENDER_REALTIME));
}

TEST_F (ClapHost, remoteControlsPageHoldsThePlatesControls)
{
    auto& h = make();
    const auto* remote = h.extension<clap_plugin_remote_controls> (CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_NE (remote, nullptr);
    ASSERT_GE (remote->count (h.plugin), 1u);
    clap_remote_controls_page_t page {};
    ASSERT_TRUE (remote->get (h.plugin, 0, &page));
    EXPECT_GT (std::strlen (page.page_name), 0u);

    juce::StringArray names;
    for (const auto id : page.param_ids)
        for (const auto& p : h.params())
            if (p.info.id == id)
                names.add (p.name());
    for (const auto* name : { "Low Width", "Mid Width", "High Width", "Low Crossover", "High Crossover", "Output" })
        EXPECT_TRUE (names.contains (name)) << name << " in " << names.joinIntoString (", ");
    EXPECT_FALSE (remote->get (h.plugin, remote->count (h.plugin), &page));
}

namespace
{
    // Opens the editor in a window of ours, as a DAW's plug-in window does, checks it at the size it
    // opens with, resizes it to `next` and closes it.
    void showResizeAndClose (Host& h, clapHost::EditorWindow& window, juce::Point<uint32_t> opens, juce::Point<uint32_t> next)
    {
        const auto* gui = h.extension<clap_plugin_gui> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
        ASSERT_TRUE (gui->is_api_supported (h.plugin, clapHost::windowApi, false));
        ASSERT_TRUE (gui->create (h.plugin, clapHost::windowApi, false));

        // Destroyed however the checks end, as a host closes the window.
        const std::unique_ptr<const clap_plugin_gui, std::function<void (const clap_plugin_gui*)>> created (
            gui, [&h] (const clap_plugin_gui* g) { g->destroy (h.plugin); h.pump (100); });
        gui->set_scale (h.plugin, 1.0);
        EXPECT_TRUE (gui->can_resize (h.plugin));

        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (gui->get_resize_hints (h.plugin, &hints));
        EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
        EXPECT_NEAR ((double) hints.aspect_ratio_width / hints.aspect_ratio_height, 820.0 / 560.0, 1.0e-4);

        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (h.plugin, &width, &height));
        EXPECT_EQ (width, opens.x);
        EXPECT_EQ (height, opens.y);

        // 60 to 300 %, the aspect kept whatever the host offers.
        for (const auto& [offerW, offerH, wantW, wantH] : { std::tuple (5000u, 5000u, 2460u, 1680u), std::tuple (10u, 10u, 492u, 336u),
                                                            std::tuple (1230u, 2000u, 1230u, 840u) })
        {
            uint32_t w = offerW, hh = offerH;
            ASSERT_TRUE (gui->adjust_size (h.plugin, &w, &hh));
            EXPECT_EQ (w, wantW) << offerW << " x " << offerH;
            EXPECT_EQ (hh, wantH) << offerW << " x " << offerH;
        }

        const auto parent = window.window();
        ASSERT_TRUE (gui->set_parent (h.plugin, &parent));
        ASSERT_TRUE (gui->show (h.plugin));
        ASSERT_TRUE (h.pumpUntil ([&] { return window.child().has_value(); })) << "no window of the plug-in's inside the host's";
        h.pump (200);
        auto child = window.child();
        ASSERT_TRUE (child.has_value());
        EXPECT_EQ (child->getWidth(), (int) opens.x);
        EXPECT_EQ (child->getHeight(), (int) opens.y);

        ASSERT_TRUE (gui->set_size (h.plugin, next.x, next.y));
        h.pumpUntil ([&] { const auto c = window.child(); return c.has_value() && c->getWidth() == (int) next.x; });
        h.pump (200);
        ASSERT_TRUE (gui->get_size (h.plugin, &width, &height));
        EXPECT_EQ (width, next.x);
        EXPECT_EQ (height, next.y);
        child = window.child();
        ASSERT_TRUE (child.has_value());
        EXPECT_EQ (child->getWidth(), (int) next.x);
        EXPECT_EQ (child->getHeight(), (int) next.y);

        EXPECT_TRUE (gui->hide (h.plugin));
        h.pump (50);
    }
}

TEST_F (ClapHost, editorIsShownResizedAndDestroyedRepeatedly)
{
    auto& h = activated ({ { "Mid Width", 140.0 } });
    const auto input = fixture::programme (2, 4800, sampleRate);
    clapHost::EditorWindow window;

    // It opens at its size, then at the size it last had: 150 %, 120 %, 150 %.
    const juce::Point<uint32_t> sizes[] = { { 820, 560 }, { 1230, 840 }, { 984, 672 }, { 1230, 840 } };

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        showResizeAndClose (h, window, sizes[round], sizes[round + 1]);
        render (h, input);
        if (HasFatalFailure())
            return;
    }

    // Its window gone with it, and the plug-in still plays as before.
    EXPECT_TRUE (h.pumpUntil ([&] { return ! window.child().has_value(); }));
    EXPECT_DOUBLE_EQ (h.value ("Mid Width"), 140.0);
}

// A host that gives the plug-in neither timers nor its file descriptors: the toolkit runs its own loop.
TEST_F (ClapHost, editorRunsInAHostWithoutTimersOrFileDescriptors)
{
    auto& h = make ({ clapHost::pluginId, false });
    clapHost::EditorWindow window;
    showResizeAndClose (h, window, { 820, 560 }, { 984, 672 });
    showResizeAndClose (h, window, { 984, 672 }, { 820, 560 });
}

namespace
{
    // The editor embedded in `window` and shown, as a DAW's plug-in window holds it; destroyed with the guard.
    auto openEditor (Host& h, clapHost::EditorWindow& window)
    {
        const auto* gui = h.extension<clap_plugin_gui> (CLAP_EXT_GUI);
        EXPECT_NE (gui, nullptr);
        const auto parent = window.window();
        EXPECT_TRUE (gui != nullptr && gui->create (h.plugin, clapHost::windowApi, false) && gui->set_parent (h.plugin, &parent)
                     && gui->show (h.plugin));
        EXPECT_TRUE (h.pumpUntil ([&] { return window.child().has_value(); })) << "no window of the plug-in's inside the host's";
        return std::unique_ptr<const clap_plugin_gui, std::function<void (const clap_plugin_gui*)>> (
            gui, [&h] (const clap_plugin_gui* g) { if (g != nullptr) g->destroy (h.plugin); h.pump (100); });
    }
}

// What the host saves changes outside the parameters (here the editor's scale): the host hears that its
// session changed, on its main thread, whether or not it runs the toolkit's events. Parameter changes and
// loads, which the host knows of already, leave it alone.
TEST_F (ClapHost, marksTheSessionDirtyWhenStateChangesOutsideTheParameters)
{
    for (const bool offersEventLoop : { true, false })
    {
        SCOPED_TRACE (offersEventLoop ? "host event loop" : "JUCE's own message thread");
        // Every instance alike: one driven by its host hands JUCE's messages to the host's thread for all.
        auto& h = make ({ clapHost::pluginId, offersEventLoop });
        auto& other = make ({ clapHost::pluginId, offersEventLoop });
        set (other, { { "Mid Width", 40.0 } });
        const auto otherState = other.saveState();

        clapHost::EditorWindow window;
        const auto editor = openEditor (h, window);
        ASSERT_NE (editor, nullptr);
        h.pump (300);
        const auto opened = h.heard.dirtyMarks.load();
        EXPECT_EQ (opened, 0) << "opening the editor at the scale the state has changed the session";

        set (h, { { "Mid Width", 150.0 }, { "Mono Check", 1.0 } });
        h.pump (300);
        ASSERT_TRUE (h.loadState (otherState));
        h.pump (300);
        EXPECT_EQ (h.heard.dirtyMarks.load(), opened) << "a parameter change or a load marked the session";

        // 150 %: a scale the session keeps.
        const auto before = h.saveState();
        ASSERT_TRUE (editor->set_size (h.plugin, 1230, 840));
        EXPECT_TRUE (h.pumpUntil ([&] { return h.heard.dirtyMarks > opened; }));
        EXPECT_NE (h.saveState(), before) << "the change is in what the host saves";
        h.pump (300);
        const auto marked = h.heard.dirtyMarks.load();
        EXPECT_EQ (marked - opened, 1) << "one change, one mark";

        // The same size again changes nothing.
        ASSERT_TRUE (editor->set_size (h.plugin, 1230, 840));
        h.pump (300);
        EXPECT_EQ (h.heard.dirtyMarks.load(), marked);
    }
}

// A host without timers and file descriptors: JUCE's own message thread runs the editor beside the host's
// main thread, which saves, loads and flushes meanwhile; the TSan pass sees any touch of the tree, its
// listeners or the editor from the wrong thread.
TEST_F (ClapHost, savesLoadsAndFlushesBesideJucesOwnMessageThread)
{
    auto& h = make ({ clapHost::pluginId, false });
    auto& source = make ({ clapHost::pluginId, false });
    set (source, { { "Mid Width", 30.0 }, { "Low Width", 170.0 } });
    const auto first = source.saveState();
    set (source, { { "Mid Width", 180.0 }, { "Balance", 25.0 } });
    const auto second = source.saveState();

    clapHost::EditorWindow window;
    const auto editor = openEditor (h, window);
    ASSERT_NE (editor, nullptr);

    for (int round = 0; round < 40; ++round)
    {
        const auto& state = round % 2 == 0 ? first : second;
        ASSERT_TRUE (h.loadState (state, 64)) << round;
        EXPECT_EQ (h.saveState (100), state) << round;
        h.pump (5);

        const auto width = 50.0 + round * 2.5;
        set (h, { { "Mid Width", width }, { "Output", -0.25 * round } });
        EXPECT_DOUBLE_EQ (h.value ("Mid Width"), width) << round;
        const auto saved = h.saveState();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.data(), (int) saved.size());
        ASSERT_NE (xml, nullptr);
        ASSERT_NE (xml->getChildByAttribute ("id", "midWidth"), nullptr);
        EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "midWidth")->getDoubleAttribute ("value"), width) << round;
        h.pump (5);
    }

    ASSERT_TRUE (h.activate (sampleRate, 1, 512));
    render (h, fixture::programme (2, 4800, sampleRate));
    h.deactivate();
}

// For the same input and settings, without automation, the CLAP and the VST3 agree to the bit.
class ClapAgainstVst3 : public ClapHost, public testing::WithParamInterface<int> {};

TEST_P (ClapAgainstVst3, outputEqualsTheVst3sBitForBit)
{
    const auto phase = GetParam();
    const std::vector<std::pair<const char*, double>> settings {
        { "Low Width", 50.0 }, { "Mid Width", 150.0 }, { "High Width", 175.0 }, { "Balance", 25.0 },
        { "Output", 6.0 }, { "Stereoize", 25.0 }, { "Phase", (double) phase } };

    auto& h = make();
    clapHost::InputEvents events;
    for (const auto& [name, value] : settings)
        events.add (clapHost::valueEvent (h.param (name).id, value));
    h.flush (events);
    ASSERT_TRUE (h.activate (sampleRate, 1, 512));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, VORNEL_VST3_BUNDLE);
    ASSERT_EQ (descriptions.size(), 1);
    juce::String error;
    auto vst3 = format.createInstanceFromDescription (*descriptions[0], sampleRate, 512, error);
    ASSERT_NE (vst3, nullptr) << error;

    // Its editor open, the VST3 wrapper runs its messages on our loop: a VST3 host hears of a latency
    // change there, and JUCE's hosting asserts on one from the wrapper's own message thread.
    std::unique_ptr<juce::AudioProcessorEditor> editor (vst3->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // The same plain values through the VST3's normalised ones (exact for these), with the same texts.
    for (const auto& [name, value] : settings)
        for (auto* p : vst3->getParameters())
            if (p->getName (100) == juce::String (name))
            {
                const auto info = h.param (name);
                p->setValue ((float) ((value - info.min_value) / (info.max_value - info.min_value)));
                char text[256] {};
                h.extension<clap_plugin_params> (CLAP_EXT_PARAMS)->value_to_text (h.plugin, info.id, value, text, sizeof (text));
                EXPECT_EQ (p->getCurrentValueAsText(), juce::String (text)) << name;
            }

    // Both store the processor's own bytes alike, each after an editor has been open (it records its scale).
    const auto* gui = h.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui != nullptr && gui->create (h.plugin, clapHost::windowApi, false));
    gui->destroy (h.plugin);
    const auto state = h.saveState();
    juce::MemoryBlock blob;
    vst3->getStateInformation (blob);
    const auto outer = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (outer != nullptr && outer->getChildByName ("IComponent") != nullptr);
    juce::MemoryBlock component;
    component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText());
    ASSERT_GE (component.getSize(), state.size());
    EXPECT_EQ (std::memcmp (component.getData(), state.data(), state.size()), 0)
        << "CLAP:\n" << juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size())->toString()
        << "VST3:\n" << juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize())->toString();

    // The VST3 takes its changes up in a process call and reports a new latency on the message loop; a
    // second prepare then starts it afresh, as the CLAP starts at its activation.
    {
        vst3->prepareToPlay (sampleRate, 512);
        juce::AudioBuffer<float> silence (2, 512);
        juce::MidiBuffer midi;
        silence.clear();
        vst3->processBlock (silence, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        vst3->releaseResources();
    }

    // Both offline: a loaded machine's pause between two blocks is then no gap that either fades over.
    vst3->setNonRealtime (true);
    ASSERT_TRUE (h.extension<clap_plugin_render> (CLAP_EXT_RENDER)->set (h.plugin, CLAP_RENDER_OFFLINE));
    vst3->prepareToPlay (sampleRate, 512);
    const auto input = fixture::programme (2, 48000, sampleRate);
    const auto fromVst3 = fixture::render (*vst3, input, 512);
    const auto fromClap = render (h, input);
    EXPECT_EQ (vst3->getLatencySamples(), (int) h.extension<clap_plugin_latency> (CLAP_EXT_LATENCY)->get (h.plugin));
    EXPECT_FALSE (fixture::bitIdentical (fromClap, input));
    EXPECT_TRUE (fixture::bitIdentical (fromClap, fromVst3)) << "first difference at " << fixture::firstDifference (fromClap, fromVst3);
    vst3->releaseResources();
    editor.reset();
}

INSTANTIATE_TEST_SUITE_P (Phase, ClapAgainstVst3, testing::Values (0, 1),
                          [] (const testing::TestParamInfo<int>& info) { return info.param == 0 ? std::string ("Aligned") : std::string ("Linear"); });
