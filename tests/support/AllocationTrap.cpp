/*
 * Puts counting versions of the malloc family, operator new and pthread_mutex_lock in front of
 * glibc's, each forwarding to the real function afterwards. A Scope arms the calling thread
 * through thread-local flags, while the counters and the event array are shared by the whole
 * process. An armed call bumps its counter and, when stacks are wanted, passes through record() to
 * store a backtrace. The results outlive the Scope, so they can be read until the next one resets
 * them.
 */
#include "AllocationTrap.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <pthread.h>

// glibc's own entry points, so the replacements below can forward without recursing.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
    int vornelRealMutexLock (pthread_mutex_t*);
}

// pthread_mutex_lock's default version is the one we replace; reach the implementation by its older alias.
__asm__ (".symver vornelRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace allocationTrap
{
    namespace
    {
        // Constant initialisation lets malloc read these flags at any moment, even before static
        // constructors have run.
        constinit thread_local bool armed = false;
        constinit thread_local bool recording = false;
        constinit thread_local bool insideRecord = false;
        std::atomic<long> allocations { 0 };
        std::atomic<long> locks { 0 };

        // Fixed storage, because a growing container would allocate from inside the allocation
        // hook.
        Event recorded[256];
        std::atomic<int> numRecorded { 0 };

        // The unwinder may itself allocate or lock: what happens inside it is not the code under test.
        void record (bool isLock) noexcept
        {
            if (! recording || insideRecord)
                return;

            // The counter keeps rising past the array: the 300th event gets index 299 and is
            // dropped, and events() clamps the count back to 256.
            if (const auto index = numRecorded.fetch_add (1); index < (int) std::size (recorded))
            {
                insideRecord = true;
                auto& event = recorded[index];
                event.isLock = isLock;
                event.depth = backtrace (event.frames, (int) std::size (event.frames));
                insideRecord = false;
            }
        }

        inline void noteAllocation() noexcept
        {
            if (armed && ! insideRecord)
            {
                allocations.fetch_add (1, std::memory_order_relaxed);
                record (false);
            }
        }

        // Forwards to glibc directly rather than to the malloc below, so one new counts once. Size
        // 0 becomes 1 because operator new must not return null. Only alignments above max_align_t
        // need memalign: 64 takes that path, the default 0 does not.
        void* allocate (std::size_t size, std::size_t alignment = 0)
        {
            noteAllocation();
            auto* p = alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size == 0 ? 1 : size);

            if (p == nullptr)
                throw std::bad_alloc();

            return p;
        }
    }

    Counts counts() noexcept
    {
        return { allocations.load(), locks.load() };
    }

    std::span<const Event> events() noexcept
    {
        return { recorded, (size_t) std::min (numRecorded.load(), (int) std::size (recorded)) };
    }

    Scope::Scope (bool recordStacks) noexcept
    {
        if (recordStacks)
        {
            // The first backtrace loads the unwinder; do that before anything is counted.
            void* warmUp[4];
            backtrace (warmUp, 4);
            numRecorded = 0;
        }

        // Arming comes last, so nothing done in this constructor is counted.
        allocations = 0;
        locks = 0;
        recording = recordStacks;
        armed = true;
    }

    // Leaves counts and events untouched, so a test can check them after the scope has closed.
    Scope::~Scope()
    {
        armed = false;
        recording = false;
    }
}

using allocationTrap::allocate;
using allocationTrap::noteAllocation;

extern "C"
{
    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Counts one allocation for every call, even one that shrinks the block.
    void* realloc (void* p, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        // Counted before the lock is taken, whether or not the thread then has to wait.
        if (allocationTrap::armed && ! allocationTrap::insideRecord)
        {
            allocationTrap::locks.fetch_add (1, std::memory_order_relaxed);
            allocationTrap::record (true);
        }

        return vornelRealMutexLock (mutex);
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }

// The nothrow forms bypass allocate(), whose bad_alloc would end the program on leaving a noexcept
// function; they return null instead.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

// Blocks from malloc and memalign are both released by the same free, so size and alignment can be
// ignored. Releases are not counted.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
