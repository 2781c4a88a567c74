// The queue that carries parameter changes to the processing thread: in
// order while it has room, the latest value per parameter once it is full,
// nothing allocated after construction, and nothing lost or reordered
// between producer threads and the consumer.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/core/param_change_queue.h"
#include "support/counting_allocator.h"

namespace velmora {
namespace {

std::vector<ParamChange> drained(ParamChangeQueue& queue) {
    std::vector<ParamChange> out;
    queue.drain([&](const ParamChange& change) { out.push_back(change); });
    return out;
}

TEST(ParamChangeQueue, SizesAreRoundedUpToPowersOfTwo) {
    EXPECT_EQ(ParamChangeQueue().capacity(), 16384u);
    const ParamChangeQueue queue(1000, 3);
    EXPECT_EQ(queue.capacity(), 1024u);
    EXPECT_EQ(queue.latest_value_ids(), 4u);
    EXPECT_EQ(queue.most_per_drain(), 1028u);
    EXPECT_EQ(ParamChangeQueue(1, 0).capacity(), 2u);
    EXPECT_EQ(ParamChangeQueue(1, 0).latest_value_ids(), 2u);
}

// Repeated changes of one parameter are all kept while there is room, lap
// after lap through the reused cells.
TEST(ParamChangeQueue, ChangesComeOutInOrderWithoutMerging) {
    ParamChangeQueue queue(8, 8);
    for (int lap = 0; lap < 3; ++lap) {
        std::vector<ParamChange> pushed;
        for (std::uint32_t i = 0; i < 8; ++i) {
            const ParamChange change{i % 2, lap * 10.0 + i};
            ASSERT_TRUE(queue.push(change.id, change.value));
            pushed.push_back(change);
        }
        EXPECT_EQ(drained(queue), pushed) << lap;
        EXPECT_TRUE(drained(queue).empty());
    }
}

// Once the ordered cells are full, each parameter keeps its latest value;
// those come after the ordered changes, and the next change after the
// drain is ordered again.
TEST(ParamChangeQueue, FullKeepsTheLatestValuePerParameter) {
    ParamChangeQueue queue(4, 8);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(queue.push(0, i));
    const ParamChange overflow[] = {{0, 4.0}, {9, 1.0}, {0, 5.0}, {0xFFFFFFFFu, 2.0}, {9, 3.0}};
    for (const ParamChange& change : overflow) ASSERT_TRUE(queue.push(change.id, change.value));

    const std::vector<ParamChange> out = drained(queue);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(std::vector<ParamChange>(out.begin(), out.begin() + 4),
              (std::vector<ParamChange>{{0, 0.0}, {0, 1.0}, {0, 2.0}, {0, 3.0}}));
    std::vector<ParamChange> latest(out.begin() + 4, out.end());
    std::sort(latest.begin(), latest.end(), [](const ParamChange& a, const ParamChange& b) { return a.id < b.id; });
    EXPECT_EQ(latest, (std::vector<ParamChange>{{0, 5.0}, {9, 3.0}, {0xFFFFFFFFu, 2.0}}));

    ASSERT_TRUE(queue.push(9, 6.0));
    ASSERT_TRUE(queue.push(9, 7.0));
    EXPECT_EQ(drained(queue), (std::vector<ParamChange>{{9, 6.0}, {9, 7.0}}));
}

// A latest value waits for the ordered changes queued before it, even
// when a drain stops short of them: here the consumer's own callback pushes
// while the queue is full, so the drain ends at its capacity with an older
// ordered change still behind it.
TEST(ParamChangeQueue, ALatestValueNeverOvertakesOlderOrderedChanges) {
    ParamChangeQueue queue(4, 4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(queue.push(1, i));
    std::vector<double> values;
    const auto take = [&](const ParamChange& change) { values.push_back(change.value); };
    queue.drain([&](const ParamChange& change) {
        if (values.empty()) {
            queue.push(1, 4.0);  // into the cell just freed
            queue.push(1, 5.0);  // full again: kept as the latest value
        }
        take(change);
    });
    while (queue.drain(take) > 0) {}
    EXPECT_EQ(values, (std::vector<double>{0.0, 1.0, 2.0, 3.0, 4.0, 5.0}));
}

// The one loss: full, with every latest-value slot held by another id.
TEST(ParamChangeQueue, RefusesOnlyWhenNoSlotIsLeftForANewId) {
    ParamChangeQueue queue(2, 2);
    ASSERT_TRUE(queue.push(5, 0.0));
    ASSERT_TRUE(queue.push(5, 1.0));
    EXPECT_TRUE(queue.push(7, 2.0));
    EXPECT_TRUE(queue.push(8, 3.0));
    EXPECT_FALSE(queue.push(9, 4.0));
    EXPECT_TRUE(queue.push(7, 5.0));
    std::vector<ParamChange> out = drained(queue);
    std::sort(out.begin() + 2, out.end(), [](const ParamChange& a, const ParamChange& b) { return a.id < b.id; });
    EXPECT_EQ(out, (std::vector<ParamChange>{{5, 0.0}, {5, 1.0}, {7, 5.0}, {8, 3.0}}));
}

TEST(ParamChangeQueue, DiscardDropsWhatIsQueued) {
    ParamChangeQueue queue(2, 2);
    for (int i = 0; i < 4; ++i) queue.push(3, i);
    queue.discard();
    EXPECT_TRUE(drained(queue).empty());
    queue.push(3, 9.0);
    EXPECT_EQ(drained(queue), (std::vector<ParamChange>{{3, 9.0}}));
}

TEST(ParamChangeQueue, PushAndDrainNeverAllocate) {
    ParamChangeQueue queue(64, 16);
    long sum = 0;
    testing::allocations = 0;
    testing::counting = true;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 200; ++i) queue.push(static_cast<std::uint32_t>(i % 10), i);  // past full
        queue.drain([&](const ParamChange& change) { sum += static_cast<long>(change.value); });
    }
    queue.discard();
    testing::counting = false;
    EXPECT_EQ(testing::allocations.load(), 0);
    EXPECT_GT(sum, 0);
}

// Producers on many threads push rising values, one parameter each, while
// one consumer drains. With room for every change, each arrives exactly
// once and in its producer's order; with a small queue that fills, a
// parameter's values still never go back and its last value arrives.
TEST(ParamChangeQueue, ManyProducersOneConsumer) {
    constexpr int kProducers = 8;
    constexpr int kChangesEach = 20000;
    struct Case {
        std::size_t capacity;
        bool every_change;
    };
    for (const Case c : {Case{std::size_t{kProducers} * kChangesEach, true}, Case{64, false}}) {
        ParamChangeQueue queue(c.capacity, kProducers);
        std::atomic<bool> go{false};
        std::atomic<int> finished{0};
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&, p] {
                while (!go.load()) std::this_thread::yield();
                for (int n = 0; n < kChangesEach; ++n) {
                    EXPECT_TRUE(queue.push(static_cast<std::uint32_t>(p), n));
                }
                finished.fetch_add(1);
            });
        }
        std::vector<double> last(kProducers, -1.0);
        std::vector<int> received(kProducers, 0);
        bool in_order = true;
        bool known_ids = true;
        const auto take = [&](const ParamChange& change) {
            if (change.id >= kProducers) {
                known_ids = false;
                return;
            }
            const double expected_next = last[change.id] + 1.0;
            if (c.every_change ? change.value != expected_next : change.value < last[change.id]) in_order = false;
            last[change.id] = change.value;
            ++received[change.id];
        };
        go = true;
        while (finished.load() < kProducers) queue.drain(take);
        for (auto& producer : producers) producer.join();
        while (queue.drain(take) > 0) {}
        EXPECT_TRUE(known_ids) << c.capacity;
        EXPECT_TRUE(in_order) << c.capacity;
        EXPECT_EQ(last, std::vector<double>(kProducers, kChangesEach - 1.0)) << c.capacity;
        if (c.every_change) {
            EXPECT_EQ(received, std::vector<int>(kProducers, kChangesEach));
        }
    }
}

}  // namespace
}  // namespace velmora
