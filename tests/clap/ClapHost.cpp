/*
 * Loads a CLAP plug-in and plays the host around one instance of it. Library opens the module and
 * gets the factory, from which Host creates the plug-in; the plug-in calls back through tables of
 * plain functions that find their Host again through host_data. Audio work goes through
 * AudioThread::run, which blocks its caller but keeps serving the main thread, so a plug-in that
 * waits for a main-thread callback doesn't lock up. Events pushed by the plug-in gather in one
 * output list, which render and flush empty into received. Broken threading rules become recorded
 * faults and don't stop the run.
 */
#include "clap/ClapHost.h"

#include <juce_events/juce_events.h>

#include <cstring>

#if ! JUCE_WINDOWS
 #include <poll.h>
#endif

namespace clapHost
{
    juce::String pluginPath()
    {
        // A variable that is set but empty counts as unset, and the path compiled into the tests
        // is used.
        const auto installed = juce::SystemStats::getEnvironmentVariable ("VORNEL_TEST_INSTALLED_CLAP", {});
        return installed.isNotEmpty() ? installed : juce::String (VORNEL_CLAP_FILE);
    }

    //==============================================================================
    Library::Library (const juce::String& path)
    {
        // Each early return leaves entry null, which makes isLoaded() false and keeps the
        // destructor from calling deinit.
        if (! module.open (path))
            return;

        // clap_entry is exported data, not a function: the address found is the struct itself, so
        // it is cast and not called.
        auto* found = static_cast<const clap_plugin_entry*> (module.getFunction ("clap_entry"));

        // The order matters: the version is checked before any function of the entry is called,
        // and a null entry ends the test first.
        if (found == nullptr || ! clap_version_is_compatible (found->clap_version)
            || ! found->init (path.toRawUTF8()))
            return;

        // Stored only once init has succeeded, so that deinit is paired with it. The factory can
        // still be null here while isLoaded() is true; Host tests for that itself.
        entry = found;
        factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }

    Library::~Library()
    {
        // This runs before the module member is destroyed and the file unloaded. Every Host made
        // from the library must be gone by now, as its destructor still calls into the plug-in.
        if (entry != nullptr)
            entry->deinit();
    }

    //==============================================================================
    namespace
    {
        clap_event_header_t header (uint16_t type, uint32_t size, uint32_t time)
        {
            // The size is that of the whole concrete event, not of the header alone, because
            // readers copy that many bytes.
            return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        }
    }

    Event valueEvent (clap_id param, double value, uint32_t time)
    {
        Event e {};
        // The null cookie makes the plug-in find the parameter by its id. The four -1 are
        // wildcards for note id, port, channel and key, so the event applies to the parameter as a
        // whole.
        e.value = { header (CLAP_EVENT_PARAM_VALUE, sizeof (clap_event_param_value_t), time), param, nullptr, -1, -1, -1, -1, value };
        return e;
    }

    Event modEvent (clap_id param, double amount, uint32_t time)
    {
        Event e {};
        // Laid out as in valueEvent, but the last field is an offset on top of the parameter's
        // value and doesn't replace it.
        e.mod = { header (CLAP_EVENT_PARAM_MOD, sizeof (clap_event_param_mod_t), time), param, nullptr, -1, -1, -1, -1, amount };
        return e;
    }

    InputEvents::InputEvents()
    {
        // The callbacks get only the list, so ctx leads them back here. It holds this object's
        // address, which must not change while the plug-in uses the list.
        input.ctx = this;
        input.size = [] (const clap_input_events* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size(); };
        input.get = [] (const clap_input_events* l, uint32_t i) -> const clap_event_header_t*
        {
            auto& events = static_cast<InputEvents*> (l->ctx)->events;
            return i < events.size() ? &events[i].header : nullptr;
        };
    }

    void InputEvents::add (const Event& e)
    {
        // upper_bound finds the place after events of equal time, so those keep the order they
        // were added in. With times 0, 10 and 10, a new 10 goes to index 3 and a new 5 to index 1.
        auto at = std::upper_bound (events.begin(), events.end(), e.header.time,
                                    [] (uint32_t time, const Event& other) { return time < other.header.time; });
        events.insert (at, e);
    }

