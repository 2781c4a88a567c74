// The preallocated text queue that real-time threads report through.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/core/text_queue.h"

namespace velmora {
namespace {

// Pushes tagged texts into a bounded queue and checks what comes back, first on one thread and
// then on several. The single-threaded cases settle the order, the refusal when no slot is free
// and the cut at kTextBytes. The last case sets four writers against one reader, which uses an
// entry's tag to look up the text that writer must deliver next. Each test builds its own queue,
// so they share no state.
TEST(TextQueue, TextsComeOutInOrderWithTheirTags) {
    TextQueue queue;
    EXPECT_FALSE(queue.pop().has_value());
    // Many laps round the slots, one text at a time and a handful at once.
    for (int lap = 0; lap < 100; ++lap) {
        // The number runs on across laps, so a text left over from an earlier lap would not match:
        // lap 2 with i = 3 pushes "text 13" under tag 3.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(queue.push("text " + std::to_string(lap * 5 + i), static_cast<std::uint8_t>(i)));
        for (int i = 0; i < 5; ++i) {
            const auto entry = queue.pop();
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->text(), "text " + std::to_string(lap * 5 + i));
            EXPECT_EQ(entry->tag, i);
        }
        EXPECT_FALSE(queue.pop().has_value());
    }
}

TEST(TextQueue, AFullQueueDropsNewTextsUntilOneIsTaken) {
    TextQueue queue;
    for (std::size_t i = 0; i < TextQueue::kSlots; ++i) ASSERT_TRUE(queue.push(std::to_string(i)));
    // A full queue refuses the newcomer and keeps what is waiting, so the next pop still gives
    // "0".
    EXPECT_FALSE(queue.push("dropped"));
    EXPECT_EQ(queue.pop()->text(), "0");
    EXPECT_TRUE(queue.push("kept"));
    for (std::size_t i = 1; i < TextQueue::kSlots; ++i) EXPECT_EQ(queue.pop()->text(), std::to_string(i));
    EXPECT_EQ(queue.pop()->text(), "kept");
    EXPECT_FALSE(queue.pop().has_value());
}

TEST(TextQueue, LongTextsAreCutBetweenCharacters) {
    TextQueue queue;
    const std::string fits(TextQueue::kTextBytes, 'a');
    // One byte over the limit: a plain cut at kTextBytes would keep 0xC3 without its second byte.
    // The whole character goes instead, leaving kTextBytes - 1 bytes.
    const std::string one_over = std::string(TextQueue::kTextBytes - 1, 'b') + "\xC3\xA9";  // "é" straddles the end
    ASSERT_TRUE(queue.push(fits + "cut"));
    ASSERT_TRUE(queue.push(one_over));
    EXPECT_EQ(queue.pop()->text(), fits);
    EXPECT_EQ(queue.pop()->text(), std::string(TextQueue::kTextBytes - 1, 'b'));
}

// Writers on several threads and the reader at the same time: every text
// arrives once, each writer's in the order it wrote them.
TEST(TextQueue, WritersOnManyThreadsLoseAndMixNothing) {
    TextQueue queue;
    constexpr int kWriters = 4;
    constexpr int kEach = 2000;
    std::atomic<int> dropped{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                const std::string text = std::to_string(w) + ":" + std::to_string(i);
                // A refused text is offered again before the next one is made, so a full queue
                // delays a writer without leaving a gap in its numbers.
                while (!queue.push(text, static_cast<std::uint8_t>(w))) {
                    dropped.fetch_add(1);
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int> next(kWriters, 0);
    for (int received = 0; received < kWriters * kEach;) {
        const auto entry = queue.pop();
        if (!entry) {
            std::this_thread::yield();
            continue;
        }
        const int writer = entry->tag;
        // Writers may interleave freely, but a lost, repeated or mixed text breaks the count kept
        // for its writer: after "2:0" and "2:1", tag 2 must bring "2:2".
        ASSERT_EQ(entry->text(), std::to_string(writer) + ":" + std::to_string(next[writer]));
        ++next[writer];
        ++received;
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_FALSE(queue.pop().has_value());
    EXPECT_EQ(next, std::vector<int>(kWriters, kEach));
}

}  // namespace
}  // namespace velmora
