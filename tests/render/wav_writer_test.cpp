// The WAV writer: exact header bytes for each depth, the sample encodings
// with their limiting and rounding, and files that other readers accept.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "app/render/wav_writer.h"
#include "render/file_size_limit.h"
#include "render/sound_file.h"
#include "support/folder_names.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::read_bytes;
using testing::TempFolder;

// Writes small WAV files and checks them in two ways: byte for byte against headers and sample
// encodings spelled out by hand, and sample by sample after libsndfile has decoded them. The round
// trips share one order of calls: create a writer for a format, append blocks, finish, and only
// then read the file, because the sizes in the header depend on all the data appended. The failure
// cases let the writer go out of scope before they expect an empty folder. Separate cases call the
// sample conversion, the size limit and the header builder directly, without a file.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Overwrites four existing bytes, lowest byte first as RIFF stores numbers; `at + 3` must already
// lie inside `bytes`, since nothing is appended.
void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Stereo 48000 Hz headers written out by hand, with both size fields 0.
struct HeaderCase {
    WavBitDepth depth;
    Bytes header;
    // Covers both channels: 2 channels of 2 bytes make 4 for Int16. The header test multiplies it
    // by the frame count to get the data size.
    std::uint32_t bytes_per_frame;
};

// Int16 has the plain 16-byte `fmt ` chunk and a 44-byte header; the others have the 40-byte
// extensible chunk and 68 bytes. The byte rate follows from the frame size: 48000 × 6 = 288000 for
// Int24, stored as 00 65 04 00. Int32 and Float32 differ only in the first byte of the subformat,
// 1 for integer and 3 for float.
const std::vector<HeaderCase>& header_cases() {
    static const std::vector<HeaderCase> cases = {
        {WavBitDepth::Int16,
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
          1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0x00, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0},
         4},
        {WavBitDepth::Int24,
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 40, 0, 0, 0,
          0xFE, 0xFF, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0x65, 0x04, 0x00, 6, 0, 24, 0, 22, 0, 24, 0, 3, 0, 0, 0,
          0x01, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,
          'd', 'a', 't', 'a', 0, 0, 0, 0},
         6},
        {WavBitDepth::Int32,
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 40, 0, 0, 0,
          0xFE, 0xFF, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xDC, 0x05, 0x00, 8, 0, 32, 0, 22, 0, 32, 0, 3, 0, 0, 0,
          0x01, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,
          'd', 'a', 't', 'a', 0, 0, 0, 0},
         8},
        {WavBitDepth::Float32,
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 40, 0, 0, 0,
          0xFE, 0xFF, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xDC, 0x05, 0x00, 8, 0, 32, 0, 22, 0, 32, 0, 3, 0, 0, 0,
          0x03, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,
          'd', 'a', 't', 'a', 0, 0, 0, 0},
         8},
    };
    return cases;
}

// The channel count is fixed at two, so `samples` must hold left and right in turn. The first
// failure is returned at once, and after a failed block `finish` is not called.
Result<void> write_wav(const fs::path& path, WavBitDepth depth, const std::vector<float>& samples,
                       std::uint32_t rate = 48000) {
    auto writer = WavWriter::create(path, wav_output_format(rate, 2, depth));
    if (!writer) return fail(writer.error());
    if (auto written = write_wav_block(*writer, samples); !written) return written;
    return writer->finish();
}

