// The CLAP client through the built module, loaded by a host of a few lines: the paths its own code takes
// (event offsets, modulation, the state's streams, the editor on the host's loop).
#include "support/SandboxHome.h"

#include <clap/clap.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#if JUCE_LINUX
 #include <X11/Xlib.h>
 #include <poll.h>
#endif

namespace
{
    // Loads the built CLAP module and drives it through the plain C interface, checking
    // parameters, event timing, state, editor size and descriptor registration. A fixture opens
    // the module and creates instances that share one MiniHost, which counts or records what they
    // ask of it. Events go in as raw bytes from an EventList and the sound comes back as one flat
    // vector; state passes through Bytes, a stream that moves little per call. Each callback finds
    // its C++ object through a pointer stored in the C struct, so MiniHost, EventList and Bytes
    // must stay where they were built. Instances have to be destroyed before the module's deinit.
    struct MiniHost
    {
        clap_host_t host {};
        // A vector rather than a set, so that a descriptor registered twice shows up twice and a
        // test can tell.
        std::vector<int> fds;
        std::map<clap_id, uint32_t> timers;
        clap_id nextTimer = 1;
        int rescans = 0, restarts = 0, flushRequests = 0, resizeRequests = 0;
        bool offerLoop = true;

        // The way back from a C callback to the object. It holds only for a clap_host_t whose
        // host_data the constructor below has set.
        static MiniHost& of (const clap_host_t* h) { return *static_cast<MiniHost*> (h->host_data); }

