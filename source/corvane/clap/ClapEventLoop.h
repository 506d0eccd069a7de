#pragma once

#include <clap/clap.h>

#include <memory>

namespace corvane::clap
{
    // JUCE's events on Linux: with the host's file-descriptor or timer support they run on the host's main
    // thread, as JUCE's VST3 client does with the host's run loop; without either, JUCE's own message
    // thread runs them, as its LV2 client does. Elsewhere this does nothing. One per plug-in instance,
    // made and dropped on the main thread.
    class EventLoop
    {
    public:
        EventLoop (const clap_host_t* host, const clap_plugin_t* plugin);
        ~EventLoop();

        // Whether JUCE's message thread is the host's main thread.
        bool drivenByHost() const noexcept;

        void onFd (int fd);
        void onTimer (clap_id timer);

        struct Impl;

    private:
        std::unique_ptr<Impl> impl;
    };
}
