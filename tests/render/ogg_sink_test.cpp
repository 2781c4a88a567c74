// The OGG sink: the mix spooled to disk while its peak is measured, then
// encoded into the same bytes as the same mix encoded from memory; the
// spool never shows in the folder and nothing is left after a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "app/core/unfinished_writes.h"
#include "app/render/ogg_export.h"
#include "app/render/ogg_sink.h"
#include "app/render/spool_file.h"
#include "render/sound_file.h"
#include "support/folder_names.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::TempFolder;

constexpr int kSerial = 0x5EED;

// Hands the mix to the sink in blocks of `block_frames` stereo frames, the
// last one shorter.
Result<void> write_in_blocks(RenderSink& sink, std::span<const float> mix, std::size_t block_frames) {
    for (std::size_t at = 0; at < mix.size(); at += 2 * block_frames) {
        if (auto written = sink.write(mix.subspan(at, std::min(2 * block_frames, mix.size() - at))); !written) {
            return written;
        }
    }
    return {};
}

TEST(OggSink, WritesTheBytesOfTheSameMixEncodedFromMemory) {
    // Long enough for several spool pieces, and cut into blocks that line
    // up with neither the spool's nor the encoder's pieces.
    const std::size_t frames = 3 * SpoolFile::kPieceValues / 2 + 777;
    std::vector<float> with_faults = testing::stereo_sine(frames, 48000, 1.2f);
    with_faults[1001] = std::numeric_limits<float>::infinity();
    with_faults[5003] = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<float> mix;
        std::uint32_t kbps;
        std::size_t block_frames;
    } cases[] = {
        {"quiet", testing::stereo_sine(frames, 48000, 0.3f), 320, 1000},
        {"loud, scaled down", testing::stereo_sine(frames, 48000, 1.9f), 128, 4097},
        {"non-finite samples", with_faults, 96, 256},
        {"empty", {}, 320, 256},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = temp / "mix.ogg";
        auto sink = OggSink::open(path, 48000, c.kbps, kSerial);
        ASSERT_TRUE(sink.ok()) << sink.error();
        ASSERT_TRUE(write_in_blocks(*sink, c.mix, c.block_frames).ok());
        ASSERT_TRUE(sink->finish().ok());

        auto expected = encode_ogg(c.mix, 48000, c.kbps, kSerial);
        ASSERT_TRUE(expected.ok()) << expected.error();
        EXPECT_EQ(testing::read_bytes(path), *expected);
        const auto sound = testing::read_sound_file(path);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->frames, static_cast<std::int64_t>(c.mix.size() / 2));
        EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"mix.ogg"});
    }
}

TEST(OggSink, KeepsTheSpoolOutOfTheFolderAndLeavesNothingWhenDropped) {
    TempFolder temp;
    testing::write_text(temp / "mix.ogg", "old render");
    {
        auto sink = OggSink::open(temp / "mix.ogg", 48000, 320);
        ASSERT_TRUE(sink.ok()) << sink.error();
        const std::vector<float> mix = testing::stereo_sine(2 * SpoolFile::kPieceValues, 48000, 0.5f);
        ASSERT_TRUE(write_in_blocks(*sink, mix, 512).ok());
        // Part of the mix is on disk by now, yet only the output's
        // temporary file has a name.
        const std::set<std::string> names = names_in(temp.path());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_TRUE(names.count("mix.ogg"));
        EXPECT_TRUE(is_temporary_name_of(*names.rbegin(), "mix.ogg")) << *names.rbegin();
    }
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"mix.ogg"});
    EXPECT_EQ(testing::read_text(temp / "mix.ogg"), "old render");
}

TEST(OggSink, RefusesARateLibvorbisCannotEncodeBeforeMakingAnyFile) {
    TempFolder temp;
    auto sink = OggSink::open(temp / "mix.ogg", 1000000, 320);
    ASSERT_FALSE(sink.ok());
    EXPECT_EQ(sink.error().rfind("Vorbis encoder init failed: -", 0), 0u) << sink.error();
    EXPECT_TRUE(names_in(temp.path()).empty());
}

}  // namespace
}  // namespace velmora