        MiniHost()
        {
            host.clap_version = CLAP_VERSION;
            host.host_data = this;
            host.name = "mini";
            host.vendor = "test";
            host.url = "";
            host.version = "1";
            // The lambdas capture nothing, as conversion to C function pointers requires. The
            // static tables are therefore shared by all MiniHosts, and whatever belongs to one
            // host is reached through of (h).
            host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
            {
                static const clap_host_params_t params {
                    [] (const clap_host_t* h, clap_param_rescan_flags) { ++of (h).rescans; },
                    [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
                    [] (const clap_host_t* h) { ++of (h).flushRequests; }
                };
                static const clap_host_posix_fd_support_t fdSupport {
                    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t) { of (h).fds.push_back (fd); return true; },
                    [] (const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
                    [] (const clap_host_t* h, int fd)
                    {
                        // Removes every entry equal to fd, and answers true even if there was
                        // none. The list is therefore empty only once each descriptor registered
                        // has been taken back.
                        auto& list = of (h).fds;
                        list.erase (std::remove (list.begin(), list.end(), fd), list.end());
                        return true;
                    }
                };
                // Timer ids count up from 1 and are not reused, so unregistering one a second time
                // finds nothing to erase and returns false.
                static const clap_host_timer_support_t timerSupport {
                    [] (const clap_host_t* h, uint32_t period, clap_id* id) { *id = of (h).nextTimer++; of (h).timers[*id] = period; return true; },
                    [] (const clap_host_t* h, clap_id id) { return of (h).timers.erase (id) == 1; }
                };
                static const clap_host_gui_t gui {
                    [] (const clap_host_t*) {},
                    [] (const clap_host_t* h, uint32_t, uint32_t) { ++of (h).resizeRequests; return true; },
                    [] (const clap_host_t*) { return false; },
                    [] (const clap_host_t*) { return false; },
                    [] (const clap_host_t*, bool) {}
                };

                if (std::strcmp (id, CLAP_EXT_PARAMS) == 0) return &params;
                if (std::strcmp (id, CLAP_EXT_GUI) == 0) return &gui;
                if (of (h).offerLoop && std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &fdSupport;
                if (of (h).offerLoop && std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timerSupport;
                return nullptr;
            };
            host.request_restart = [] (const clap_host_t* h) { ++of (h).restarts; };
            host.request_process = [] (const clap_host_t*) {};
            // A request for a main-thread callback is dropped, so no test here may depend on work
            // the plug-in puts off until on_main_thread.
            host.request_callback = [] (const clap_host_t*) {};
        }
    };

    // Input events from a list; output events into one.
    struct EventList
    {
        // Each event is a byte copy of its own, since CLAP events differ in size. Order is the
        // order of adding: CLAP wants input events sorted by time, so a test that adds several
        // must add them that way.
        std::vector<std::vector<char>> events;
        clap_input_events_t in { this, [] (const clap_input_events_t* l) { return (uint32_t) static_cast<EventList*> (l->ctx)->events.size(); },
                                 [] (const clap_input_events_t* l, uint32_t i)
                                 { return reinterpret_cast<const clap_event_header_t*> (static_cast<EventList*> (l->ctx)->events[i].data()); } };
        clap_output_events_t out { this, [] (const clap_output_events_t* l, const clap_event_header_t* e)
                                   {
                                       // The plug-in's event need not outlive this call, so its
                                       // bytes are copied. The size comes from the header, because
                                       // the pointer's type covers the header alone.
                                       auto* bytes = reinterpret_cast<const char*> (e);
                                       static_cast<EventList*> (l->ctx)->events.emplace_back (bytes, bytes + e->size);
                                       return true;
                                   } };

        template <typename Event>
        void add (const Event& e)
        {
            // Copies the whole struct, header first, which lets the input callback hand the same
            // bytes back as a clap_event_header_t.
            auto* bytes = reinterpret_cast<const char*> (&e);
            events.emplace_back (bytes, bytes + sizeof (e));
        }

        void value (clap_id id, double v, uint32_t time)
        {
            clap_event_param_value_t e {};
            e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            // With -1 for note, port, channel and key the event addresses the parameter as a
            // whole, not a single voice.
            e.param_id = id; e.note_id = -1; e.port_index = -1; e.channel = -1; e.key = -1; e.value = v;
            add (e);
        }

        void modulation (clap_id id, double amount, uint32_t time)
        {
            // Differs from a value event in type and in carrying an amount, which is an offset to
            // the parameter's value in its own units: 6.0 on a level in dB means 6 dB more.
            clap_event_param_mod_t e {};
            e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 };
            e.param_id = id; e.note_id = -1; e.port_index = -1; e.channel = -1; e.key = -1; e.amount = amount;
            add (e);
        }
    };

    // A stream over bytes that moves at most `step` of them per call, as some hosts' streams do.
    struct Bytes
    {
        std::vector<char> data;
        // With a step of 7, 20 bytes move as 7, 7 and 6, so a plug-in that takes one call for the
        // whole transfer loses the rest. Reading moves position forward and nothing sets it back:
        // a Bytes can be loaded from once, though its data stays whole.
        size_t position = 0, step = 7;

        clap_ostream_t out { this, [] (const clap_ostream_t* s, const void* b, uint64_t size) -> int64_t
                             {
                                 auto& self = *static_cast<Bytes*> (s->ctx);
                                 const auto n = std::min<uint64_t> (size, self.step);
                                 self.data.insert (self.data.end(), (const char*) b, (const char*) b + n);
                                 return (int64_t) n;
                             } };
        clap_istream_t in { this, [] (const clap_istream_t* s, void* b, uint64_t size) -> int64_t
                            {
                                auto& self = *static_cast<Bytes*> (s->ctx);
                                // At the end of the data the smallest of the three is 0, which is
                                // how a CLAP stream reports its end. An empty Bytes gives 0 on the
                                // very first read.
                                const auto n = std::min<uint64_t> ({ size, self.step, self.data.size() - self.position });
                                std::memcpy (b, self.data.data() + self.position, n);
                                self.position += n;
                                return (int64_t) n;
                            } };
    };

    class ClapClient : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The order matters: the entry symbol needs the loaded library, and the factory may be
            // asked for only after init. A failed assertion here skips the test's body, but
            // TearDown still runs.
            ASSERT_TRUE (library.open (VORNEL_CLAP_FILE)) << VORNEL_CLAP_FILE;
            entry = static_cast<const clap_plugin_entry_t*> (library.getFunction ("clap_entry"));
            ASSERT_NE (entry, nullptr);
            ASSERT_TRUE (entry->init (VORNEL_CLAP_FILE));
            factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
            ASSERT_NE (factory, nullptr);
        }

