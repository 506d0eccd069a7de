#pragma once

#include <algorithm>
#include <atomic>

namespace corvane
{
    // The slot bookkeeping of a ring buffer with one writer and one reader, as juce::AbstractFifo keeps
    // it, but each side publishes its position with a release store: AbstractFifo's stores are
    // sequentially consistent, a locked instruction on x86 at every block of the audio thread.
    // Holds capacity - 1 items.
    class SpscFifo
    {
    public:
        explicit SpscFifo (int capacityToUse) noexcept : capacity (capacityToUse) {}

        // Up to two runs of slots: the second starts at slot 0 when the first reaches the end.
        struct Slots
        {
            int start1 = 0, size1 = 0, start2 = 0, size2 = 0;

            int size() const noexcept { return size1 + size2; }

            template <typename Visit>
            void forEach (Visit&& visit) const
            {
                for (int i = start1; i < start1 + size1; ++i) visit (i);
                for (int i = start2; i < start2 + size2; ++i) visit (i);
            }

            // visit (first slot, slots, items before the run): whole runs, for loops that vectorise.
            template <typename Visit>
            void forEachRun (Visit&& visit) const
            {
                if (size1 > 0) visit (start1, size1, 0);
                if (size2 > 0) visit (start2, size2, size1);
            }
        };

        int getNumReady() const noexcept
        {
            const auto written = writePosition.load (std::memory_order_acquire);
            const auto read = readPosition.load (std::memory_order_relaxed);
            return written >= read ? written - read : capacity - (read - written);
        }

        // Writer: free slots for up to n items, then finishedWrite with the number written.
        Slots prepareToWrite (int n) const noexcept
        {
            const auto read = readPosition.load (std::memory_order_acquire);
            const auto written = writePosition.load (std::memory_order_relaxed);
            const auto free = (written >= read ? capacity - (written - read) : read - written) - 1;
            return slotsFrom (written, std::min (n, free));
        }

        void finishedWrite (int n) noexcept { moveOn (writePosition, n); }

        // Reader: slots of up to n waiting items, then finishedRead with the number read.
        Slots prepareToRead (int n) const noexcept
        {
            return slotsFrom (readPosition.load (std::memory_order_relaxed), std::min (n, getNumReady()));
        }

        void finishedRead (int n) noexcept { moveOn (readPosition, n); }

        // Visits the slots of up to n items and finishes the write or the read with them.
        template <typename Visit>
        int write (int n, Visit&& visit) noexcept { return visitAndMoveOn (prepareToWrite (n), visit, writePosition); }

        template <typename Visit>
        int read (int n, Visit&& visit) noexcept { return visitAndMoveOn (prepareToRead (n), visit, readPosition); }

        // Reader: copies up to n waiting items out of the ring that the slots index, oldest first.
        template <typename Item>
        int readInto (const Item* ring, Item* destination, int n) noexcept
        {
            const auto slots = prepareToRead (n);
            slots.forEachRun ([&] (int firstSlot, int count, int firstItem) { std::copy_n (ring + firstSlot, count, destination + firstItem); });
            finishedRead (slots.size());
            return slots.size();
        }

    private:
        Slots slotsFrom (int position, int n) const noexcept
        {
            Slots slots;

            if (n <= 0)
                return slots;

            slots.start1 = position;
            slots.size1 = std::min (capacity - position, n);
            slots.size2 = n - slots.size1;
            return slots;
        }

        // Only its own side moves a position, so a plain load and a release store will do.
        void moveOn (std::atomic<int>& position, int n) noexcept
        {
            const auto moved = position.load (std::memory_order_relaxed) + n;
            position.store (moved >= capacity ? moved - capacity : moved, std::memory_order_release);
        }

        template <typename Visit>
        int visitAndMoveOn (Slots slots, Visit& visit, std::atomic<int>& position) noexcept
        {
            slots.forEach (visit);
            moveOn (position, slots.size());
            return slots.size();
        }

        const int capacity;
        std::atomic<int> readPosition { 0 }, writePosition { 0 };
    };
}
