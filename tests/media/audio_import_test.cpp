// Bringing an outside file into a project's audio folder: only audio that
// really decodes and fits the memory limit is copied, and its length is what
// the decoder delivers, whatever the header claims.

#include "app/media/audio_import.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/media/audio_decode.h"
#include "support/hostile_files.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Imports sound files written on the spot and checks the name, the decoded audio, the error text
// and what is left on disk. Each test makes its sources with sound() or a header-forging helper,
// wraps them with request() and hands them to import_audio_file; one test calls
// decode_audio_within directly. Sources live in "in" and copies land in "audio" under the same
// temporary folder, so an empty "audio" folder proves that a refused or stopped import left
// nothing behind.
class AudioImportTest : public ::testing::Test {
protected:
    // The folder has to exist before a test runs: fs::is_empty throws on a missing path, and the
    // refusal tests call it without any successful import.
    AudioImportTest() { fs::create_directories(folder); }

    AudioImportRequest request(const fs::path& source, std::uint64_t limit = 0) const {
        // The extension is passed without its dot, so "Hit.wav" becomes "Hit" and "wav", while
        // "notes" has none and is given "wav". A limit of 0 does not mean zero bytes, since
        // imports with it succeed.
        return AudioImportRequest{source, folder, source.stem().string(),
                                  source.has_extension() ? source.extension().string().substr(1) : "wav", limit};
    }

    // Mono 16-bit at 44.1 kHz, every sample 0.25.
    fs::path sound(const std::string& name, int frames, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) const {
        const fs::path path = temp.path() / "in" / name;
        fs::create_directories(path.parent_path());
        // 8192 is a quarter of the 16-bit full scale of 32768, which is where the decoded 0.25
        // comes from.
        testing::write_shorts(path, format, 1, 44100, std::vector<short>(static_cast<std::size_t>(frames), 8192));
        return path;
    }

    testing::TempFolder temp;
    // Must stay declared after temp: members are initialised in declaration order and this path is
    // built from it.
    fs::path folder = temp.path() / "audio";
};

TEST_F(AudioImportTest, TakesTheDecodedLengthAndCopiesUnderAFreeName) {
    const fs::path half_second = sound("Hit.wav", 22050);

    auto first = import_audio_file(request(half_second));
    // The same request again: "Hit.wav" is now taken, so the second copy has to get a numbered
    // name instead of overwriting the first.
    auto second = import_audio_file(request(half_second));

    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(first->file_name, "Hit.wav");
    EXPECT_EQ(second->file_name, "Hit_1.wav");
    // 22050 frames at 44100 Hz make 0.5 s.
    EXPECT_DOUBLE_EQ(first->seconds, 0.5);
    ASSERT_NE(first->audio, nullptr);
    EXPECT_EQ(first->audio->samples.size(), 22050u);
    EXPECT_FLOAT_EQ(first->audio->samples[100], 0.25f);
    EXPECT_EQ(fs::file_size(folder / "Hit.wav"), fs::file_size(half_second));
}

