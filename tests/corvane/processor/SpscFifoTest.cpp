#include "corvane/processor/SpscFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// A ring of 8 holds 7: writes split at the end, a full ring takes nothing, reads give back what was
// written in order.
TEST (SpscFifo, splitsAtTheEndStopsWhenFullAndReadsInOrder)
{
    corvane::SpscFifo fifo (8);
    std::vector<int> ring (8, -1);
    int next = 0;
    const auto writeSome = [&] (int n) { return fifo.write (n, [&] (int slot) { ring[(size_t) slot] = next++; }); };
    std::vector<int> out;
    const auto readSome = [&] (int n) { return fifo.read (n, [&] (int slot) { out.push_back (ring[(size_t) slot]); }); };

    EXPECT_EQ (writeSome (5), 5);
    EXPECT_EQ (readSome (3), 3);

    const auto slots = fifo.prepareToWrite (6);
    EXPECT_EQ (slots.start1, 5);
    EXPECT_EQ (slots.size1, 3);
    EXPECT_EQ (slots.start2, 0);
    EXPECT_EQ (slots.size2, 2);

    EXPECT_EQ (writeSome (10), 5); // 2 waiting + 5 = 7: full
    EXPECT_EQ (fifo.getNumReady(), 7);
    EXPECT_EQ (writeSome (1), 0);

    EXPECT_EQ (readSome (100), 7);
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_EQ (readSome (1), 0);
    EXPECT_EQ (out, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}

// A writer and a reader on their own threads: every value arrives once, in order, with its slot
// written before the reader sees it.
TEST (SpscFifo, aWriterAndAReaderOnTwoThreadsPassEveryValueInOrder)
{
    constexpr int total = 200000;
    corvane::SpscFifo fifo (61);
    std::vector<int> ring (61);

    std::thread writer ([&]
    {
        int next = 0;

        while (next < total)
            fifo.write (std::min (13, total - next), [&] (int slot) { ring[(size_t) slot] = next++; });
    });

    std::vector<int> received;
    received.reserve (total);

    while ((int) received.size() < total)
        fifo.read (17, [&] (int slot) { received.push_back (ring[(size_t) slot]); });

    writer.join();

    for (int i = 0; i < total; ++i)
        ASSERT_EQ (received[(size_t) i], i);
}