        void TearDown() override
        {
            // Instances go before deinit, after which the module's code may no longer be used. A
            // test that destroys an instance itself must take it out of plugins, or it would be
            // destroyed twice here.
            for (auto* p : plugins)
                p->destroy (p);

            // Still null when the library did not open or lacks the symbol.
            if (entry != nullptr)
                entry->deinit();
        }

        const clap_plugin_t* create()
        {
            auto* p = factory->create_plugin (factory, &miniHost.host, "com.ostrelle.vornel-imager");
            EXPECT_NE (p, nullptr);
            EXPECT_TRUE (p->init (p));
            // From here TearDown owns the instance; the pointer returned is good until then.
            plugins.push_back (p);
            return p;
        }

        // The cast is unchecked, so Extension must be the struct that belongs to id. The result is
        // null when the plug-in does not offer the extension.
        template <typename Extension>
        static const Extension* ext (const clap_plugin_t* p, const char* id) { return static_cast<const Extension*> (p->get_extension (p, id)); }

        // Searches by the exact displayed name and gives CLAP_INVALID_ID when nothing matches, so
        // renaming a parameter breaks the tests that look it up.
        static clap_id idOf (const clap_plugin_t* p, const char* name)
        {
            const auto* params = ext<clap_plugin_params_t> (p, CLAP_EXT_PARAMS);

            for (uint32_t i = 0; i < params->count (p); ++i)
            {
                clap_param_info_t info {};
                params->get_info (p, i, &info);

                if (std::strcmp (info.name, name) == 0)
                    return info.id;
            }

            return CLAP_INVALID_ID;
        }

        // Stereo noise through one block, in place, with the given events.
        static std::vector<float> run (const clap_plugin_t* p, uint32_t frames, EventList& events, EventList* out = nullptr)
        {
            std::vector<float> left (frames), right (frames);
            // The seed is fixed, so each call makes the same noise. That is what allows sample by
            // sample comparison of two instances; it also means that every block of a longer
            // render has the same input.
            juce::Random random (7);

            for (uint32_t i = 0; i < frames; ++i)
            {
                left[i] = random.nextFloat() - 0.5f;
                // The right channel is partly the left and partly noise of its own, so both the
                // sum and the difference of the channels carry signal. Left stays within 0.5 of
                // zero, right within 0.3 * 0.5 + 0.2 * 0.5 = 0.25.
                right[i] = 0.3f * left[i] + 0.2f * (random.nextFloat() - 0.5f);
            }

            float* channels[] = { left.data(), right.data() };
            // Both buffers point at the same channel arrays, so the plug-in writes over its input.
            clap_audio_buffer_t in { channels, nullptr, 2, 0, 0 }, outBuffer { channels, nullptr, 2, 0, 0 };
            EventList sink;
            clap_process_t process {};
            // In CLAP, -1 says that no steady sample count is available.
            process.steady_time = -1;
            process.frames_count = frames;
            process.audio_inputs = &in;
            process.audio_outputs = &outBuffer;
            process.audio_inputs_count = process.audio_outputs_count = 1;
            process.in_events = &events.in;
            process.out_events = out != nullptr ? &out->out : &sink.out;
            EXPECT_EQ (p->process (p, &process), CLAP_PROCESS_CONTINUE);
            // The result is all of left, then all of right: sample i of channel ch is at ch *
            // frames + i.
            left.insert (left.end(), right.begin(), right.end());
            return left;
        }

        // Calls events with the block's index and a fresh list before each block, then appends
        // that block. The channels alternate block by block: 8 blocks of 512 frames give 8192
        // floats, 1024 to a block.
        static std::vector<float> render (const clap_plugin_t* p, int blocks, uint32_t frames, const std::function<void (int, EventList&)>& events)
        {
            std::vector<float> all;

            for (int b = 0; b < blocks; ++b)
            {
                EventList list;
                events (b, list);
                const auto block = run (p, frames, list);
                all.insert (all.end(), block.begin(), block.end());
            }

            return all;
        }

