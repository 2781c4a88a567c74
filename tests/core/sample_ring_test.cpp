// The sample ring between a real-time producer and a normal consumer: whole
// blocks or nothing, in order across the wrap, and nothing lost or repeated
// between two threads.

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "app/core/sample_ring.h"

namespace velmora {
namespace {

std::vector<float> counting(std::size_t from, std::size_t count) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), static_cast<float>(from));
    return samples;
}

TEST(SampleRing, RoundsItsRoomUpToAPowerOfTwo) {
    EXPECT_EQ(SampleRing(0).capacity(), 1u);
    EXPECT_EQ(SampleRing(1000).capacity(), 1024u);
    EXPECT_EQ(SampleRing(1024).capacity(), 1024u);
}

TEST(SampleRing, TakesABlockWholeOrNotAtAll) {
    SampleRing ring(8);
    ASSERT_TRUE(ring.push(counting(0, 6)));

    EXPECT_FALSE(ring.push(counting(6, 3)));  // two would fit, but not three

    std::vector<float> out(8);
    ASSERT_EQ(ring.pop(out), 6u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6), counting(0, 6));
    EXPECT_EQ(ring.pop(out), 0u);
}

TEST(SampleRing, KeepsTheOrderAcrossTheWrapAndPopsInParts) {
    SampleRing ring(8);
    std::vector<float> out(5);
    ASSERT_TRUE(ring.push(counting(0, 6)));
    ASSERT_EQ(ring.pop(out), 5u);
    ASSERT_TRUE(ring.push(counting(6, 7)));  // wraps past the end of the slots

    std::vector<float> rest(8);
    ASSERT_EQ(ring.pop(rest), 8u);
    EXPECT_EQ(rest, counting(5, 8));
}

TEST(SampleRing, HandsEverySampleOnceAndInOrderBetweenTwoThreads) {
    SampleRing ring(256);
    constexpr std::size_t kBlocks = 20000;
    constexpr std::size_t kBlock = 48;
    std::thread producer([&] {
        for (std::size_t block = 0; block < kBlocks; ++block) {
            while (!ring.push(kBlock, [&](std::size_t i) { return static_cast<float>(block * kBlock + i); })) {
                std::this_thread::yield();
            }
        }
    });
    std::vector<float> out(100);
    std::size_t next = 0;
    bool in_order = true;
    while (next < kBlocks * kBlock && in_order) {
        const std::size_t count = ring.pop(out);
        for (std::size_t i = 0; i < count; ++i) in_order = in_order && out[i] == static_cast<float>(next++);
        if (count == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(in_order) << "near sample " << next;
    EXPECT_EQ(next, kBlocks * kBlock);
}

}  // namespace
}  // namespace velmora
