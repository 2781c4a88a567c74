/*
 * Files are written atomically and read back whole under a size limit, each test in a scratch
 * folder that is emptied before and after use. The write tests check what is left on disk: the new
 * contents, a link that is still a link, and no temporary beside it. The read tests check what is
 * refused and with which exact text. Reads that could block run in a child process, so a hang
 * becomes a failed test instead of a stalled run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/core/file_io.h"
#include "app/core/file_limits.h"
#include "support/hostile_files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The name holds the process id, so test processes running side by side do not share a folder.
// Within one process every Folder has the same path, so only one may exist at a time.
struct Folder {
    Folder() : path(fs::temp_directory_path() / ("velmora-file-io-" + std::to_string(::getpid()))) {
        // A crashed run may have left a folder under a process id that is now in use again.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

TEST(FileIo, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    Folder folder;
    const fs::path file = folder.path / "project.json";
    // The first text is longer on purpose: writing over it in place without truncating would leave
    // "new contents, longer".
    ASSERT_TRUE(write_file_atomically(file, std::string_view("old contents, longer")).ok());
    ASSERT_TRUE(write_file_atomically(file, std::string_view("new")).ok());
    const auto bytes = read_whole_file(file, kMaxJsonFileBytes);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "new");
    // Counts the folder's entries; a temporary left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

TEST(FileIo, AtomicWriteThroughALinkKeepsTheLink) {
    Folder folder;
    const fs::path real = folder.path / "real.json";
    const fs::path link = folder.path / "link.json";
    ASSERT_TRUE(write_file_atomically(real, std::string_view("old")).ok());
    fs::create_symlink(real, link);
    // Renaming a temporary onto the link's own name would replace the link and leave real.json
    // old, so the write has to reach the link's target.
    ASSERT_TRUE(write_file_atomically(link, std::string_view("new")).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    const auto bytes = read_whole_file(real, kMaxJsonFileBytes);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "new");
}

TEST(FileIo, FailuresCarryTheSystemText) {
    Folder folder;
    const auto missing = read_whole_file(folder.path / "nothing", kMaxJsonFileBytes);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory");
    // Folder "a" does not exist, and the write fails rather than creating it.
    const auto no_folder = write_file_atomically(folder.path / "a" / "b.json", std::string_view("x"));
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error(), "No such file or directory");
}

// Each of these used to block forever in open(), or to read until memory ran
// out; each is refused at once with a text that names the file.
TEST(FileIo, OnlyRegularFilesWithinTheLimitAreRead) {
    Folder folder;
    const fs::path fifo = folder.path / "fifo.json";
    const fs::path zero = folder.path / "zero.json";
    const fs::path huge = folder.path / "huge.json";
    const fs::path just_fits = folder.path / "fits.json";
    const fs::path subfolder = folder.path / "folder.json";
    testing::make_fifo(fifo);
    testing::link_to_dev_zero(zero);
    // One byte over the limit, against a file of exactly 4096 bytes below, so both sides of the
    // boundary are tested.
    testing::make_sparse_file(huge, 4096 + 1);
    testing::make_sparse_file(just_fits, 4096);
    fs::create_directories(subfolder);

    // The child reports through its return value and stderr, because a failed expectation inside
    // it would not reach the parent's test result.
    const auto outcome = testing::run_in_child_within(folder.path, [&] {
        struct Case {
            fs::path path;
            std::string error;
        };
        // The directory case expects the bare system text, without the path that the other three
        // carry.
        const Case cases[] = {
            {fifo, fifo.string() + " is not a regular file"},
            {zero, zero.string() + " is not a regular file"},
            {subfolder, "Is a directory"},
            {huge, huge.string() + " is larger than the limit of 4096 bytes"},
        };
        for (const Case& c : cases) {
            const auto read = read_whole_file(c.path, 4096);
            if (read.ok() || read.error() != c.error) {
                std::fprintf(stderr, "%s: %s\n", c.path.c_str(), read.ok() ? "read" : read.error().c_str());
                return false;
            }
        }
        const auto fits = read_whole_file(just_fits, 4096);
        return fits.ok() && fits->size() == 4096;
    });
    // No value means the child did not finish in time.
    ASSERT_TRUE(outcome.has_value()) << "a read blocked";
    EXPECT_TRUE(outcome->exited_with(0)) << outcome->wait_status << outcome->stderr_text;
}

TEST(FileIo, TheLimitIsNamedInMebibytes) {
    Folder folder;
    const fs::path huge = folder.path / "song.mid";
    // One byte over the limit is enough. A limit of whole mebibytes is shown in that unit,
    // 67108864 bytes as 64 MiB, while 4096 above stays in bytes.
    testing::make_sparse_file(huge, kMaxMidiFileBytes + 1);
    const auto read = read_whole_file(huge, kMaxMidiFileBytes);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), huge.string() + " is larger than the limit of 64 MiB");
}

}  // namespace
}  // namespace velmora
