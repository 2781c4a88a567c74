// The temporary files every atomic write goes through: their names, what a
// clean-up takes (abandoned ones only, never through a link) and what it
// leaves (files a running writer holds, anything else), and the media copy.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/core/file_io.h"
#include "app/core/unfinished_writes.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Exercises the temporaries behind atomic writes on real folders, from the pattern of their names
// to the clean-up that removes abandoned ones and the file copy. The clean-up tests fill a folder
// with leftovers and lookalikes, or run it against a busy writer, then compare the full folder
// listing, so both a file wrongly removed and one wrongly left show up. Listings are sorted
// because directory iteration has no fixed order. Each test works in its own TempFolder.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// O_DIRECTORY makes the open fail on anything but a folder, and O_CLOEXEC keeps the descriptor out
// of programs the process starts.
FileDescriptor open_folder(const fs::path& folder) {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TEST(UnfinishedWrites, NamesAreTheTargetsNameATagAndTmp) {
    const std::string made = random_temporary_name("Band - Song.flac");
    EXPECT_EQ(made.size(), std::string("Band - Song.flac").size() + kTemporaryNameExtraBytes);
    EXPECT_TRUE(is_temporary_name_of(made, "Band - Song.flac")) << made;
    EXPECT_TRUE(is_temporary_name(made)) << made;
    // Two calls for the same target must differ, so that two writers of one file do not meet on
    // one temporary.
    EXPECT_NE(made, random_temporary_name("Band - Song.flac"));

    // Only these are ever taken for a target's temporaries.
    const struct {
        // A match is the exact target name, a dot, eight letters or digits and ".tmp", 13 bytes
        // more than the target. The refused names each miss one part, such as a tag of seven
        // characters, a dash within the tag or an upper-case ending.
        const char* name;
        bool matches;
    } of_target[] = {
        {"mix.wav.Ab3dE9xQ.tmp", true},   {"mix.wav.tmp", false},          {"mix.wav.Ab3dE9x.tmp", false},
        {"mix.wav.Ab3d-9xQ.tmp", false},  {"mix.wav.Ab3dE9xQ.TMP", false}, {"xmix.wav.Ab3dE9xQ.tmp", false},
        {"mix.wav.Ab3dE9xQ.tmp~", false}, {"mix.wav", false},              {"mix.wav_Ab3dE9xQ.tmp", false},
    };
    for (const auto& c : of_target) EXPECT_EQ(is_temporary_name_of(c.name, "mix.wav"), c.matches) << c.name;

    // A folder's clean-up takes the temporaries of every target, and nothing
    // a user or the program keeps under another name.
    const struct {
        // Here the target may be any name but not an empty one: "x.Ab3dE9xQ.tmp" matches, while
        // ".Ab3dE9xQ.tmp" has nothing before its tag and does not.
        const char* name;
        bool matches;
    } of_any_target[] = {
        {"project.json.Ab3dE9xQ.tmp", true},  {"01_Bass_clip3.mid.zz00ZZ99.tmp", true},
        {"take.wav.AAAAAAAA.tmp", true},      {"x.Ab3dE9xQ.tmp", true},
        {".Ab3dE9xQ.tmp", false},             {"project.json", false},
        {"notes.tmp", false},                 {"a.Ab3dE9x.tmp", false},
        {"a.Ab3dE9xQ1.tmp", false},           {"a.Ab3d-9xQ.tmp", false},
        {"a.Ab3dE9xQ.tmp-", false},           {"a_Ab3dE9xQ.tmp", false},
        {"project.json.tmp-123-0", false},
    };
    for (const auto& c : of_any_target) EXPECT_EQ(is_temporary_name(c.name), c.matches) << c.name;
}

TEST(UnfinishedWrites, RemovalTakesOnlyAbandonedRegularFilesOfThoseNamesAndFollowsNoLink) {
    TempFolder temp;
    const fs::path song = temp / "song";
    write_text(song / "project.json", "kept");
    // "Killed00" is eight letters and digits, so this name passes as a temporary; the numbered
    // tags below do too. What survives among them is therefore spared for its kind, its place or
    // its lock, not for its name.
    write_text(song / "project.json.Killed00.tmp", "left by a kill");
    write_text(song / "midi/01_A_clip1.mid.Killed02.tmp", "left by a kill");
    write_text(song / "midi/01_A_clip1.mid", "kept");
    write_text(song / "audio/take.wav.Killed03.tmp", "not a folder the save cleans");
    write_text(temp / "elsewhere/mine.json.Killed04.tmp", "someone else's");
    fs::create_directories(song / "midi/sub.Killed05.tmp");
    // Both the link and the file it points to carry matching names, so neither is spared by its
    // name. The link must stay in the listing and its target must keep its text.
    fs::create_symlink(temp / "elsewhere/mine.json.Killed04.tmp", song / "midi/link.mid.Killed06.tmp");
    fs::create_symlink(temp / "elsewhere", song / "linked");
    // A FIFO must neither be removed nor stall the clean-up's open.
    ASSERT_EQ(::mkfifo((song / "midi/pipe.mid.Killed07.tmp").c_str(), 0644), 0);
    // A write under way holds its temporary locked.
    auto running = claim_temporary(open_folder(song), "take.wav");
    ASSERT_TRUE(running.ok()) << running.error();
    // Gives the claimed file content, so the read at the end can tell an untouched file from one
    // removed and made anew.
    ASSERT_TRUE(write_fd(running->fd(), std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}).ok());

    // "audio" is left out of the list, so its leftover has to stay. "linked" is a link to a folder
    // outside the song, and "missing" does not exist, which must not keep the others from being
    // cleaned.
    remove_all_abandoned_temporaries(song, {"midi", "linked", "missing"});

    // The claimed temporary is still listed because running lives until the test ends and holds
    // its lock during the clean-up; project.json.Killed00.tmp, which nobody holds, is gone.
    EXPECT_EQ(names_in(song), (std::vector<std::string>{"audio", "linked", "midi", "project.json", running->name()}));
    EXPECT_EQ(names_in(song / "midi"), (std::vector<std::string>{"01_A_clip1.mid", "link.mid.Killed06.tmp",
                                                                 "pipe.mid.Killed07.tmp", "sub.Killed05.tmp"}));
    EXPECT_TRUE(fs::exists(song / "audio/take.wav.Killed03.tmp"));
    EXPECT_EQ(read_text(temp / "elsewhere/mine.json.Killed04.tmp"), "someone else's");
    EXPECT_EQ(read_text(song / running->name()), "RIFF");
}