    OutputEvents::OutputEvents()
    {
        output.ctx = this;
        output.try_push = [] (const clap_output_events* l, const clap_event_header_t* e)
        {
            auto& self = *static_cast<OutputEvents*> (l->ctx);
            const auto index = self.count.load (std::memory_order_relaxed);

            // The upper limit keeps the copy below inside its slot, and the lower one makes sure
            // there is a whole header. A full list refuses the event and doesn't overwrite older
            // ones.
            if (e == nullptr || e->size > sizeof (Event) || e->size < sizeof (clap_event_header_t) || index == capacity)
            {
                ++self.refused;
                return false;
            }

            // Only e->size bytes are replaced; the rest of the slot keeps what it held, so read
            // just the union member that header.type names.
            std::memcpy (&self.slots[index], e, e->size);
            // The count rises after the copy and with release order, so take(), which loads it
            // with acquire, sees complete events.
            self.count.store (index + 1, std::memory_order_release);
            return true;
        };
    }

    std::vector<Event> OutputEvents::take()
    {
        const auto n = count.load (std::memory_order_acquire);
        std::vector<Event> result (slots.begin(), slots.begin() + (std::ptrdiff_t) n);
        // An event pushed between the load above and this store would be lost, so call this only
        // when the plug-in can't be pushing. Host does so after the process or flush call has
        // returned.
        count.store (0);
        return result;
    }

    //==============================================================================
    AudioThread::AudioThread (std::function<void()> serveMainThread)
        : serve (std::move (serveMainThread)),
          thread ([this]
          {
              id = std::this_thread::get_id();
              std::unique_lock lock (mutex);

              for (;;)
              {
                  // The condition is checked before sleeping too, so a job or a quit set before
                  // this thread got here isn't missed.
                  wake.wait (lock, [this] { return pending != nullptr || quit; });

                  // Only quit can have ended the wait here. A job that is pending when quit is set
                  // still runs first.
                  if (pending == nullptr)
                      return;

                  // The work runs unlocked. Otherwise run() couldn't take the mutex back after its
                  // first timeout and would stop serving the main thread until the work ended.
                  lock.unlock();
                  (*pending)();
                  lock.lock();
                  // Cleared only after the work has returned, since this is the sign run() waits
                  // for before the caller's function may go out of scope.
                  pending = nullptr;
                  wake.notify_all();
              }
          })
    {
        // Holds the constructor until the new thread has stored its id, so isCurrent() gives the
        // right answer from the first call. A default id stands for no thread.
        while (id.load() == std::thread::id())
            std::this_thread::yield();
    }