TEST_F(AudioImportTest, FilesWithNoPlayableAudioAreRefusedByNameAndCopiedNowhere) {
    const fs::path in = temp.path() / "in";
    // One second of 16-bit mono samples.
    const std::vector<std::uint8_t> one_second(88200, 0x10);
    struct Case {
        std::string name;
        testing::WavClaims claims;
        std::vector<std::uint8_t> data;
    };
    // The first header promises 0xFFFFFFF0 bytes, almost 4 GiB, over 88200 real ones. The second
    // names 65535 channels and a rate of 0 over enough data for four 16-bit frames. The third has
    // no sample data at all.
    const std::vector<Case> cases = {
        {"lying.wav", {.data_bytes = 0xFFFFFFF0u}, one_second},
        {"wide.wav", {.channels = 65535, .sample_rate = 0, .data_bytes = std::nullopt},
         std::vector<std::uint8_t>(65535 * 2 * 4, 0x10)},
        {"no_frames.wav", {}, {}},
    };
    std::vector<fs::path> refused;
    for (const Case& c : cases) {
        testing::write_claiming_wav(in / c.name, c.claims, c.data);
        refused.push_back(in / c.name);
    }
    refused.push_back(in / "empty.wav");
    std::ofstream(refused.back()).close();
    // Text with no extension: its copy would be read as WAV, which it is not.
    refused.push_back(in / "notes");
    std::ofstream(refused.back()) << "not audio at all";

    for (const fs::path& source : refused) {
        SCOPED_TRACE(source.filename().string());
        auto imported = import_audio_file(request(source));
        ASSERT_FALSE(imported.ok());
        // rfind with position 0 matches at the start only, so this is a prefix test. The reason
        // after the colon differs from file to file and is left open.
        EXPECT_EQ(imported.error().rfind("No playable audio in " + source.string() + ": ", 0), 0u) << imported.error();
    }
    // Checked once after all the refusals, so a leftover from any of them fails the test.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(AudioImportTest, AudioAboveTheLimitIsRefusedByNameBeforeDecoding) {
    // 1 s mono: 44100 samples, 176400 bytes decoded.
    const fs::path wav = sound("Pad.wav", 44100);
    // The limit counts decoded bytes, four per sample, and not the size on disk. The WAV takes
    // about 88 KB as a file yet is refused at 176399, one byte under its decoded size.
    const fs::path flac = sound("Pad.flac", 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // A truthful header over 1 GiB of 16-bit data that takes no disk: 2 GiB
    // decoded. Refused from the header alone, so the test stays quick.
    const fs::path huge = temp.path() / "in" / "Huge.wav";
    testing::write_claiming_wav(huge, {.data_bytes = 1u << 30}, {});
    // 44 is the size of the plain WAV header, so the file ends exactly where the header says its
    // data does. 1 GiB holds 536870912 samples, which at four bytes each gives the 2048 MiB in the
    // message.
    fs::resize_file(huge, 44 + (std::uintmax_t{1} << 30));

    struct Case {
        fs::path source;
        std::uint64_t limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {wav, 176399, "Audio too large to load: " + wav.string() + " (0.2 MiB decoded, limit 0.2 MiB)"},
        {flac, 100000, "Audio too large to load: " + flac.string() + " (0.2 MiB decoded, limit 0.1 MiB)"},
        {huge, default_import_memory_limit(kAppCacheBytes),
         "Audio too large to load: " + huge.string() + " (2048.0 MiB decoded, limit 512.0 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string());
        auto imported = import_audio_file(request(c.source, c.limit));
        ASSERT_FALSE(imported.ok());
        EXPECT_EQ(imported.error(), c.expected);
    }
    EXPECT_TRUE(fs::is_empty(folder));
    // Exactly at the limit still fits.
    EXPECT_TRUE(import_audio_file(request(wav, 176400)).ok());
}

TEST_F(AudioImportTest, DecodingStopsAtTheLimitWhateverTheHeaderSays) {
    const fs::path wav = sound("a.wav", 1000);
    const fs::path flac = sound("a.flac", 1000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    for (const fs::path& path : {wav, flac}) {
        SCOPED_TRACE(path.filename().string());
        const AudioReading reading = audio_reading_for(path);
        // The limit here counts samples, not bytes as in an import request: these files decode to
        // 1000 mono samples, so 999 is one too few and 1000 just fits.
        auto over = decode_audio_within(path, reading, 999);
        ASSERT_FALSE(over.ok());
        EXPECT_EQ(over.error(), kDecodedOverLimit);
        auto within = decode_audio_within(path, reading, 1000);
        ASSERT_TRUE(within.ok()) << within.error();
        EXPECT_EQ(within->samples.size(), 1000u);
    }
}

TEST_F(AudioImportTest, ProgressRunsFromDecodingThroughTheWholeCopyAndCanStopIt) {
    // Several pieces of copy.
    const fs::path source = sound("Long.wav", 200000);
    std::vector<std::pair<ImportStage, float>> seen;
    auto imported = import_audio_file(request(source), [&](ImportStage stage, float done) {
        seen.emplace_back(stage, done);
        // Returning true lets the import go on.
        return true;
    });
    ASSERT_TRUE(imported.ok()) << imported.error();
    // One decoding report and at least two from the copy, without which the ordering check below
    // would compare nothing.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().first, ImportStage::Decoding);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, ImportStage::Copying);
        // The first copying report follows the decoding one, whose fraction belongs to another
        // stage, so the comparison starts at the second.
        if (i > 1) {
            EXPECT_GE(seen[i].second, seen[i - 1].second);
        }
    }
    EXPECT_FLOAT_EQ(seen.back().second, 1.0f);

    // Stopped in the middle of the copy: the partial copy goes again.
    fs::remove(folder / imported->file_name);
    auto stopped = import_audio_file(request(source), [](ImportStage stage, float done) {
        // Lets decoding and the first half of the copy pass, then returns false at the first
        // report of 0.5 or more.
        return stage == ImportStage::Decoding || done < 0.5f;
    });
    EXPECT_FALSE(stopped.ok());
    // The finished copy from the first import was removed above, so a file found here could only
    // come from the stopped one.
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace velmora
