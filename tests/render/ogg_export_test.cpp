// OGG export: the quality table, the 0.95 pre-gain, the 16-bit conversion,
// and streams that libsndfile reads back with the right shape and level.

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cmath>
#include <limits>

#include "app/render/ogg_export.h"
#include "app/render/output_file.h"
#include "app/core/logging.h"
#include "render/sound_file.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Checks the steps of OGG encoding one at a time, then whole streams. The bit-rate table, the
// pre-gain and the sample conversion are called directly with exact expected values. The stream
// tests mostly use round_trip, which encodes in memory, writes the bytes to a temporary file and
// reads that back with libsndfile; since Vorbis is lossy, they compare peaks within a tolerance.
// Tests about the gain's log line create a RenderLogCapture before encoding, because it sees just
// what is logged during its lifetime.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Encodes, writes and reads back one mix.
std::optional<testing::SoundFile> round_trip(const fs::path& path, const std::vector<float>& mix,
                                             std::uint32_t rate = 48000, std::uint32_t kbps = 320) {
    auto bytes = encode_ogg(mix, rate, kbps);
    // EXPECT is used since ASSERT needs a function that returns void. A failed encode is recorded
    // and gives nullopt, so callers assert on the result before they read it.
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    if (!bytes) return std::nullopt;
    EXPECT_TRUE(write_output_file(path, *bytes).ok());
    return testing::read_sound_file(path);
}

// Lines logged to the render's target while the capture lives.
class RenderLogCapture {
public:
    // The members are initialised before this body runs, so sink_ exists when it is added.
    RenderLogCapture() : logger_(log_target("velmora_app::render")) { logger_->sinks().push_back(sink_); }
    // Removes whichever sink is last, so captures must end in reverse order and nothing else may
    // add a sink to this logger meanwhile.
    ~RenderLogCapture() { logger_->sinks().pop_back(); }
    // The lines carry the logger's formatting around the message, so tests search within them and
    // do not compare whole lines.
    std::vector<std::string> lines() const { return sink_->last_formatted(); }

private:
    // Shared with the rest of the program, which is why the destructor has to take the sink off
    // again.
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
};

