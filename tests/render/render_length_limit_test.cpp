// Renders longer than their file may hold are refused before anything is
// written: WAV by its 32-bit size fields, FLAC and OGG after 24 hours.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/render/render_length_limit.h"
#include "app/render/render_to_file.h"
#include "render/render_fixture.h"
#include "support/folder_names.h"

namespace velmora {
namespace {

// The longest render of each format, worked out by hand: WAV keeps
// 0xFFFFFFFF minus the header's 36 or 60 counted bytes, in whole stereo
// frames of 4, 6 or 8 bytes; FLAC and OGG 86400 seconds at the rate.
TEST(RenderLengthLimit, EachFormatTakesItsLongestRenderAndNotOneFrameMore) {
    const struct {
        ExportFormat format;
        std::uint32_t rate;
        WavBitDepth depth;
        std::uint64_t longest;
    } cases[] = {
        {ExportFormat::Wav, 48000, WavBitDepth::Int16, 1073741814},
        {ExportFormat::Wav, 44100, WavBitDepth::Int24, 715827872},
        {ExportFormat::Wav, 48000, WavBitDepth::Int32, 536870904},
        {ExportFormat::Wav, 96000, WavBitDepth::Float32, 536870904},
        {ExportFormat::Flac, 48000, WavBitDepth::Float32, 4147200000},
        {ExportFormat::Ogg, 44100, WavBitDepth::Int16, 3810240000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(export_format_extension(c.format)) + " " + std::to_string(c.rate) + " " +
                     std::string(wav_depth_label(c.depth)));
        EXPECT_TRUE(check_render_length(c.format, c.rate, c.depth, c.longest));
        const Result<void> refused = check_render_length(c.format, c.rate, c.depth, c.longest + 1);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().rfind("Render too long: ", 0), 0u) << refused.error();
    }
}

// A note at beat 10^7: 2.4 * 10^11 frames at 48 kHz and 120 bpm.
TEST(RenderLengthLimit, TheTextSaysHowLongTheRenderIsAndHowLongItMayBe) {
    RenderJob job;
    job.sample_rate = 48000;
    job.tempo_bpm = 120.0f;
    job.end_beat = 1.0e7f;
    job.wav_depth = WavBitDepth::Float32;
    const struct {
        ExportFormat format;
        const char* text;
    } cases[] = {
        {ExportFormat::Wav,
         "Render too long: 1388:53:20 of audio; a WAV file holds at most 3:06:24 at this sample rate and bit "
         "depth (4 GiB)"},
        {ExportFormat::Flac, "Render too long: 1388:53:20 of audio; FLAC renders may last at most 24:00:00"},
        {ExportFormat::Ogg, "Render too long: 1388:53:20 of audio; OGG renders may last at most 24:00:00"},
    };
    for (const auto& c : cases) {
        const Result<void> refused = check_render_length(c.format, job);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.text);
    }
}

class RenderTooLong : public testing::RenderFixture {};

// Today's fault: the WAV writer only noticed after 4 GiB, FLAC never.
TEST_F(RenderTooLong, RenderToFileWritesNothingAtAll) {
    std::filesystem::create_directories(out(""));
    testing::write_text(out("mix.flac"), "old render");
    for (const ExportFormat format : {ExportFormat::Wav, ExportFormat::Flac, ExportFormat::Ogg}) {
        RenderJob job = job_over(0.0f, 1.0e7f);
        job.output_path = out("mix.flac");
        progress.done = 0;
        const Result<void> rendered = render_to_file(job, format, progress.done, progress.total, runtimes, cache);
        ASSERT_FALSE(rendered);
        EXPECT_EQ(rendered.error().rfind("Render too long: ", 0), 0u) << rendered.error();
        EXPECT_EQ(progress.done.load(), 0u);
    }
    EXPECT_EQ(testing::names_in(out("")), std::set<std::string>{"mix.flac"});
    EXPECT_EQ(testing::read_text(out("mix.flac")), "old render");
}

}  // namespace
}  // namespace velmora
