// The watch that ends the window's sleep when a plug-in editor's descriptor
// has input: it wakes once for input, a hang-up or an error, never for
// nothing, and its destruction ends the watch without waking.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/shell/descriptor_wake.h"
#include "support/wait_until.h"

namespace velmora {
namespace {

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int ends[2];
        if (::pipe(ends) == 0) {
            read_end = ends[0];
            write_end = ends[1];
        }
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    void write_byte() const { ASSERT_EQ(::write(write_end, "x", 1), 1); }
    void close_read() { close_end(read_end); }
    void close_write() { close_end(write_end); }

private:
    static void close_end(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct DescriptorWakeTest : ::testing::Test {
    std::atomic<int> wakes{0};
    std::function<void()> count_wake() {
        return [this] { ++wakes; };
    }
};

TEST_F(DescriptorWakeTest, InputArrivingLaterWakesOnceAndEndsTheWatch) {
    Pipe pipe;
    ASSERT_GE(pipe.read_end, 0);
    {
        const DescriptorWake wake({pipe.read_end}, count_wake());
        std::jthread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            pipe.write_byte();
        });
        EXPECT_TRUE(testing::wait_until([&] { return wakes.load() == 1; }));
        writer.join();
        pipe.write_byte();  // more input after the wake: the watch has ended
    }
    EXPECT_EQ(wakes.load(), 1);
}

TEST_F(DescriptorWakeTest, DestroyingItWithNothingReadableEndsTheWatchWithoutWaking) {
    Pipe pipe;
    { const DescriptorWake wake({pipe.read_end}, count_wake()); }
    EXPECT_EQ(wakes.load(), 0);
}

TEST_F(DescriptorWakeTest, AHungUpDescriptorCountsAsReadable) {
    Pipe pipe;
    const DescriptorWake wake({pipe.read_end}, count_wake());
    pipe.close_write();
    EXPECT_TRUE(testing::wait_until([&] { return wakes.load() == 1; }));
}

TEST_F(DescriptorWakeTest, InputAlreadyWaitingWakesAtOnce) {
    Pipe pipe;
    pipe.write_byte();
    const DescriptorWake wake({pipe.read_end}, count_wake());
    EXPECT_TRUE(testing::wait_until([&] { return wakes.load() == 1; }));
}

TEST_F(DescriptorWakeTest, AnyOfSeveralDescriptorsWakesIt) {
    Pipe quiet, busy;
    const DescriptorWake wake({quiet.read_end, busy.read_end}, count_wake());
    busy.write_byte();
    EXPECT_TRUE(testing::wait_until([&] { return wakes.load() == 1; }));
}

// A descriptor closed behind the watch's back is not input: it neither wakes
// the window nor keeps the other descriptors from doing so.
TEST_F(DescriptorWakeTest, AClosedDescriptorIsNotInputAndTheOthersStillWake) {
    Pipe open;
    // A number well above those in use, so the watch's own eventfd cannot
    // take it over.
    const int stale = ::fcntl(open.read_end, F_DUPFD, 900);
    ASSERT_GE(stale, 900);
    ::close(stale);
    const DescriptorWake wake({stale, open.read_end}, count_wake());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(wakes.load(), 0);
    open.write_byte();
    EXPECT_TRUE(testing::wait_until([&] { return wakes.load() == 1; }));
}

}  // namespace
}  // namespace velmora