// Each pair of rows straddles a step: 96 still gets 0.25 and 97 already gets 0.35. A rate of 0
// falls into the lowest step.
TEST(OggQuality, FollowsTheBitRateTable) {
    const struct {
        std::uint32_t kbps;
        float quality;
    } cases[] = {{0, 0.25f},  {96, 0.25f}, {97, 0.35f}, {128, 0.35f}, {129, 0.5f},
                 {192, 0.5f}, {193, 0.65f}, {256, 0.65f}, {257, 0.8f}, {320, 0.8f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ogg_quality(c.kbps), c.quality) << c.kbps;
}

// The gain is 0.95 / peak, so 1.9 gives 0.5. A peak of exactly 0.95 is left alone, and silence or
// an empty mix gives 1.0 with no division by zero. NaN is skipped as infinity is, so the fifth mix
// peaks at 0.4.
TEST(OggPreGain, ScalesOnlyMixesThatPeakAboveNinetyFivePercent) {
    const struct {
        std::vector<float> mix;
        float peak;
        float gain;
    } cases[] = {
        {{0.1f, -1.9f, 0.5f}, 1.9f, 0.5f},
        {{0.95f, -0.2f}, 0.95f, 1.0f},
        {{0.0f, 0.0f}, 0.0f, 1.0f},
        {{}, 0.0f, 1.0f},
        {{0.3f, kNaN, -0.4f}, 0.4f, 1.0f},
        // A non-finite sample is no measure of the mix's level.
        {{kInf, 0.5f, -kInf, 1.2f}, 1.2f, 0.95f / 1.2f},
    };
    for (const auto& c : cases) {
        const OggPreGain result = ogg_pre_gain(c.mix);
        EXPECT_FLOAT_EQ(result.peak, c.peak);
        EXPECT_FLOAT_EQ(result.gain, c.gain);
    }
}

// The gain comes before the limit: 1.9 * 0.5 is 0.95, which scales to 31128.65 and rounds to
// 31129. Limiting first would have given 16384. Halves move outward, so 16383.5 becomes 16384 and
// its negative -16384.
TEST(OggSample, LimitsScalesAndRoundsHalvesAwayFromZero) {
    const struct {
        float x;
        float gain;
        std::int16_t expected;
    } cases[] = {{1.0f, 1.0f, 32767}, {-1.0f, 1.0f, -32767}, {1.5f, 1.0f, 32767}, {-3.0f, 1.0f, -32767},
                 {0.5f, 1.0f, 16384}, {-0.5f, 1.0f, -16384}, {1.9f, 0.5f, 31129}, {kNaN, 1.0f, 0},
                 {kInf, 1.0f, 32767}, {0.0f, 1.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(ogg_sample(c.x, c.gain), c.expected) << c.x << " × " << c.gain;
}

TEST(OggExport, ReadsBackWithTheMixsChannelsRateAndLength) {
    TempFolder temp;
    for (const std::uint32_t rate : {44100u, 48000u}) {
        SCOPED_TRACE(rate);
        const auto sound = round_trip(temp / "mix.ogg", testing::stereo_sine(12345, rate, 0.5f), rate);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->format & SF_FORMAT_TYPEMASK, SF_FORMAT_OGG);
        EXPECT_EQ(sound->format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS);
        EXPECT_EQ(sound->channels, 2);
        EXPECT_EQ(sound->sample_rate, static_cast<int>(rate));
        // Vorbis codes in power-of-two blocks, so an exact 12345 depends on the end position
        // stored in the stream, which trims the padding.
        EXPECT_EQ(sound->frames, 12345);
    }
}

TEST(OggExport, BringsALoudMixDownToNinetyFivePercentAndLogsTheGain) {
    TempFolder temp;
    RenderLogCapture log;
    const auto sound = round_trip(temp / "mix.ogg", testing::stereo_sine(48000, 48000, 1.9f));
    ASSERT_TRUE(sound);
    // Vorbis is lossy: the decoded peak sits near, not exactly at, 0.95.
    EXPECT_NEAR(testing::peak_of(sound->samples), 0.95f, 0.03f);
    const auto lines = log.lines();
    // One line for the whole encode, not one per block.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("OGG pre-gain applied: peak=1.9000 gain=0.5000"), std::string::npos) << lines[0];
}

TEST(OggExport, LeavesAQuietMixAtItsLevelWithoutALogLine) {
    TempFolder temp;
    RenderLogCapture log;
    const auto sound = round_trip(temp / "mix.ogg", testing::stereo_sine(48000, 48000, 0.3f));
    ASSERT_TRUE(sound);
    // Raising quiet mixes towards 0.95 would fail here, as the gain may only lower a level.
    EXPECT_NEAR(testing::peak_of(sound->samples), 0.3f, 0.02f);
    EXPECT_TRUE(log.lines().empty());
}

TEST(OggExport, KeepsTheMixAudibleWhenOneSampleIsInfinite) {
    TempFolder temp;
    std::vector<float> mix = testing::stereo_sine(48000, 48000, 0.5f);
    // Taken as the peak, infinity would make the gain 0.95 / infinity, which is 0, and silence the
    // whole file.
    mix[1000] = kInf;
    const auto sound = round_trip(temp / "mix.ogg", mix);
    ASSERT_TRUE(sound);
    EXPECT_GT(testing::peak_of(sound->samples), 0.4f);
}

TEST(OggExport, WritesAValidEmptyStreamForAnEmptyMix) {
    TempFolder temp;
    // With no samples the stream still has to carry the Vorbis headers, which is where the
    // channels and rate below come from.
    auto bytes = encode_ogg({}, 48000, 320);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    ASSERT_TRUE(write_output_file(temp / "mix.ogg", *bytes).ok());
    const auto sound = testing::read_sound_file(temp / "mix.ogg");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_rate, 48000);
    EXPECT_EQ(sound->frames, 0);
}

// Bytes 14..17 of the first Ogg page hold the stream's serial number.
std::uint32_t first_serial(const std::vector<std::uint8_t>& stream) {
    // The bytes are little-endian. Each is widened to unsigned before its shift, since a byte of
    // 128 or more shifted by 24 would not fit a signed int. at() throws if the stream is shorter
    // than 18 bytes.
    return static_cast<std::uint32_t>(stream.at(14)) | static_cast<std::uint32_t>(stream.at(15)) << 8 |
           static_cast<std::uint32_t>(stream.at(16)) << 16 | static_cast<std::uint32_t>(stream.at(17)) << 24;
}

TEST(OggExport, GivesStreamsMadeInTheSameSecondDifferentSerialNumbers) {
    // Both streams come from the same mix and settings, so the serial number cannot be derived
    // from the input alone.
    const std::vector<float> mix = testing::stereo_sine(100, 48000, 0.5f);
    auto first = encode_ogg(mix, 48000, 320);
    auto second = encode_ogg(mix, 48000, 320);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    // A page starts with "OggS"; finding it at byte 0 confirms that the offsets in first_serial
    // are right.
    ASSERT_EQ(std::string(first->begin(), first->begin() + 4), "OggS");
    EXPECT_NE(first_serial(*first), first_serial(*second));
}

TEST(OggExport, ReportsLibvorbisCodeForARateItCannotEncode) {
    auto bytes = encode_ogg(testing::stereo_sine(100, 48000, 0.5f), 1000000, 320);
    ASSERT_FALSE(bytes.ok());
    // The prefix ends in a minus sign because libvorbis errors are negative. Which code it is
    // stays open.
    EXPECT_EQ(bytes.error().rfind("Vorbis encoder init failed: -", 0), 0u) << bytes.error();
}

}  // namespace
}  // namespace velmora