        testing_support::SandboxHome home;
        MiniHost miniHost;
        juce::DynamicLibrary library;
        const clap_plugin_entry_t* entry = nullptr;
        const clap_plugin_factory_t* factory = nullptr;
        std::vector<const clap_plugin_t*> plugins;
    };
}

TEST_F (ClapClient, describesItselfAndItsFifteenParameters)
{
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    const auto* d = factory->get_plugin_descriptor (factory, 0);
    EXPECT_STREQ (d->id, "com.ostrelle.vornel-imager");
    EXPECT_STREQ (d->name, "Vornel Stereo Imager");
    EXPECT_STREQ (d->vendor, "Ostrelle");
    EXPECT_STREQ (d->version, "1.0.12");

    const auto* p = create();
    const auto* params = ext<clap_plugin_params_t> (p, CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    ASSERT_EQ (params->count (p), 15u);

    struct Expected { const char* name; double min, max, def; bool modulatable, bypass; };
    const Expected expected[] = { { "Low Width", 0, 200, 100, true, false }, { "High Crossover", 1000, 12000, 4000, true, false },
                                  { "Mono Check", 0, 1, 0, false, false }, { "Bypass", 0, 1, 0, false, true },
                                  { "Phase", 0, 1, 0, false, false }, { "Stereoize", 0, 100, 0, true, false } };

    for (const auto& e : expected)
    {
        bool found = false;

        for (uint32_t i = 0; i < params->count (p); ++i)
        {
            clap_param_info_t info {};
            ASSERT_TRUE (params->get_info (p, i, &info));

            if (std::strcmp (info.name, e.name) != 0)
                continue;

            found = true;
            EXPECT_EQ (info.min_value, e.min) << e.name;
            EXPECT_EQ (info.max_value, e.max) << e.name;
            EXPECT_EQ (info.default_value, e.def) << e.name;
            EXPECT_EQ ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, e.modulatable) << e.name;
            // In this table whatever cannot be modulated is a switch, so stepped is expected to be
            // the exact opposite of modulatable.
            EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, ! e.modulatable) << e.name;
            EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, e.bypass) << e.name;
            EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        }

        EXPECT_TRUE (found) << e.name;
    }

    // The VST3's ids: the JUCE parameter ID's hash, top bit clear.
    EXPECT_EQ (idOf (p, "Low Width"), (clap_id) juce::String ("lowWidth").hashCode() & 0x7fffffffu);

    char text[256];
    ASSERT_TRUE (params->value_to_text (p, idOf (p, "Low Crossover"), 150.0, text, sizeof (text)));
    double value = 0;
    // Reads back the text just written. The tolerance leaves room for digits the display rounds
    // away.
    ASSERT_TRUE (params->text_to_value (p, idOf (p, "Low Crossover"), text, &value));
    EXPECT_NEAR (value, 150.0, 0.5) << text;
}

