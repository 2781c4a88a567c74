// The temporary-file-then-rename step every writer shares: each writer has
// a temporary file of its own, links are never followed, temporaries of
// killed writers are cleared, and a failure at any step leaves no temporary
// file and the old target as it was.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "app/render/flac_sink.h"
#include "app/render/ogg_export.h"
#include "app/render/ogg_sink.h"
#include "app/render/output_file.h"
#include "app/render/wav_writer.h"
#include "render/file_size_limit.h"
#include "render/sound_file.h"
#include "shell/child_process.h"
#include "support/folder_names.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(OutputFile, ReplacesTheTargetOnlyWhenCommitted) {
    TempFolder temp;
    write_text(temp / "mix.wav", "old");
    auto file = OutputFile::create(temp / "mix.wav");
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(file->write(bytes_of("new")).ok());
    EXPECT_EQ(read_text(temp / "mix.wav"), "old");
    EXPECT_EQ(file->temporary_path().parent_path(), temp.path());
    EXPECT_EQ(read_text(file->temporary_path()), "new");
    ASSERT_TRUE(file->commit().ok());
    EXPECT_EQ(read_text(temp / "mix.wav"), "new");
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"mix.wav"});
}

TEST(OutputFile, RemovesItsTemporaryFileWhenAbandoned) {
    TempFolder temp;
    write_text(temp / "mix.wav", "old");
    {
        auto file = OutputFile::create(temp / "mix.wav");
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->write(bytes_of("half")).ok());
    }
    EXPECT_EQ(read_text(temp / "mix.wav"), "old");
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"mix.wav"});
}

// Two renders of one project into one folder: each has a file of its own,
// neither disturbs the other, and the last to finish wins the name.
TEST(OutputFile, TwoWritersOfOneTargetKeepApartAndTheLastCommitWins) {
    TempFolder temp;
    auto first = OutputFile::create(temp / "mix.wav");
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(first->write(bytes_of("first")).ok());
    auto second = OutputFile::create(temp / "mix.wav");
    ASSERT_TRUE(second.ok()) << second.error();
    ASSERT_TRUE(second->write(bytes_of("second")).ok());
    EXPECT_NE(first->temporary_path(), second->temporary_path());
    EXPECT_EQ(read_text(first->temporary_path()), "first");

    ASSERT_TRUE(second->commit().ok());
    EXPECT_EQ(read_text(temp / "mix.wav"), "second");
    const Result<void> committed = first->commit();
    ASSERT_TRUE(committed.ok()) << committed.error();
    EXPECT_EQ(read_text(temp / "mix.wav"), "first");
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"mix.wav"});
}

// A writer killed mid-file leaves its temporary behind; the next writer of
// the same target removes it, but never one a running writer holds, nor a
// temporary of another target.
TEST(OutputFile, RemovesTemporariesOfKilledWritersButNotOfRunningOnes) {
    TempFolder temp;
    const fs::path target = temp / "mix.ogg";
    {
        testing::ChildProcess killed(temp.path(), [&] {
            auto file = OutputFile::create(target);
            if (!file.ok() || !file->write(bytes_of("killed mid-render")).ok()) ::_exit(1);
            ::raise(SIGKILL);
        });
        ASSERT_TRUE(WIFSIGNALED(killed.wait()));
    }
    write_text(temp / "mix.ogg.Stale123.tmp", "left by a crash");
    write_text(temp / "other.ogg.Stale123.tmp", "another target's");
    ASSERT_EQ(names_in(temp.path()).size(), 3u) << "the killed writer's temporary is there";

    auto running = OutputFile::create(target);
    ASSERT_TRUE(running.ok()) << running.error();
    ASSERT_TRUE(running->write(bytes_of("running")).ok());
    const std::string running_name = running->temporary_path().filename().string();
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{running_name, "other.ogg.Stale123.tmp"}));

    ASSERT_TRUE(write_output_file(target, bytes_of("fresh")).ok());
    EXPECT_EQ(read_text(target), "fresh");
    EXPECT_EQ(read_text(running->temporary_path()), "running");
    ASSERT_TRUE(running->commit().ok());
    EXPECT_EQ(read_text(target), "running");
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"mix.ogg", "other.ogg.Stale123.tmp"}));
}