    AudioThread::~AudioThread()
    {
        {
            // Setting quit under the mutex keeps it from slipping in between the thread's check
            // and its sleep, where the wake-up would be lost.
            std::lock_guard lock (mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void AudioThread::run (const std::function<void()>& work)
    {
        // Already on the audio thread, waiting for the loop to pick up the job would never end, so
        // the work is called directly.
        if (isCurrent())
        {
            work();
            return;
        }

        std::unique_lock lock (mutex);
        // Only the address is kept, which is enough because this call doesn't return before the
        // work is done. There is one slot, so a second job must not be handed over meanwhile.
        pending = &work;
        wake.notify_all();

        // Wakes at once when the job is done, and otherwise serves the main thread about once a
        // millisecond. The mutex is free during serve(), so the audio thread can finish in the
        // meantime.
        while (! wake.wait_for (lock, std::chrono::milliseconds (1), [this] { return pending == nullptr; }))
        {
            lock.unlock();
            serve();
            lock.lock();
        }
    }

    //==============================================================================
    namespace
    {
        bool isAudioFlag (Host& h) { return h.audioThread().isCurrent(); }
    }

    Host& Host::of (const clap_host* h) { return *static_cast<Host*> (h->host_data); }

    void Host::fault (const juce::String& what) const
    {
        // Faults arise on both the main and the audio thread, hence the lock. Equal texts are kept
        // once, so a fault repeated in each block gives a single entry.
        std::lock_guard lock (faultLock);
        faultList.addIfNotAlreadyThere (what);
    }

    juce::StringArray Host::faults() const
    {
        std::lock_guard lock (faultLock);
        return faultList;
    }

    // Records the fault and also returns false. Timer and file-descriptor calls are refused on
    // that answer, while calls that only notify the host are still counted.
    bool Host::onMainThread (const char* what)
    {
        if (std::this_thread::get_id() == mainThread)
            return true;

        fault (juce::String (what) + " called off the main thread");
        return false;
    }

    // The tables are static, so a pointer given out stays valid and serves every Host; their
    // lambdas capture nothing and must find the instance through the clap_host they are passed.
    const void* Host::getExtension (const clap_host* h, const char* id)
    {
        static const clap_host_thread_check threadCheck {
            [] (const clap_host* hh) { return std::this_thread::get_id() == of (hh).mainThread; },
            [] (const clap_host* hh) { return isAudioFlag (of (hh)); }
        };
        static const clap_host_log log {
            [] (const clap_host* hh, clap_log_severity severity, const char* message)
            {
                if (severity >= CLAP_LOG_WARNING)
                    of (hh).fault ("log " + juce::String (severity) + ": " + juce::String::fromUTF8 (message));
            }
        };
        static const clap_host_params params {
            [] (const clap_host* hh, clap_param_rescan_flags flags)
            {
                auto& self = of (hh);
                self.onMainThread ("params.rescan");

                // CLAP allows this flag only while the plug-in is deactivated, since it can mean
                // that parameters were added or removed.
                if ((flags & CLAP_PARAM_RESCAN_ALL) != 0 && self.active)
                    self.fault ("params.rescan(ALL) while active");

                // Flags from several rescans add up here.
                self.heard.rescanFlags |= flags;
            },
            [] (const clap_host* hh, clap_id, clap_param_clear_flags) { of (hh).onMainThread ("params.clear"); },
            [] (const clap_host* hh)
            {
                auto& self = of (hh);

                // On the audio thread a plug-in can send its events from process, so CLAP forbids
                // this request there.
                if (self.audio.isCurrent())
                    self.fault ("params.request_flush called from the audio thread");

                ++self.heard.flushRequests;
                // Just a note for later: the flush itself happens in serveMainThread, never inside
                // the plug-in's own call.
                self.wantsFlush = true;
            }
        };
        static const clap_host_state state {
            [] (const clap_host* hh) { auto& self = of (hh); self.onMainThread ("state.mark_dirty"); ++self.heard.dirtyMarks; }
        };
        static const clap_host_latency latency {
            [] (const clap_host* hh) { auto& self = of (hh); self.onMainThread ("latency.changed"); ++self.heard.latencyChanges; }
        };
        static const clap_host_tail tail {
            [] (const clap_host* hh)
            {
                auto& self = of (hh);
                if (! self.audio.isCurrent())
                    self.fault ("tail.changed called off the audio thread");
                ++self.heard.tailChanges;
            }
        };
        static const clap_host_gui gui {
            [] (const clap_host* hh) { ++of (hh).heard.resizeHintChanges; },
            [] (const clap_host* hh, uint32_t width, uint32_t height)
            {
                auto& self = of (hh);
                // The request is accepted and its size stored, but no window is resized here.
                self.heard.requestedWidth = width;
                self.heard.requestedHeight = height;
                return true;
            },
            [] (const clap_host*) { return true; },
            [] (const clap_host*) { return true; },
            [] (const clap_host* hh, bool) { ++of (hh).heard.guiClosed; }
        };
        static const clap_host_timer_support timers {
            [] (const clap_host* hh, uint32_t period, clap_id* timerId)
            {
                auto& self = of (hh);
                // A refused call uses up no id and leaves *timerId untouched.
                if (! self.onMainThread ("timer_support.register_timer") || timerId == nullptr)
                    return false;
                *timerId = self.nextTimer++;
                // A period of 0 becomes 1 ms, so that the due time moves forward. The first call
                // comes one period from now: registered at 1000 with a period of 30, it is due at
                // 1030.
                const auto milliseconds = std::max<uint32_t> (period, 1);
                self.timers[*timerId] = { milliseconds, juce::Time::getMillisecondCounterHiRes() + milliseconds };
                return true;
            },
            [] (const clap_host* hh, clap_id timerId)
            {
                auto& self = of (hh);
                return self.onMainThread ("timer_support.unregister_timer") && self.timers.erase (timerId) == 1;
            }
        };
       #if ! JUCE_WINDOWS
        static const clap_host_posix_fd_support fds {
            [] (const clap_host* hh, int fd, clap_posix_fd_flags_t flags)
            {
                auto& self = of (hh);
                // emplace leaves an existing entry alone, so registering the same descriptor twice
                // returns false and keeps the first flags.
                return self.onMainThread ("posix_fd_support.register_fd") && self.fds.emplace (fd, flags).second;
            },
            [] (const clap_host* hh, int fd, clap_posix_fd_flags_t flags)
            {
                auto& self = of (hh);
                // Looked up first because the assignment below would otherwise add a descriptor
                // that was never registered.
                if (! self.onMainThread ("posix_fd_support.modify_fd") || self.fds.count (fd) == 0)
                    return false;
                self.fds[fd] = flags;
                return true;
            },
            [] (const clap_host* hh, int fd)
            {
                auto& self = of (hh);
                return self.onMainThread ("posix_fd_support.unregister_fd") && self.fds.erase (fd) == 1;
            }
        };
       #endif
        static const clap_host_audio_ports audioPorts {
            [] (const clap_host* hh, uint32_t) { of (hh).onMainThread ("audio_ports.is_rescan_flag_supported"); return true; },
            [] (const clap_host* hh, uint32_t) { of (hh).onMainThread ("audio_ports.rescan"); }
        };
        static const clap_host_remote_controls remoteControls {
            [] (const clap_host* hh) { auto& self = of (hh); self.onMainThread ("remote_controls.changed"); ++self.heard.remoteControlChanges; },
            [] (const clap_host* hh, clap_id) { of (hh).onMainThread ("remote_controls.suggest_page"); }
        };

        auto& self = of (h);
        // std::string can't be built from null, so a null id becomes a name that matches nothing
        // and ends in nullptr.
        const std::string name (id == nullptr ? "" : id);

        if (name == CLAP_EXT_THREAD_CHECK) return &threadCheck;
        if (name == CLAP_EXT_LOG) return &log;
        if (name == CLAP_EXT_PARAMS) return &params;
        if (name == CLAP_EXT_STATE) return &state;
        if (name == CLAP_EXT_LATENCY) return &latency;
        if (name == CLAP_EXT_TAIL) return &tail;
        if (name == CLAP_EXT_GUI) return &gui;
        if (name == CLAP_EXT_AUDIO_PORTS) return &audioPorts;
        if (name == CLAP_EXT_REMOTE_CONTROLS) return &remoteControls;
        if (name == CLAP_EXT_TIMER_SUPPORT) return self.offersEventLoop ? &timers : nullptr;
       #if ! JUCE_WINDOWS
        if (name == CLAP_EXT_POSIX_FD_SUPPORT) return self.offersEventLoop ? &fds : nullptr;
       #endif
        return nullptr;
    }

    // serveMainThread gets false here because it then runs inside AudioThread::run, where a flush
    // would call run again while its single slot is taken.
    Host::Host (Library& lib, Options options)
        : offersEventLoop (options.offersEventLoop), library (lib), audio ([this] { serveMainThread (false); })
    {
        // The struct has to be filled before create_plugin, as the plug-in keeps its address and
        // may call back from init.
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "Vornel test host";
        host.vendor = "Ostrelle";
        host.url = "https://ostrelle.com/";
        host.version = "1.0";
        host.get_extension = getExtension;
        // Restart and process requests are only counted; whoever uses the Host decides whether to
        // call restart() or render().
        host.request_restart = [] (const clap_host* h) { ++of (h).heard.restartRequests; };
        host.request_process = [] (const clap_host* h) { ++of (h).heard.processRequests; };
        host.request_callback = [] (const clap_host* h)
        {
            ++of (h).heard.callbackRequests;
            // Several requests made before the next serving lead to one on_main_thread call.
            of (h).wantsCallback = true;
        };

        // The plug-in stays null here, as it does after a failed creation or init, so check it
        // before use.
        if (library.factory == nullptr)
            return;

        plugin = library.factory->create_plugin (library.factory, &host, options.id);

        // A plug-in whose init fails must still be destroyed. Setting the pointer to null keeps
        // the destructor from doing it a second time.
        if (plugin != nullptr && ! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
        }
    }

    Host::~Host()
    {
        if (plugin == nullptr)
            return;

        // CLAP wants a plug-in deactivated before it is destroyed. The audio thread, a member, is
        // still running at this point and can take the stop call.
        if (active)
            deactivate();

        plugin->destroy (plugin);
    }

    bool Host::activate (double sampleRate, uint32_t minimum, uint32_t maximum)
    {
        jassert (! active);
        active = plugin->activate (plugin, sampleRate, minimum, maximum);

        if (active)
        {
            // Remembered only on success, so restart() repeats the last settings that worked.
            rate = sampleRate;
            minFrames = minimum;
            maxFrames = maximum;
            steadyTime = 0;
        }

        return active;
    }

    void Host::deactivate()
    {
        // stop_processing belongs to the audio thread and deactivate to the main thread, in this
        // order. It is skipped if processing never started.
        if (processing)
            audio.run ([this] { plugin->stop_processing (plugin); });

        processing = false;
        plugin->deactivate (plugin);
        active = false;
    }

    bool Host::restart()
    {
        if (active)
            deactivate();

        // Needs an earlier activate that succeeded, since the rate is 0 until then. If this one
        // fails, the plug-in stays inactive.
        return activate (rate, minFrames, maxFrames);
    }

    std::vector<ParamInfo> Host::params() const
    {
        std::vector<ParamInfo> result;

        if (auto* ext = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
            for (uint32_t i = 0, n = ext->count (plugin); i < n; ++i)
            {
                // An index without info is recorded and left out, so positions in the result can
                // differ from the plug-in's own indices.
                ParamInfo p;
                if (ext->get_info (plugin, i, &p.info))
                    result.push_back (p);
                else
                    fault ("no info for parameter " + juce::String (i));
            }

        return result;
    }

    clap_param_info_t Host::param (const juce::String& name) const
    {
        // Asks the plug-in for the whole list on each call; if two parameters share a name, the
        // first is returned.
        for (const auto& p : params())
            if (p.name() == name)
                return p.info;

        fault ("no parameter " + name);
        clap_param_info_t none {};
        none.id = CLAP_INVALID_ID;
        return none;
    }

    double Host::value (const juce::String& name) const
    {
        // This is what the caller gets when there is no extension or get_value fails without
        // writing. An unknown name records a fault in param() as well, which then passes on
        // CLAP_INVALID_ID.
        double v = -1.0e300;
        const auto* ext = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
        if (ext == nullptr || ! ext->get_value (plugin, param (name).id, &v))
            fault ("no value for " + name);
        return v;
    }

    void Host::flush (const InputEvents& in)
    {
        const auto* ext = extension<clap_plugin_params> (CLAP_EXT_PARAMS);

        if (ext == nullptr)
        {
            fault ("no params extension");
            return;
        }

        // Capturing by reference works because run() returns only after the work has finished.
        if (active)
            audio.run ([&] { ext->flush (plugin, in.list(), outputs.list()); });
        else
            ext->flush (plugin, in.list(), outputs.list());

        const auto pushed = outputs.take();
        received.insert (received.end(), pushed.begin(), pushed.end());
    }

    namespace
    {
        // Serves both directions: saving uses bytes and chunk, while position and failReading
        // matter only for loading.
        struct Stream
        {
            std::vector<uint8_t>* bytes;
            size_t chunk;
            size_t position = 0;
            bool failReading = false;
        };
    }

    std::vector<uint8_t> Host::saveState (size_t chunk)
    {
        std::vector<uint8_t> bytes;
        Stream s { &bytes, chunk };
        clap_ostream out { &s, [] (const clap_ostream* o, const void* data, uint64_t size) -> int64_t
        {
            auto& st = *static_cast<Stream*> (o->ctx);
            // Takes at most one chunk and reports how much, so the plug-in must offer the rest
            // again. With 10 bytes and a chunk of 4, the calls return 4, 4 and 2.
            const auto n = (size_t) std::min<uint64_t> (size, st.chunk);
            st.bytes->insert (st.bytes->end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + n);
            return (int64_t) n;
        } };

        const auto* ext = extension<clap_plugin_state> (CLAP_EXT_STATE);
        if (ext == nullptr || ! ext->save (plugin, &out))
            fault ("state.save failed");
        // After a failure this still holds whatever was written before it.
        return bytes;
    }

    bool Host::loadState (const std::vector<uint8_t>& bytes, size_t chunk, bool failReading)
    {
        auto copy = bytes;
        // With failReading, 10 bytes and a chunk of 4, reads give 4 and 4, then -1 because
        // position 8 is past the half, 5. A single read large enough for everything succeeds
        // first, so pass a small chunk to break off midway.
        Stream s { &copy, chunk, 0, failReading };
        clap_istream in { &s, [] (const clap_istream* i, void* data, uint64_t size) -> int64_t
        {
            auto& st = *static_cast<Stream*> (i->ctx);

            // A failing stream breaks off halfway, as a file on a vanished disk would.
            if (st.failReading && st.position >= st.bytes->size() / 2)
                return -1;

            // At the end of the data n is 0, which tells the plug-in that the stream is finished.
            const auto n = (size_t) std::min<uint64_t> ({ size, (uint64_t) st.chunk, (uint64_t) (st.bytes->size() - st.position) });
            std::memcpy (data, st.bytes->data() + st.position, n);
            st.position += n;
            return (int64_t) n;
        } };

        const auto* ext = extension<clap_plugin_state> (CLAP_EXT_STATE);
        return ext != nullptr && ext->load (plugin, &in);
    }

    // When mayFlush is false, the && at the end skips the exchange, so a flush request stays set
    // until pump() serves it.
    void Host::serveMainThread (bool mayFlush)
    {
        // The flag is cleared before the call, so a request made from within on_main_thread is
        // kept for the next round.
        if (wantsCallback.exchange (false))
            plugin->on_main_thread (plugin);

        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto* timerExt = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);

        // Copies: the plug-in may register or drop timers from its callback.
        for (auto [id, timer] : std::map<clap_id, Timer> (timers))
            if (now >= timer.due && timers.count (id) != 0)
            {
                // Set before the callback, because the plug-in may unregister the timer there and
                // writing afterwards would bring it back. Counting from now drops missed periods:
                // due at 100 with a period of 10 and served at 135, it is next due at 145.
                timers[id].due = now + timer.period;
                if (timerExt != nullptr)
                    timerExt->on_timer (plugin, id);
            }

       #if ! JUCE_WINDOWS
        if (! fds.empty())
        {
            std::vector<pollfd> polled;
            for (const auto& [fd, flags] : fds)
                polled.push_back ({ fd, (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0)
                                               | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });

            // The timeout of 0 makes poll return at once, so this never holds up the main thread.
            if (poll (polled.data(), (nfds_t) polled.size(), 0) > 0)
                if (const auto* fdExt = extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT))
                    for (const auto& p : polled)
                        if (p.revents != 0 && fds.count (p.fd) != 0)
                        {
                            // An earlier on_fd in this round may have unregistered the descriptor,
                            // hence the second look in fds. Errors and hang-ups are reported by
                            // poll even though they weren't asked for.
                            clap_posix_fd_flags_t happened = 0;
                            if ((p.revents & POLLIN) != 0) happened |= CLAP_POSIX_FD_READ;
                            if ((p.revents & POLLOUT) != 0) happened |= CLAP_POSIX_FD_WRITE;
                            if ((p.revents & (POLLERR | POLLHUP)) != 0) happened |= CLAP_POSIX_FD_ERROR;
                            fdExt->on_fd (plugin, p.fd, happened);
                        }
        }
       #endif

        // A flush asked for while processing rides on the next process call.
        if (mayFlush && wantsFlush.exchange (false))
            flush (InputEvents {});
    }

    void Host::pump (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        // The loop tests at its end, so pump (0) still serves one round.
        do
        {
            serveMainThread (true);

            // The test's own windows (and on Windows the plug-in's, which share this thread's queue).
            if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
                mm->runDispatchLoopUntil (1);
            else
                juce::Thread::sleep (1);
        }
        while (juce::Time::getMillisecondCounterHiRes() < end);
    }

    bool Host::pumpUntil (const std::function<bool()>& done, int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

        // The condition is tested before the clock, so it costs no time if it already holds and
        // gets a last check after the final pump.
        while (! done())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            pump (5);
        }

        return true;
    }

    clap_process_status Host::processBlock (float* const* in, float* const* out, uint32_t channels, uint32_t frames,
                                            const clap_input_events* events)
    {
        // The CLAP struct has no const channel pointers, hence the cast. Only 32-bit data is
        // given, on one input and one output port with equal channel counts.
        clap_audio_buffer_t input { const_cast<float**> (in), nullptr, channels, 0, 0 };
        clap_audio_buffer_t output { const_cast<float**> (out), nullptr, channels, 0, 0 };
        clap_process_t p {};
        p.steady_time = steadyTime;
        p.frames_count = frames;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = events;
        p.out_events = outputs.list();
        // steady_time is the position before this block: blocks of 512 see 0, 512, 1024. It runs
        // on across renders until the next activate.
        steadyTime += frames;
        return plugin->process (plugin, &p);
    }

    juce::AudioBuffer<float> Host::render (const Render& job)
    {
        // Beyond this, blockSizes must hold at least one size and all must be positive, or the
        // loop below couldn't move forward.
        jassert (active && job.input != nullptr);
        const auto& input = *job.input;
        const auto channels = input.getNumChannels();
        juce::AudioBuffer<float> output (channels, input.getNumSamples());
        // Out of place, the plug-in must write every sample it is given: start from a value it never makes.
        output.clear();
        if (job.inPlace)
            output.makeCopyOf (input);
        else
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::fill (output.getWritePointer (ch), 1234.5f, output.getNumSamples());

        audio.run ([&]
        {
            // Started once and left running until deactivate(), so successive renders continue the
            // same stream.
            if (! processing)
                processing = plugin->start_processing (plugin);

            if (! processing)
            {
                fault ("start_processing refused");
                return;
            }
            size_t nextSize = 0, nextEvent = 0;
            InputEvents events;
            // Room for all events in one block, so add() needn't allocate between blocks.
            events.events.reserve (job.events.size() + 1);
            std::vector<const float*> in ((size_t) channels);
            std::vector<float*> out ((size_t) channels);

            for (int start = 0; start < input.getNumSamples();)
            {
                // Sizes are used in turn and cut to what is left and to maxFrames. For 1000
                // samples, sizes 512 and 100 and a maximum of 1024, the blocks are 512, 100 and
                // 388.
                const auto n = std::min ({ job.blockSizes[nextSize++ % job.blockSizes.size()],
                                           input.getNumSamples() - start, (int) maxFrames });
                events.clear();

                while (nextEvent < job.events.size() && job.events[nextEvent].first < start + n)
                {
                    auto e = job.events[nextEvent++].second;
                    // Times count from the start of the block: an event at sample 600 in a block
                    // from 512 gets time 88. One before the block is moved to 0, and one at or
                    // past the end of the input is never sent.
                    e.header.time = (uint32_t) std::max<int64_t> (0, job.events[nextEvent - 1].first - start);
                    events.add (e);
                }

                for (int ch = 0; ch < channels; ++ch)
                {
                    out[(size_t) ch] = output.getWritePointer (ch, start);
                    // In place, both pointers name the same memory, which already holds a copy of
                    // the input.
                    in[(size_t) ch] = job.inPlace ? out[(size_t) ch] : input.getReadPointer (ch, start);
                }

                // Placed right at the process call, so the preparation of events and pointers
                // above stays outside.
                if (job.aroundProcess)
                    job.aroundProcess (true);

                const auto status = processBlock (const_cast<float* const*> (in.data()), out.data(), (uint32_t) channels,
                                                  (uint32_t) n, events.list());

                if (job.aroundProcess)
                    job.aroundProcess (false);

                if (status == CLAP_PROCESS_ERROR)
                {
                    // The return leaves only the lambda: later blocks keep their starting
                    // contents, and events pushed so far are still collected below.
                    fault ("process failed at sample " + juce::String (start));
                    return;
                }

                start += n;
            }
        });

        const auto pushed = outputs.take();
        received.insert (received.end(), pushed.begin(), pushed.end());
        return output;
    }
}