TEST(WavHeader, IsByteExactForEveryDepthWithSizesPatchedWhenFinished) {
    TempFolder temp;
    for (const HeaderCase& c : header_cases()) {
        // Zero frames checks that an empty mix still gets a complete header. The path is reused on
        // each pass, so bytes left from a longer file would show up in the size check: three Int24
        // frames make 86 bytes, the empty Int32 file after them 68.
        for (const std::uint32_t frames : {0u, 3u}) {
            SCOPED_TRACE(std::string(wav_depth_label(c.depth)) + ", frames " + std::to_string(frames));
            const fs::path path = temp / "mix.wav";
            ASSERT_TRUE(write_wav(path, c.depth, std::vector<float>(frames * 2, 0.25f)).ok());

            const std::uint32_t data_bytes = frames * c.bytes_per_frame;
            Bytes expected = c.header;
            // The RIFF size leaves out its own eight leading bytes: three Int16 frames give 44 - 8
            // + 12 = 48. The data size is the last field of the header, hence the offset from the
            // end below.
            put_u32(expected, 4, static_cast<std::uint32_t>(expected.size()) - 8 + data_bytes);
            put_u32(expected, expected.size() - 4, data_bytes);
            const Bytes file = read_bytes(path);
            ASSERT_EQ(file.size(), expected.size() + data_bytes);
            EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(expected.size())), expected);
            // The finished mix must be the only entry, so a helper file left beside it would fail
            // here.
            EXPECT_EQ(testing::names_in(temp.path()), std::set<std::string>{"mix.wav"});
        }
    }
}

// 1.5, NaN, -2.0, 0.5, -0.5, 0.0, +inf, -inf as each depth stores them.
TEST(WavSamples, AreLimitedAndRoundedForIntegersAndStoredAsTheyAreForFloatsExceptNonFinite) {
    const std::vector<float> samples = {1.5f, kNaN, -2.0f, 0.5f, -0.5f, 0.0f, kInf, -kInf};
    // Integers clamp infinities to full scale, while Float32 stores them as 0; NaN becomes 0 in
    // each. At 16 bits 0.5 × 32767 = 16383.5 rounds to 16384, bytes 00 40, and -2.0 stops at
    // -32767, bytes 01 80. Float32 keeps 1.5 and -2.0 beyond full scale unchanged.
    const struct {
        WavBitDepth depth;
        Bytes data;
    } cases[] = {
        {WavBitDepth::Int16,
         {0xFF, 0x7F, 0, 0, 0x01, 0x80, 0x00, 0x40, 0x00, 0xC0, 0, 0, 0xFF, 0x7F, 0x01, 0x80}},
        {WavBitDepth::Int24,
         {0xFF, 0xFF, 0x7F, 0, 0, 0, 0x01, 0x00, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0, 0, 0,
          0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80}},
        {WavBitDepth::Int32,
         {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40,
          0x00, 0x00, 0x00, 0xC0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80}},
        {WavBitDepth::Float32,
         {0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,
          0x00, 0x00, 0x00, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(wav_depth_label(c.depth));
        const fs::path path = temp / "mix.wav";
        ASSERT_TRUE(write_wav(path, c.depth, samples).ok());
        const Bytes file = read_bytes(path);
        // The extensible `fmt ` chunk is 24 bytes longer than the plain one, which moves the start
        // of the samples from 44 to 68.
        const std::size_t header = c.depth == WavBitDepth::Int16 ? 44 : 68;
        ASSERT_EQ(file.size(), header + c.data.size());
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(header), file.end()), c.data);
    }
}

