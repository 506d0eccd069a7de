#pragma once

// A small CLAP host, written from the headers: it loads a .clap as a DAW does, answers the plug-in's
// calls on the threads the headers name and records every call made on the wrong one.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <clap/clap.h>
#include <clap/ext/draft/remote-controls.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace clapHost
{
    // The built plug-in file, or an installed copy of it (the packaging tests point here at an unpacked package).
    juce::String pluginPath();

    inline constexpr const char* pluginId = "com.ostrelle.vornel-imager";

    // The loaded file: its entry initialised once, left when the last user goes.
    class Library
    {
    public:
        explicit Library (const juce::String& path = pluginPath());
        ~Library();

        bool isLoaded() const noexcept { return entry != nullptr; }
        const clap_plugin_entry* entry = nullptr;
        const clap_plugin_factory* factory = nullptr;
        juce::DynamicLibrary module;

        JUCE_DECLARE_NON_COPYABLE (Library)
    };

    // One event of any kind, as the plug-in reads or writes it.
    union Event
    {
        clap_event_header_t header;
        clap_event_param_value_t value;
        clap_event_param_mod_t mod;
        clap_event_param_gesture_t gesture;
        clap_event_transport_t transport;
    };

    Event valueEvent (clap_id param, double value, uint32_t time = 0);
    Event modEvent (clap_id param, double amount, uint32_t time = 0);

    // An input list the plug-in reads; events sorted by time.
    class InputEvents
    {
    public:
        InputEvents();
        void add (const Event& e);
        void clear() noexcept { events.clear(); }
        const clap_input_events* list() const noexcept { return &input; }
        std::vector<Event> events;

    private:
        clap_input_events input {};
    };

    // An output list that never allocates while the plug-in pushes into it.
    class OutputEvents
    {
    public:
        OutputEvents();
        const clap_output_events* list() const noexcept { return &output; }
        // What was pushed since the last call, in order.
        std::vector<Event> take();

    private:
        static constexpr size_t capacity = 4096;
        std::array<Event, capacity> slots {};
        std::atomic<size_t> count { 0 };
        std::atomic<long> refused { 0 };
        clap_output_events output {};

        friend class Host;
    };

    // Runs work on a thread of its own, the host's audio thread; the caller's thread, the host's main
    // thread, keeps serving the plug-in's timers, files and callbacks while it waits.
    class AudioThread
    {
    public:
        explicit AudioThread (std::function<void()> serveMainThread);
        ~AudioThread();

        void run (const std::function<void()>& work);
        bool isCurrent() const noexcept { return std::this_thread::get_id() == id.load(); }

    private:
        std::function<void()> serve;
        std::mutex mutex;
        std::condition_variable wake;
        const std::function<void()>* pending = nullptr;
        bool quit = false;
        std::atomic<std::thread::id> id;
        std::thread thread;
    };

    struct ParamInfo
    {
        clap_param_info_t info {};
        juce::String name() const { return info.name; }
    };

    // One plug-in instance with the host around it. Make it on the thread that stays the main thread.
    class Host
    {
    public:
        struct Options
        {
            const char* id = pluginId;
            // A host without timer and file-descriptor support leaves the plug-in to run its own event loop.
            bool offersEventLoop = true;
        };

        explicit Host (Library& library) : Host (library, Options {}) {}
        Host (Library& library, Options options);
        ~Host();

        const clap_plugin* plugin = nullptr;

        template <typename Extension>
        const Extension* extension (const char* id) const
        {
            return plugin == nullptr ? nullptr : static_cast<const Extension*> (plugin->get_extension (plugin, id));
        }

        // Main thread.
        bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
        void deactivate();
        bool isActive() const noexcept { return active; }
        // Deactivates and activates again at the same settings, as a host answers request_restart.
        bool restart();

        std::vector<ParamInfo> params() const;
        // The parameter of that display name; a fault when there is none.
        clap_param_info_t param (const juce::String& name) const;
        double value (const juce::String& name) const;

        // Parameter events outside processing: on the audio thread while active, on this one otherwise.
        void flush (const InputEvents& in);

        // The state through streams that move at most `chunk` bytes a call.
        std::vector<uint8_t> saveState (size_t chunk = SIZE_MAX);
        bool loadState (const std::vector<uint8_t>& bytes, size_t chunk = SIZE_MAX, bool failReading = false);

        // Serves timers, files, callbacks and flush requests for about `milliseconds`.
        void pump (int milliseconds = 0);
        // Serves them until `done` holds, for at most `milliseconds`; whether it came to hold.
        bool pumpUntil (const std::function<bool()>& done, int milliseconds = 3000);

        // Audio: events are given at their sample in the whole input; blocks follow `blockSizes` in turn.
        struct Render
        {
            const juce::AudioBuffer<float>* input = nullptr;
            std::vector<int> blockSizes { 512 };
            bool inPlace = false;
            std::vector<std::pair<int64_t, Event>> events; // sorted by sample
            // Called on the audio thread around each process call (the trap arms here).
            std::function<void (bool before)> aroundProcess;
        };
        juce::AudioBuffer<float> render (const Render& job);

        // Everything the plug-in has told the host so far.
        struct Heard
        {
            std::atomic<int> restartRequests { 0 }, processRequests { 0 }, callbackRequests { 0 }, flushRequests { 0 };
            std::atomic<int> latencyChanges { 0 }, tailChanges { 0 }, dirtyMarks { 0 }, remoteControlChanges { 0 };
            std::atomic<int> resizeHintChanges { 0 }, guiClosed { 0 };
            std::atomic<uint32_t> rescanFlags { 0 };
            std::atomic<uint32_t> requestedWidth { 0 }, requestedHeight { 0 };
        } heard;

        // Output events from process and flush, as the host received them.
        std::vector<Event> received;

        // Calls made on a thread the headers forbid, messages of warning level or worse, and calls of
        // the plug-in's that failed where they must not.
        juce::StringArray faults() const;

        AudioThread& audioThread() { return audio; }
        double sampleRate() const noexcept { return rate; }

    private:
        static const void* getExtension (const clap_host*, const char*);
        static Host& of (const clap_host*);
        void fault (const juce::String& what) const;
        bool onMainThread (const char* what);
        void serveMainThread (bool mayFlush);
        clap_process_status processBlock (float* const* in, float* const* out, uint32_t channels, uint32_t frames,
                                          const clap_input_events* events);

        const bool offersEventLoop;
        Library& library;
        clap_host host {};
        const std::thread::id mainThread = std::this_thread::get_id();
        AudioThread audio;
        bool active = false, processing = false;
        double rate = 0.0;
        uint32_t minFrames = 1, maxFrames = 1;
        int64_t steadyTime = 0;
        OutputEvents outputs;
        std::atomic<bool> wantsFlush { false }, wantsCallback { false };

        struct Timer
        {
            uint32_t period;
            double due;
        };
        std::map<clap_id, Timer> timers;
        clap_id nextTimer = 1;
        std::map<int, uint32_t> fds;

        mutable std::mutex faultLock;
        mutable juce::StringArray faultList;

        JUCE_DECLARE_NON_COPYABLE (Host)
    };
}