// A clean-up beside atomic writes (another window's save, a render into the
// same folder) never takes a temporary that is being written.
TEST(UnfinishedWrites, CleanUpBesideAtomicWritesNeverBreaksOne) {
    TempFolder temp;
    const fs::path song = temp / "song";
    fs::create_directories(song / "midi");
    std::atomic<bool> writing{true};
    std::thread cleaner([&] {
        while (writing) remove_all_abandoned_temporaries(song, {"midi"});
    });
    const std::string text(64 * 1024, 'x');
    int failed = 0;
    for (int i = 0; i < 200; ++i) {
        // Failures are counted and checked only after the join: an assertion returning from here
        // would destroy a thread that is still joinable, which ends the process.
        if (!write_file_atomically(song / "project.json", text).ok()) ++failed;
        if (!write_file_atomically(song / "midi/01_A_clip1.mid", text).ok()) ++failed;
    }
    // Must come before the join, since the cleaner loops until it sees the flag cleared.
    writing = false;
    cleaner.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(names_in(song), (std::vector<std::string>{"midi", "project.json"}));
    EXPECT_EQ(names_in(song / "midi"), std::vector<std::string>{"01_A_clip1.mid"});
}

TEST(UnfinishedWrites, AtomicCopyKeepsContentAndModeAndLeavesNoTemporary) {
    TempFolder temp;
    write_text(temp / "from/take.wav", "samples");
    // Read and execute for the owner without write is a mode that a newly created file would
    // hardly get by default, so finding it on the copy shows it was carried over.
    fs::permissions(temp / "from/take.wav", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directories(temp / "song/audio");
    ASSERT_TRUE(copy_file_atomically(temp / "from/take.wav", temp / "song/audio/take.wav", temp / "song").ok());
    EXPECT_EQ(read_text(temp / "song/audio/take.wav"), "samples");
    EXPECT_EQ(fs::status(temp / "song/audio/take.wav").permissions(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(names_in(temp / "song"), std::vector<std::string>{"audio"});
}

TEST(UnfinishedWrites, AtomicCopyRefusesWhatIsNotARegularFileWithoutBlocking) {
    TempFolder temp;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a copy
    // that opened it plainly would hang the test.
    ASSERT_EQ(::mkfifo((temp / "pipe.wav").c_str(), 0644), 0);
    const auto from_fifo = copy_file_atomically(temp / "pipe.wav", temp / "copy.wav", temp.path());
    ASSERT_FALSE(from_fifo.ok());
    EXPECT_EQ(from_fifo.error(), "Operation not supported");

    write_text(temp / "take.wav", "samples");
    // The source is good this time and only the target's folder is absent, so the error comes from
    // the destination side.
    const auto no_folder = copy_file_atomically(temp / "take.wav", temp / "gone/take.wav", temp.path());
    ASSERT_FALSE(no_folder.ok());
    EXPECT_EQ(no_folder.error(), "No such file or directory");
    // Neither failed copy may leave a copy.wav, a temporary or a newly made "gone" folder behind,
    // and both sources stay.
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"pipe.wav", "take.wav"}));
}

}  // namespace
}  // namespace velmora
