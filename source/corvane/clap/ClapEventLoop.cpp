#include "ClapEventLoop.h"

#include <juce_core/system/juce_TargetPlatform.h>

#include <clap/ext/posix-fd-support.h>
#include <clap/ext/timer-support.h>

#if JUCE_LINUX || JUCE_BSD
 // JUCE's own Linux message-thread helpers need the X11 declarations its GUI module keeps internal.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <algorithm>
 #include <vector>

namespace corvane::clap
{
    namespace
    {
        // The process's one registration of JUCE's file descriptors with a host: every instance could
        // register them, but one callback per descriptor is what JUCE's loop expects. The first instance
        // whose host offers file-descriptor support holds them; when it goes, the next one takes them over.
        class FdRegistry final : private juce::LinuxEventLoopInternal::Listener
        {
        public:
            FdRegistry() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }
            ~FdRegistry() override { juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this); }

            struct Holder
            {
                const clap_plugin_t* plugin;
                const clap_host_t* host;
                const clap_host_posix_fd_support_t* fds;
            };

            void add (Holder holder)
            {
                release();
                holders.push_back (holder);
                attach();
            }

            void remove (const clap_plugin_t* plugin)
            {
                release();
                holders.erase (std::remove_if (holders.begin(), holders.end(), [plugin] (const Holder& h) { return h.plugin == plugin; }),
                               holders.end());
                attach();
            }

        private:
            void fdCallbacksChanged() override
            {
                release();
                attach();
            }

            void attach()
            {
                if (holders.empty())
                    return;

                for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                    if (holders.front().fds->register_fd (holders.front().host, fd, CLAP_POSIX_FD_READ))
                        registered.push_back (fd);
            }

            void release()
            {
                if (! holders.empty())
                    for (auto fd : registered)
                        holders.front().fds->unregister_fd (holders.front().host, fd);

                registered.clear();
            }

            std::vector<Holder> holders;
            std::vector<int> registered;
        };
    }

    struct EventLoop::Impl
    {
        Impl (const clap_host_t* h, const clap_plugin_t* p)
            : plugin (p), host (h),
              fds (static_cast<const clap_host_posix_fd_support_t*> (h->get_extension (h, CLAP_EXT_POSIX_FD_SUPPORT))),
              timers (static_cast<const clap_host_timer_support_t*> (h->get_extension (h, CLAP_EXT_TIMER_SUPPORT)))
        {
            if (fds != nullptr && (fds->register_fd == nullptr || fds->unregister_fd == nullptr))
                fds = nullptr;

            if (timers != nullptr && (timers->register_timer == nullptr || timers->unregister_timer == nullptr))
                timers = nullptr;

            if (fds == nullptr && timers == nullptr)
            {
                ownThread = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>();
                return;
            }

            // Stops JUCE's own message thread while any instance is driven by its host.
            hostLoop = std::make_unique<juce::SharedResourcePointer<juce::HostDrivenEventLoop>>();

            if (fds != nullptr)
                registry->add ({ plugin, host, fds });

            // Without descriptors, JUCE's queue is emptied on the host's timer, as the LV2 client does on idle.
            // With them, a slow timer still catches anything the descriptors did not wake.
            if (timers != nullptr && ! timers->register_timer (host, fds != nullptr ? 250 : 10, &timer))
                timer = CLAP_INVALID_ID;
        }

        ~Impl()
        {
            if (timer != CLAP_INVALID_ID)
                timers->unregister_timer (host, timer);

            if (fds != nullptr)
                registry->remove (plugin);
        }

        const clap_plugin_t* plugin;
        const clap_host_t* host;
        const clap_host_posix_fd_support_t* fds;
        const clap_host_timer_support_t* timers;
        clap_id timer = CLAP_INVALID_ID;
        juce::SharedResourcePointer<FdRegistry> registry;
        std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> ownThread;
        std::unique_ptr<juce::SharedResourcePointer<juce::HostDrivenEventLoop>> hostLoop;
    };

    EventLoop::EventLoop (const clap_host_t* host, const clap_plugin_t* plugin)
        : impl (std::make_unique<Impl> (host, plugin))
    {
    }

    EventLoop::~EventLoop() = default;

    bool EventLoop::drivenByHost() const noexcept
    {
        return impl->hostLoop != nullptr;
    }

    void EventLoop::onFd (int fd)
    {
        if (impl->hostLoop == nullptr)
            return;

        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

    void EventLoop::onTimer (clap_id timer)
    {
        if (impl->hostLoop != nullptr && timer == impl->timer)
            (*impl->hostLoop)->processPendingEvents();
    }
}

#else

namespace corvane::clap
{
    // Windows: JUCE's messages go through the host's own Win32 message loop.
    struct EventLoop::Impl
    {
    };

    EventLoop::EventLoop (const clap_host_t*, const clap_plugin_t*) {}
    EventLoop::~EventLoop() = default;
    bool EventLoop::drivenByHost() const noexcept { return true; }
    void EventLoop::onFd (int) {}
    void EventLoop::onTimer (clap_id) {}
}

#endif