TEST_F (ClapClient, aValueEventTakesEffectAtItsSampleAndModulationLeavesTheBaseValue)
{
    // Two instances get the same input and the same number of blocks, so a difference between them
    // comes from the events alone.
    const auto* reference = create();
    const auto* p = create();
    const auto* params = ext<clap_plugin_params_t> (p, CLAP_EXT_PARAMS);
    const auto output = idOf (p, "Output");

    for (auto* instance : { reference, p })
    {
        ASSERT_TRUE (instance->activate (instance, 48000.0, 1, 512));
        ASSERT_TRUE (instance->start_processing (instance));
    }

    const auto plain = render (reference, 1, 512, [] (int, EventList&) {});

    // Output -12 dB from sample 300: the first 300 samples of each channel are those of the plain render.
    EventList events;
    events.value (output, -12.0, 300);
    const auto changed = run (p, 512, events);

    // The right channel starts at index 512. Up to sample 299 the values must be exactly equal, so
    // a change applied even one sample early fails. After that only the last sample is compared,
    // which asks for a difference by then and not for a particular ramp.
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        for (uint32_t i = 0; i < 300; ++i)
            ASSERT_EQ (changed[ch * 512 + i], plain[ch * 512 + i]) << i;

        EXPECT_NE (changed[ch * 512 + 511], plain[ch * 512 + 511]);
    }

    double value = 0;
    ASSERT_TRUE (params->get_value (p, output, &value));
    EXPECT_EQ (value, -12.0);

    // Modulation of +6 dB on top: the base stays -12, the sound is louder than at -12.
    const auto atMinus12 = render (reference, 8, 512, [&] (int b, EventList& list) { if (b == 0) list.value (output, -12.0, 0); });
    // No value event is needed here, as p still holds the -12 it was given above. The modulation
    // is sent in the first block only and has to last through the rest.
    const auto modulated = render (p, 8, 512, [&] (int b, EventList& list) { if (b == 0) list.modulation (output, 6.0, 0); });
    ASSERT_TRUE (params->get_value (p, output, &value));
    EXPECT_EQ (value, -12.0);

    const auto energy = [] (const std::vector<float>& s, size_t from) { double e = 0; for (auto i = from; i < s.size(); ++i) e += s[i] * s[i]; return e; };
    // Skips 4096 / 1024 = 4 blocks, so that the change has settled before it is measured, and sums
    // both channels of the other four. Energy goes with the square of the level: 6 dB more is
    // about 3.98 times the energy, and 10 * log10 (3.98) is 6.
    EXPECT_NEAR (10.0 * std::log10 (energy (modulated, 4096) / energy (atMinus12, 4096)), 6.0, 0.5);

    for (auto* instance : { reference, p })
    {
        // CLAP's order: processing stops before deactivation, and deactivation comes before the
        // destroy in TearDown.
        instance->stop_processing (instance);
        instance->deactivate (instance);
    }
}

TEST_F (ClapClient, stateComesBackByteForByteThroughShortStreamsAndBadStatesAreRefused)
{
    const auto* p = create();
    const auto* params = ext<clap_plugin_params_t> (p, CLAP_EXT_PARAMS);
    const auto* state = ext<clap_plugin_state_t> (p, CLAP_EXT_STATE);
    const auto width = idOf (p, "Mid Width");

    EventList events;
    events.value (width, 150.0, 0);
    // The instance was never activated, so there is no process call to carry the event; flush
    // delivers it instead.
    params->flush (p, &events.in, nullptr);

    Bytes saved;
    ASSERT_TRUE (state->save (p, &saved.out));
    // More than 100 bytes at 7 a call take at least 15 writes, so the save really went through the
    // stream in pieces.
    ASSERT_GT (saved.data.size(), 100u);

    const auto* other = create();
    ASSERT_TRUE (ext<clap_plugin_state_t> (other, CLAP_EXT_STATE)->load (other, &saved.in));
    // The values changed without any event from the host, which has to be told to read them again.
    EXPECT_GE (miniHost.rescans, 1);
    double value = 0;
    ASSERT_TRUE (params->get_value (other, width, &value));
    EXPECT_EQ (value, 150.0);

    Bytes again;
    ASSERT_TRUE (ext<clap_plugin_state_t> (other, CLAP_EXT_STATE)->save (other, &again.out));
    // The second save comes from another instance, so equal bytes show that the load restored all
    // that a save writes.
    EXPECT_EQ (std::string (again.data.begin(), again.data.end()), std::string (saved.data.begin(), saved.data.end()));

    Bytes empty, truncated, random;
    // The first half of a good state: it begins correctly, and only the missing end can give it
    // away.
    truncated.data.assign (saved.data.begin(), saved.data.begin() + (long) saved.data.size() / 2);
    // A fixed seed, so the same 3000 bytes are tried on every run.
    juce::Random r (3);
    for (int i = 0; i < 3000; ++i)
        random.data.push_back ((char) r.nextInt (256));

    for (auto* bad : { &empty, &truncated, &random })
    {
        EXPECT_FALSE (ext<clap_plugin_state_t> (other, CLAP_EXT_STATE)->load (other, &bad->in));
        // A refused load must leave the instance as it was: 150 is still there after each of the
        // three.
        ASSERT_TRUE (params->get_value (other, width, &value));
        EXPECT_EQ (value, 150.0);
    }
}

