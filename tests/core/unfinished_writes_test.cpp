// What the atomic writes leave when they are cut short, and how a later save
// tells those files from everything else: names, links, the media copy.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/file_io.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UnfinishedWrites, OnlyTheWritersOwnNamesCount) {
    struct Case {
        const char* name;
        bool unfinished;
    };
    for (const Case& c : {Case{"project.json.tmp-123-0", true}, Case{"01_Bass_clip3.mid.tmp-9-42", true},
                          Case{"take.wav.tmp-1-2", true}, Case{".tmp-1-2", false}, Case{"project.json", false},
                          Case{"notes.tmp", false}, Case{"a.tmp-1", false}, Case{"a.tmp-1-", false},
                          Case{"a.tmp--2", false}, Case{"a.tmp-1-2x", false}, Case{"a.tmp-x-2", false}}) {
        EXPECT_EQ(is_unfinished_write_name(c.name), c.unfinished) << c.name;
    }
}

TEST(UnfinishedWrites, RemovalTakesOnlyAbandonedRegularFilesOfThoseNamesAndFollowsNoLink) {
    TempFolder temp;
    const fs::path song = temp / "song";
    // No process has this number: pid_max is at most 2^22.
    const std::string gone = ".tmp-999999999-";
    const std::string running = ".tmp-" + std::to_string(::getpid()) + "-";
    write_text(song / "project.json", "kept");
    write_text(song / ("project.json" + gone + "0"), "left by a kill");
    write_text(song / ("take.wav" + running + "1"), "a copy under way");
    write_text(song / ("midi/01_A_clip1.mid" + gone + "2"), "left by a kill");
    write_text(song / "midi/01_A_clip1.mid", "kept");
    write_text(song / ("audio/take.wav" + gone + "3"), "not a folder the save cleans");
    write_text(temp / ("elsewhere/mine.json" + gone + "4"), "someone else's");
    fs::create_directories(song / ("midi/sub" + gone + "5"));
    fs::create_symlink(temp / ("elsewhere/mine.json" + gone + "4"), song / ("midi/link.mid" + gone + "6"));
    fs::create_symlink(temp / "elsewhere", song / "linked");

    remove_unfinished_writes(song, {"midi", "linked", "missing"});

    EXPECT_EQ(names_in(song),
              (std::vector<std::string>{"audio", "linked", "midi", "project.json", "take.wav" + running + "1"}));
    EXPECT_EQ(names_in(song / "midi"),
              (std::vector<std::string>{"01_A_clip1.mid", "link.mid" + gone + "6", "sub" + gone + "5"}));
    EXPECT_TRUE(fs::exists(song / ("audio/take.wav" + gone + "3")));
    EXPECT_EQ(read_text(temp / ("elsewhere/mine.json" + gone + "4")), "someone else's");
}

TEST(UnfinishedWrites, AtomicCopyKeepsContentAndModeAndLeavesNoTemporary) {
    TempFolder temp;
    write_text(temp / "from/take.wav", "samples");
    fs::permissions(temp / "from/take.wav", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directories(temp / "song/audio");
    ASSERT_TRUE(copy_file_atomically(temp / "from/take.wav", temp / "song/audio/take.wav", temp / "song").ok());
    EXPECT_EQ(read_text(temp / "song/audio/take.wav"), "samples");
    EXPECT_EQ(fs::status(temp / "song/audio/take.wav").permissions(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(names_in(temp / "song"), std::vector<std::string>{"audio"});
}

TEST(UnfinishedWrites, AtomicCopyRefusesWhatIsNotARegularFileWithoutBlocking) {
    TempFolder temp;
    ASSERT_EQ(::mkfifo((temp / "pipe.wav").c_str(), 0644), 0);
    const auto from_fifo = copy_file_atomically(temp / "pipe.wav", temp / "copy.wav", temp.path());
    ASSERT_FALSE(from_fifo.ok());
    EXPECT_EQ(from_fifo.error(), "Operation not supported");

    write_text(temp / "take.wav", "samples");
    const auto no_folder = copy_file_atomically(temp / "take.wav", temp / "gone/take.wav", temp.path());
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error(), "No such file or directory");
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"pipe.wav", "take.wav"}));
}

}  // namespace
}  // namespace velmora
