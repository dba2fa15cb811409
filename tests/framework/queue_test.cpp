/*
 * Checks that IPlugQueue hands back ints in push order, holds 512 when built for 512, and refuses
 * a push when full.
 */
#include <gtest/gtest.h>

#include "IPlugQueue.h"

TEST(IPlugQueue, KeepsOrderAndHoldsExactlyItsCapacity)
{
    iplug::IPlugQueue<int> q(512);
    int v = -1;
    EXPECT_FALSE(q.Pop(v));
    for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(q.Push(i));
    }
    EXPECT_FALSE(q.Push(512));
    EXPECT_EQ(q.ElementsAvailable(), 512u);
    for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(q.Pop(v));
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(q.Pop(v));
    // Wrapping around the slots keeps the order.
    for (int round = 0; round < 3; ++round) {
        // Together the rounds push 900 more elements, more than the capacity, so the positions
        // must wrap.
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(q.Push(round * 1000 + i));
        }
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(q.Pop(v));
            EXPECT_EQ(v, round * 1000 + i);
        }
    }
}