TEST(FloatToIntSample, ScalesByThePeakRoundsHalvesAwayFromZeroAndSaturates) {
    // The peak is 2^(bits - 1) - 1, so 2 bits give a peak of 1, where 0.5 rounds to 1 and 0.49 to
    // 0. The negative limit is the negated peak, except at 32 bits: a float cannot hold 2147483647
    // and the nearest one is 2147483648, so -1.0 lands on the lowest integer while 1.0 saturates
    // at the highest. A depth of 0 bits yields 0.
    const struct {
        float x;
        std::uint32_t bits;
        std::int64_t expected;
    } cases[] = {
        {1.0f, 16, 32767},     {-1.0f, 16, -32767},   {0.5f, 16, 16384},           {-0.5f, 16, -16384},
        {1.5f, 16, 32767},     {-2.0f, 16, -32767},   {kNaN, 16, 0},               {kInf, 16, 32767},
        {1.0f, 24, 8388607},   {-1.0f, 24, -8388607}, {0.5f, 24, 4194304},         {1.0f, 32, 2147483647},
        {-1.0f, 32, -2147483648LL},                   {0.5f, 2, 1},                {-0.5f, 2, -1},
        {0.49f, 2, 0},         {1.0f, 8, 127},        {1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(float_to_int_sample(c.x, c.bits), c.expected) << "x=" << c.x << " bits=" << c.bits;
    }
}

TEST(WavFiles, ReadBackThroughLibsndfileAtEveryDepth) {
    TempFolder temp;
    const std::vector<float> sine = testing::stereo_sine(1000, 44100, 0.8f);
    for (const WavBitDepth depth : wav_depth_choices()) {
        SCOPED_TRACE(wav_depth_label(depth));
        const fs::path path = temp / "mix.wav";
        ASSERT_TRUE(write_wav(path, depth, sine, 44100).ok());
        const auto sound = testing::read_sound_file(path);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->channels, 2);
        EXPECT_EQ(sound->sample_rate, 44100);
        EXPECT_EQ(sound->frames, 1000);
        const int subtype = sound->format & SF_FORMAT_SUBMASK;
        // Indexed by the enum's numeric value, so the order here must follow that of
        // `WavBitDepth`.
        const int expected_subtype[] = {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32, SF_FORMAT_FLOAT};
        EXPECT_EQ(subtype, expected_subtype[static_cast<int>(depth)]);
        ASSERT_EQ(sound->samples.size(), sine.size());
        // Samples are scaled by 32767 on writing, but libsndfile divides 16-bit ones by 32768. At
        // the peak of 0.8 that costs about 0.8 of a step, and rounding up to half a step more,
        // which stays within the two steps allowed.
        for (std::size_t i = 0; i < sine.size(); ++i) ASSERT_NEAR(sound->samples[i], sine[i], 2.0 / 32767) << i;
    }
}

TEST(WavWriter, AppendsBlocksInOrder) {
    TempFolder temp;
    const fs::path path = temp / "mix.wav";
    auto writer = WavWriter::create(path, wav_output_format(48000, 2, WavBitDepth::Float32));
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(write_wav_block(*writer, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}).ok());
    // An empty block must succeed and leave no gap between its neighbours.
    ASSERT_TRUE(write_wav_block(*writer, std::vector<float>{}).ok());
    ASSERT_TRUE(write_wav_block(*writer, std::vector<float>{0.5f, 0.6f}).ok());
    ASSERT_TRUE(writer->finish().ok());
    const auto sound = testing::read_sound_file(path);
    ASSERT_TRUE(sound);
    // Exact equality is possible because Float32 stores finite samples without scaling or
    // rounding.
    EXPECT_EQ(sound->samples, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
}

TEST(WavWriter, ManyBlocksBeyondWhatItHoldsBackArriveWholeAndInOrder) {
    // 24-bit samples are 3 bytes, so the held-back bytes never end on a
    // neat boundary; the total is several times what the writer holds back.
    TempFolder temp;
    const fs::path path = temp / "mix.wav";
    auto writer = WavWriter::create(path, wav_output_format(48000, 2, WavBitDepth::Int24));
    ASSERT_TRUE(writer.ok());
    std::vector<float> all;
    // `all.size() * 3` is the number of bytes appended so far. Each block adds 1998 samples, or
    // 5994 bytes.
    while (all.size() * 3 < 3 * WavWriter::kFlushBytes + 1000) {
        std::vector<float> block(2 * 999);
        // The phase runs on from block to block, so a lost, repeated or swapped block would put
        // wrong values at its position.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::sin(0.001f * static_cast<float>(all.size() + i));
        ASSERT_TRUE(write_wav_block(*writer, block).ok());
        all.insert(all.end(), block.begin(), block.end());
    }
    ASSERT_TRUE(writer->finish().ok());
    const auto sound = testing::read_sound_file(path);
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->samples.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_NEAR(sound->samples[i], all[i], 1.0 / 8388607) << i;
}

