#pragma once

#include <atomic>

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

    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };
}