// Links planted under temporary names are neither followed nor removed, and
// a link at the target is replaced, not written through.
TEST(OutputFile, NeverWritesThroughOrRemovesALink) {
    TempFolder temp;
    write_text(temp / "victim.txt", "precious");
    fs::create_symlink(temp / "victim.txt", temp / "a.wav.Planted1.tmp");
    fs::create_symlink(temp / "planted.txt", temp / "b.wav.Planted1.tmp");  // dangling: O_CREAT would make it
    fs::create_symlink(temp / "victim.txt", temp / "c.wav");

    for (const char* target : {"a.wav", "b.wav", "c.wav"}) {
        ASSERT_TRUE(write_output_file(temp / target, bytes_of("render")).ok()) << target;
        EXPECT_EQ(read_text(temp / target), "render");
        EXPECT_FALSE(fs::is_symlink(temp / target));
    }
    EXPECT_EQ(read_text(temp / "victim.txt"), "precious");
    EXPECT_FALSE(fs::exists(temp / "planted.txt"));
    EXPECT_TRUE(fs::is_symlink(temp / "a.wav.Planted1.tmp"));
    EXPECT_TRUE(fs::is_symlink(temp / "b.wav.Planted1.tmp"));
}

TEST(OutputFile, ReportsTheSystemsTextWhenTheFolderIsMissing) {
    TempFolder temp;
    const Result<void> written = write_output_file(temp / "missing" / "mix.wav", bytes_of("x"));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "No such file or directory");
}

TEST(OutputFile, RemovesTheTemporaryFileWhenTheRenameFails) {
    TempFolder temp;
    write_text(temp / "mix.wav" / "inside.txt", "kept");  // the target is a folder
    const Result<void> written = write_output_file(temp / "mix.wav", bytes_of("x"));
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().empty());
    EXPECT_EQ(read_text(temp / "mix.wav" / "inside.txt"), "kept");
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"mix.wav"});
}

// A disk that fills up mid-render: every writer reports the system's text,
// and leaves neither a temporary file nor a changed target.
class FullDisk : public ::testing::Test {
protected:
    FullDisk() { write_text(temp_ / "old" / "mix", "old render"); }

    void expect_untouched(const fs::path& target) {
        EXPECT_EQ(read_text(target), "old render");
        EXPECT_EQ(names_in(temp_.path()), (std::set<std::string>{"old", target.filename().string()}));
    }

    // Writes the mix and finishes with the disk full: the first failure is
    // the system's text.
    void expect_full_disk_failure(RenderSink& sink) {
        testing::ScopedFileSizeLimit limit(4096);
        Result<void> result = sink.write(mix_);
        if (result.ok()) result = sink.finish();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "File too large");
    }

    fs::path target(const char* name) {
        fs::rename(temp_ / "old" / "mix", temp_ / name);
        return temp_ / name;
    }

    TempFolder temp_;
    const std::vector<float> mix_ = testing::stereo_sine(48000, 48000, 0.5f);
};

TEST_F(FullDisk, WavWriterFailsAndCleansUp) {
    const fs::path path = target("mix.wav");
    {
        auto writer = WavWriter::create(path, wav_output_format(48000, 2, WavBitDepth::Float32));
        ASSERT_TRUE(writer.ok());
        testing::ScopedFileSizeLimit limit(4096);
        const Result<void> written = write_wav_block(*writer, mix_);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), "File too large");
    }
    expect_untouched(path);
}

TEST_F(FullDisk, FlacSinkFailsAndCleansUp) {
    const fs::path path = target("mix.flac");
    {
        auto sink = FlacSink::open(path, 48000, 4096);
        ASSERT_TRUE(sink.ok());
        expect_full_disk_failure(*sink);
    }
    expect_untouched(path);
}

TEST_F(FullDisk, OggSinkFailsAndCleansUp) {
    const fs::path path = target("mix.ogg");
    {
        auto sink = OggSink::open(path, 48000, 320);
        ASSERT_TRUE(sink.ok());
        expect_full_disk_failure(*sink);
    }
    expect_untouched(path);
}

TEST_F(FullDisk, OggOutputFailsAndCleansUp) {
    const fs::path path = target("mix.ogg");
    auto bytes = encode_ogg(mix_, 48000, 320);
    ASSERT_TRUE(bytes.ok());
    testing::ScopedFileSizeLimit limit(4096);
    const Result<void> written = write_output_file(path, *bytes);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "File too large");
    expect_untouched(path);
}

}  // namespace
}  // namespace velmora
