#pragma once

#include <atomic>
#include <span>

// Counts heap allocations and mutex locks made on the current thread while a Scope is alive.
// The whole test executable runs with replaced operator new/delete, malloc family and
// pthread_mutex_lock; unarmed they only forward, so other tests do not notice.
namespace allocationTrap
{
    struct Counts
    {
        long allocations = 0;
        long locks = 0;
    };

    Counts counts() noexcept;

    // The call stack of one trapped allocation or lock, as return addresses.
    struct Event
    {
        bool isLock = false;
        int depth = 0;
        void* frames[48] {};
    };

    // What the last Scope that recorded stacks saw, up to its first 256 events.
    std::span<const Event> events() noexcept;

    class Scope
    {
    public:
        // Recording stacks lets a test tell whose code allocated or locked (a plug-in's own JUCE takes
        // locks of its own that are none of ours).
        explicit Scope (bool recordStacks = false) noexcept;
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };
}
