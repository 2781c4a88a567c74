// The temporary-file-then-rename step every writer shares: links at the
// temporary name are never followed, and a failure at any step leaves no
// temporary file and the old target as it was.

#include <gtest/gtest.h>

#include "app/render/flac_sink.h"
#include "app/render/ogg_export.h"
#include "app/render/ogg_sink.h"
#include "app/render/output_file.h"
#include "app/render/wav_writer.h"
#include "render/file_size_limit.h"
#include "render/sound_file.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(OutputFile, AppendsTmpToTheWholeName) {
    EXPECT_EQ(temporary_output_path("/music/out/Band - Song.flac"), fs::path("/music/out/Band - Song.flac.tmp"));
}

TEST(OutputFile, ReplacesTheTargetOnlyWhenCommitted) {
    TempFolder temp;
    write_text(temp / "mix.wav", "old");
    auto file = OutputFile::create(temp / "mix.wav");
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(file->write(bytes_of("new")).ok());
    EXPECT_EQ(read_text(temp / "mix.wav"), "old");
    EXPECT_EQ(read_text(temp / "mix.wav.tmp"), "new");
    ASSERT_TRUE(file->commit().ok());
    EXPECT_EQ(read_text(temp / "mix.wav"), "new");
    EXPECT_FALSE(fs::exists(temp / "mix.wav.tmp"));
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
    EXPECT_FALSE(fs::exists(temp / "mix.wav.tmp"));
}

TEST(OutputFile, NeverWritesThroughALinkAtTheTemporaryName) {
    TempFolder temp;
    write_text(temp / "victim.txt", "precious");
    fs::create_symlink(temp / "victim.txt", temp / "a.wav.tmp");
    fs::create_symlink(temp / "planted.txt", temp / "b.wav.tmp");  // dangling: O_CREAT would make it

    for (const char* target : {"a.wav", "b.wav"}) {
        ASSERT_TRUE(write_output_file(temp / target, bytes_of("render")).ok()) << target;
        EXPECT_EQ(read_text(temp / target), "render");
        EXPECT_FALSE(fs::is_symlink(temp / target));
    }
    EXPECT_EQ(read_text(temp / "victim.txt"), "precious");
    EXPECT_FALSE(fs::exists(temp / "planted.txt"));
}

TEST(OutputFile, ReplacesAStaleTemporaryFileLeftByAnEarlierRun) {
    TempFolder temp;
    write_text(temp / "mix.ogg.tmp", "stale bytes from a crash");
    ASSERT_TRUE(write_output_file(temp / "mix.ogg", bytes_of("fresh")).ok());
    EXPECT_EQ(read_text(temp / "mix.ogg"), "fresh");
    EXPECT_FALSE(fs::exists(temp / "mix.ogg.tmp"));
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
    EXPECT_FALSE(fs::exists(temp / "mix.wav.tmp"));
}

// A disk that fills up mid-render: every writer reports the system's text,
// and leaves neither a temporary file nor a changed target.
class FullDisk : public ::testing::Test {
protected:
    FullDisk() { write_text(temp_ / "old" / "mix", "old render"); }

    void expect_untouched(const fs::path& target) {
        EXPECT_EQ(read_text(target), "old render");
        EXPECT_FALSE(fs::exists(temporary_output_path(target)));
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
