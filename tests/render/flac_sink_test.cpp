// The FLAC sink: the files libFLAC's own decoder verifies (MD5 included),
// STREAMINFO finished from the blocks actually written, the frame sizes, the
// 16-bit conversion, and the sample-rate limit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "app/render/flac_sink.h"
#include "render/flac_reader.h"
#include "render/sound_file.h"
#include "support/folder_names.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::decode_flac;
using testing::TempFolder;

// Runs interleaved stereo float mixes through the FLAC sink into a temporary folder and reads the
// files back. Most tests go through write_flac, which opens a sink, feeds it one block at a time
// and finishes it; only after finish() does decode_flac or read_sound_file open the file. The
// block-size and sample rules are also checked on flac_block_frames and flac_sample without a
// file. Each file test has its own TempFolder, so a test can compare the folder's whole listing
// and notice a file that should not be there.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Feeds `mix` in blocks of `block` frames, as the render loop does.
Result<void> write_flac(const fs::path& path, const std::vector<float>& mix, std::size_t block,
                        std::uint32_t rate = 48000) {
    // An empty mix skips the write loop and goes straight to finish(). A failed write returns at
    // once, without finish().
    auto sink = FlacSink::open(path, rate, block);
    if (!sink) return fail(sink.error());
    // The step comes from the sink and not from `block`, because small requests are raised. Asking
    // for 10 gives 32 frames, so 64 interleaved samples a step: 70 frames (140 samples) go in as
    // 64, 64 and 12.
    const std::size_t step = sink->block_frames() * 2;
    for (std::size_t at = 0; at < mix.size(); at += step) {
        const auto piece = std::span(mix).subspan(at, std::min(step, mix.size() - at));
        if (auto written = sink->write(piece); !written) return written;
    }
    return sink->finish();
}