TEST(WavWriter, AFileThatCannotGrowIsAFailureAndLeavesNoFile) {
    TempFolder temp;
    {
        // Declared before the writer, so the writer is destroyed while the limit still holds.
        testing::ScopedFileSizeLimit limit(64 * 1024);
        auto writer = WavWriter::create(temp / "mix.wav", wav_output_format(48000, 2, WavBitDepth::Float32));
        ASSERT_TRUE(writer.ok());
        bool failed = false;
        const std::vector<float> block(2 * 1000, 0.5f);
        // 40 blocks of 8000 bytes: the file would pass the limit.
        for (int i = 0; i < 40 && !failed; ++i) failed = !write_wav_block(*writer, block).ok();
        // The writer holds bytes back, so an error may surface only when the rest is written; a
        // failure at either point counts.
        if (!failed) failed = !writer->finish().ok();
        EXPECT_TRUE(failed);
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(WavWriter, RefusesToFinishOnAnIncompleteFrameAndLeavesNoFile) {
    TempFolder temp;
    {
        auto writer = WavWriter::create(temp / "mix.wav", wav_output_format(48000, 2, WavBitDepth::Int16));
        ASSERT_TRUE(writer.ok());
        // Three samples are one and a half stereo frames. The append itself is accepted, and the
        // check on whole frames comes at the end.
        ASSERT_TRUE(write_wav_block(*writer, std::vector<float>{0.1f, 0.2f, 0.3f}).ok());
        const Result<void> finished = writer->finish();
        ASSERT_FALSE(finished.ok());
        EXPECT_EQ(finished.error(), "WAV data ends with an incomplete frame");
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(WavWriter, RefusesFormatsOtherThanTheFourRenderDepths) {
    TempFolder temp;
    // The first three rows pair a bit count and a sample kind that no render depth uses; the last
    // has a valid depth but no channels.
    const WavOutputFormat refused[] = {
        {2, 48000, 8, WavSampleKind::Int},
        {2, 48000, 16, WavSampleKind::Float},
        {2, 48000, 64, WavSampleKind::Float},
        {0, 48000, 16, WavSampleKind::Int},
    };
    for (const WavOutputFormat& wav : refused) {
        EXPECT_FALSE(WavWriter::create(temp / "mix.wav", wav).ok()) << wav.bits_per_sample;
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// The size fields are 32 bits: past this the header would describe a short file.
TEST(WavWriter, LimitsTheDataToWholeFramesThatTheSizeFieldsCanDescribe) {
    // The RIFF size counts the header after its first eight bytes plus the data, and may reach
    // 4294967295. Int16 leaves 4294967295 - 36 = 4294967259, cut to a multiple of 4: 4294967256.
    // The longer header leaves 4294967235, and both 6-byte and 8-byte frames cut that to
    // 4294967232.
    EXPECT_EQ(wav_max_data_bytes(wav_output_format(48000, 2, WavBitDepth::Int16)), 4294967256u);
    EXPECT_EQ(wav_max_data_bytes(wav_output_format(48000, 2, WavBitDepth::Int24)), 4294967232u);
    EXPECT_EQ(wav_max_data_bytes(wav_output_format(48000, 2, WavBitDepth::Float32)), 4294967232u);
}

TEST(WavHeader, UsesTheExtensibleFormWithAChannelMaskForMoreThanTwoChannels) {
    // Stereo at this same depth gets the 44-byte header, so here the channel count alone brings in
    // the longer form.
    const Bytes header = wav_header(WavOutputFormat{4, 44100, 16, WavSampleKind::Int}, 0);
    ASSERT_EQ(header.size(), 68u);
    EXPECT_EQ(header[20], 0xFE);
    EXPECT_EQ(header[21], 0xFF);
    EXPECT_EQ(header[32], 8);     // block align: 2 bytes × 4 channels
    EXPECT_EQ(header[40], 0x0F);  // four speakers
    EXPECT_EQ(header[44], 0x01);  // integer PCM
}

}  // namespace
}  // namespace velmora
