// Copies under the first free numbered name: created exclusively, never
// through a link, and removed again when the copy fails part way.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "app/core/numbered_copy.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Gives each test a small source file and an empty target folder. Both paths are built from temp,
// so temp has to be declared before them.
class NumberedCopy : public ::testing::Test {
protected:
    NumberedCopy() {
        fs::create_directories(temp / "in");
        fs::create_directories(temp / "out");
        write_text(source, "sound bytes");
    }
    TempFolder temp;
    fs::path source = temp / "in" / "src.wav";
    fs::path out = temp / "out";
};

TEST_F(NumberedCopy, TakenNamesAreSkippedAndLeftAsTheyWere) {
    write_text(out / "Kick.wav", "older file");
    fs::create_directories(out / "Kick_1.wav");
    // The link leads nowhere, so a check that follows links would take the name for free, and
    // creating the file through it would make nowhere.wav in another folder.
    fs::create_symlink(temp / "nowhere.wav", out / "Kick_2.wav");

    Result<std::string> name = copy_to_numbered_file(source, out, "Kick", "wav");

    ASSERT_TRUE(name.ok()) << name.error();
    // The plain name is tried first and numbers start at 1. A file, a folder and a dangling link
    // use up Kick, Kick_1 and Kick_2, which leaves Kick_3.
    EXPECT_EQ(*name, "Kick_3.wav");
    EXPECT_EQ(read_text(out / "Kick_3.wav"), "sound bytes");
    EXPECT_EQ(read_text(out / "Kick.wav"), "older file");
    EXPECT_FALSE(fs::exists(temp / "nowhere.wav"));
}

TEST_F(NumberedCopy, SourcesThatCannotBeReadLeaveNoFile) {
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo((temp / "in" / "pipe.wav").c_str(), 0600), 0);
    for (const fs::path& bad : {temp / "in" / "missing.wav", temp / "in", temp / "in" / "pipe.wav"}) {
        EXPECT_FALSE(copy_to_numbered_file(bad, out, "x", "wav").ok()) << bad;
    }
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(NumberedCopy, CopyCutShortIsRemoved) {
    // Written before the limit is lowered, and at 64 KiB far larger than the 1024 bytes allowed
    // later. SIGXFSZ ends a process by default; with it ignored, the write returns an error
    // instead.
    write_text(source, std::string(64 * 1024, 'a'));
    // A file size limit makes the writes fail part way, as a full disk does.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Only the soft limit is lowered, since an ordinary process may raise that again up to the
    // unchanged hard limit.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Result<std::string> name = copy_to_numbered_file(source, out, "Big", "wav");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Limit and handler are restored before the checks, so neither affects their output or later
    // tests.
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(name.ok());
    EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
}  // namespace velmora