// Works out the expected samples apart from the sink: limit, scale by 32767, drop the fraction.
// -1.0 gives -32767, so -32768 never appears. The input must not hold NaN, which passes through
// std::clamp and has no defined conversion to an integer.
std::vector<std::int32_t> truncated_16_bit(const std::vector<float>& mix) {
    std::vector<std::int32_t> out;
    for (float x : mix) out.push_back(static_cast<std::int32_t>(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
    return out;
}

TEST(FlacSink, WritesAFileThatLibflacVerifiesWithItsMd5AndSizesFromTheWrittenBlocks) {
    TempFolder temp;
    const std::vector<float> mix = testing::stereo_sine(10000, 44100, 0.7f);
    ASSERT_TRUE(write_flac(temp / "mix.flac", mix, 512, 44100).ok());

    const auto decoded = decode_flac(temp / "mix.flac");
    ASSERT_TRUE(decoded.decoded) << decoded.error;
    ASSERT_TRUE(decoded.stream_info);
    // decode_flac also accepts a file without a signature, so the MD5 check proves something only
    // once a signature is known to be there.
    EXPECT_TRUE(decoded.has_md5());
    EXPECT_EQ(decoded.stream_info->total_samples, 10000u);
    EXPECT_EQ(decoded.stream_info->sample_rate, 44100u);
    EXPECT_EQ(decoded.stream_info->channels, 2u);
    EXPECT_EQ(decoded.stream_info->bits_per_sample, 16u);
    EXPECT_EQ(decoded.stream_info->max_blocksize, 512u);
    // Zero stands for an unknown frame size in STREAMINFO. A value above zero shows the block was
    // filled in after frames had been encoded.
    EXPECT_GT(decoded.stream_info->min_framesize, 0u);
    EXPECT_GE(decoded.stream_info->max_framesize, decoded.stream_info->min_framesize);
    EXPECT_EQ(decoded.samples, truncated_16_bit(mix));
    // No temporary or partial file may stay beside the finished one.
    EXPECT_EQ(testing::names_in(temp.path()), std::set<std::string>{"mix.flac"});
}

// Shows that the verification above would catch a signature that disagrees
// with the frames, which is what a second, different render pass produced.
TEST(FlacSink, VerificationCatchesASignatureThatDisagreesWithTheFrames) {
    TempFolder temp;
    ASSERT_TRUE(write_flac(temp / "mix.flac", testing::stereo_sine(4000, 48000, 0.5f), 1024).ok());
    std::vector<std::uint8_t> bytes = testing::read_bytes(temp / "mix.flac");
    // "fLaC", the 4-byte block header, then STREAMINFO whose last 16 bytes are the MD5.
    bytes.at(4 + 4 + 34 - 1) ^= 0xFF;
    // Building the string from iterators keeps zero bytes, which a C string would end at. The
    // frames are unchanged, so what fails is the signature comparison in the decoder's finish().
    testing::write_text(temp / "tampered.flac", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(decode_flac(temp / "tampered.flac").decoded);
}

TEST(FlacSink, CutsFramesAtTheBlockSizeWithAShorterLastOne) {
    TempFolder temp;
    // 100 frames leave a remainder of 36, while 128 divide evenly and must not end in an extra
    // empty frame.
    const struct {
        std::size_t frames;
        std::size_t block;
        std::vector<std::uint32_t> blocksizes;
    } cases[] = {
        {100, 64, {64, 36}},
        {128, 64, {64, 64}},
        {70, 10, {32, 32, 6}},  // block sizes below 32 are raised to 32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        // Every case writes to the same name, so the sink has to replace the file of the case
        // before.
        ASSERT_TRUE(write_flac(temp / "mix.flac", testing::stereo_sine(c.frames, 48000, 0.5f), c.block).ok());
        const auto decoded = decode_flac(temp / "mix.flac");
        ASSERT_TRUE(decoded.decoded) << decoded.error;
        EXPECT_EQ(decoded.frame_blocksizes, c.blocksizes);
        EXPECT_EQ(decoded.stream_info->total_samples, c.frames);
    }
}

// 32767-frame blocks lie outside FLAC's streamable subset, which libFLAC
// refuses unless told otherwise.
TEST(FlacSink, EncodesTheLargestBlockSize) {
    TempFolder temp;
    // The request for 100000 is cut to 32767, which leaves 7233 of the 40000 frames for the second
    // block.
    ASSERT_TRUE(write_flac(temp / "mix.flac", testing::stereo_sine(40000, 48000, 0.5f), 100000).ok());
    const auto decoded = decode_flac(temp / "mix.flac");
    ASSERT_TRUE(decoded.decoded) << decoded.error;
    EXPECT_EQ(decoded.frame_blocksizes, (std::vector<std::uint32_t>{32767, 40000 - 32767}));
}

TEST(FlacBlockFrames, ClampsToThirtyTwoThroughThirtyTwoThousandSevenHundredSixtySeven) {
    EXPECT_EQ(flac_block_frames(0), 32u);
    EXPECT_EQ(flac_block_frames(10), 32u);
    EXPECT_EQ(flac_block_frames(1024), 1024u);
    EXPECT_EQ(flac_block_frames(100000), 32767u);
}

// 0.5 * 32767 is 16383.5 and becomes 16383; rounding would give 16384, as the OGG conversion does.
// Values past full scale stop at 32767 or -32767, and NaN becomes silence.
TEST(FlacSample, LimitsScalesAndTruncatesTowardZero) {
    const struct {
        float x;
        std::int32_t expected;
    } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {1.7f, 32767}, {-1.7f, -32767},
                 {0.5f, 16383}, {-0.5f, -16383}, {kNaN, 0},     {0.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(flac_sample(c.x), c.expected) << c.x;
}

TEST(FlacSink, StoresConvertedSamplesLosslessly) {
    TempFolder temp;
    // Three stereo frames, fewer than one block, carry the out-of-range and NaN values through the
    // sink itself. The expected numbers are written out because truncated_16_bit cannot take NaN.
    const std::vector<float> mix = {1.0f, -1.0f, 1.7f, 0.5f, kNaN, -0.5f};
    ASSERT_TRUE(write_flac(temp / "mix.flac", mix, 64).ok());
    const auto decoded = decode_flac(temp / "mix.flac");
    ASSERT_TRUE(decoded.decoded) << decoded.error;
    EXPECT_EQ(decoded.samples, (std::vector<std::int32_t>{32767, -32767, 32767, 16383, 0, -16383}));
}

TEST(FlacSink, ReadsBackThroughLibsndfile) {
    TempFolder temp;
    const std::vector<float> mix = testing::stereo_sine(3000, 96000, 0.6f);
    ASSERT_TRUE(write_flac(temp / "mix.flac", mix, 256, 96000).ok());
    const auto sound = testing::read_sound_file(temp / "mix.flac");
    ASSERT_TRUE(sound);
    // The format word also holds the sample encoding, so the mask keeps just the container type.
    EXPECT_EQ(sound->format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_rate, 96000);
    EXPECT_EQ(sound->frames, 3000);
    EXPECT_NEAR(testing::peak_of(sound->samples), 0.6f, 0.001f);
}

TEST(FlacSink, WritesAValidEmptyFileForZeroFrames) {
    TempFolder temp;
    ASSERT_TRUE(write_flac(temp / "mix.flac", {}, 512).ok());
    const auto decoded = decode_flac(temp / "mix.flac");
    ASSERT_TRUE(decoded.decoded) << decoded.error;
    ASSERT_TRUE(decoded.stream_info);
    EXPECT_EQ(decoded.stream_info->total_samples, 0u);
    // A total of 0 in STREAMINFO can also mean an unknown length, so the absence of frames is what
    // shows the file is empty.
    EXPECT_TRUE(decoded.frame_blocksizes.empty());
    const auto sound = testing::read_sound_file(temp / "mix.flac");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frames, 0);
}

TEST(FlacSink, RefusesSampleRatesAboveNinetySixKilohertzBeforeCreatingAFile) {
    TempFolder temp;
    // 96000 is the highest rate accepted, and 96001 below is the first one refused.
    EXPECT_TRUE(write_flac(temp / "ok.flac", testing::stereo_sine(100, 96000, 0.5f), 64, 96000).ok());
    for (const std::uint32_t rate : {96001u, 192000u, 0u}) {
        auto sink = FlacSink::open(temp / "mix.flac", rate, 512);
        ASSERT_FALSE(sink.ok());
        EXPECT_EQ(sink.error().rfind("FLAC stream info error: ", 0), 0u) << sink.error();
    }
    // The refused opens left no mix.flac, not even an empty one.
    EXPECT_EQ(testing::names_in(temp.path()), std::set<std::string>{"ok.flac"});
}

TEST(FlacSink, RefusesABlockWithHalfAFrame) {
    TempFolder temp;
    auto sink = FlacSink::open(temp / "mix.flac", 48000, 64);
    ASSERT_TRUE(sink.ok());
    // Three samples are one and a half stereo frames.
    EXPECT_FALSE(sink->write(std::vector<float>{0.1f, 0.2f, 0.3f}).ok());
}

}  // namespace
}  // namespace velmora