TEST_F (ClapClient, theHostsScaleSizesTheEditorOnWindowsAndIsLeftToTheDisplayOnX11)
{
   #if JUCE_WINDOWS
    const auto* api = CLAP_WINDOW_API_WIN32;
   #else
    const auto* api = CLAP_WINDOW_API_X11;
   #endif
    const auto* p = create();
    const auto* gui = ext<clap_plugin_gui_t> (p, CLAP_EXT_GUI);
    ASSERT_TRUE (gui->create (p, api, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (p, &width, &height));

    // Asked for after create and with no parent window set. The answer is checked per platform
    // below, together with the size that follows from it.
    const auto applied = gui->set_scale (p, 1.5);
    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->get_size (p, &scaledWidth, &scaledHeight));

   #if JUCE_WINDOWS
    EXPECT_TRUE (applied);
    // Pixels are whole numbers, so the scaled size may be off by rounding: a width of 801 would
    // give 1201.5.
    EXPECT_NEAR (scaledWidth, width * 1.5, 2.0);
    EXPECT_NEAR (scaledHeight, height * 1.5, 2.0);
   #else
    EXPECT_FALSE (applied) << "X11: JUCE takes the display's scale itself";
    EXPECT_EQ (scaledWidth, width);
    EXPECT_EQ (scaledHeight, height);
   #endif

    gui->destroy (p);
}

#if JUCE_LINUX
TEST_F (ClapClient, givesTheHostJucesDescriptorsWhileAnInstanceLivesAndTakesThemBackAfter)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, parent);
    // The plug-in talks to the X server over a connection of its own, so the window must exist
    // there before its id is handed over. XSync waits until the server has handled the requests.
    XSync (display, False);

    const auto* first = create();
    const auto* second = create();
    const auto* gui = ext<clap_plugin_gui_t> (second, CLAP_EXT_GUI);
    const auto* fd = ext<clap_plugin_posix_fd_support_t> (second, CLAP_EXT_POSIX_FD_SUPPORT);
    ASSERT_TRUE (gui != nullptr && fd != nullptr);

    // One registration per descriptor for the process, however many instances.
    const auto registered = miniHost.fds;
    // A repeated descriptor makes the set smaller than the list: 5, 5 gives sizes 1 and 2.
    ASSERT_FALSE (registered.empty());
    EXPECT_EQ (std::set<int> (registered.begin(), registered.end()).size(), registered.size());

    ASSERT_TRUE (gui->create (second, CLAP_WINDOW_API_X11, false));
    clap_window_t window { CLAP_WINDOW_API_X11, {} };
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (second, &window));
    ASSERT_TRUE (gui->show (second));

    // Stands in for the host's event loop. It walks a copy of the list, because on_fd may register
    // or unregister descriptors and so change miniHost.fds during the walk. An idle descriptor
    // costs 2 ms a round, at most 100 ms over the 50 rounds.
    for (int round = 0; round < 50; ++round)
        for (auto f : std::vector<int> (miniHost.fds))
            if (pollfd pfd { f, POLLIN, 0 }; poll (&pfd, 1, 2) > 0)
                fd->on_fd (second, f, CLAP_POSIX_FD_READ);

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (second, &width, &height));
    EXPECT_GT (width, 100u);

    // The instance that held the registration goes first: the other takes it over.
    first->destroy (first);
    // The first instance created is at the front; without this TearDown would destroy it again.
    plugins.erase (plugins.begin());
    EXPECT_FALSE (miniHost.fds.empty());

    // The editor goes before its instance, and both before the parent window, since destroying an
    // X window destroys its children too.
    gui->destroy (second);
    second->destroy (second);
    plugins.clear();
    EXPECT_TRUE (miniHost.fds.empty()) << "descriptors left registered with the host after the last instance";
    EXPECT_TRUE (miniHost.timers.empty());

    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
#endif
