// The small choices of a render: the bit-depth list the export dialog shows,
// what each depth means for the file, and the extension of each format.

#include <gtest/gtest.h>

#include "app/render/render_job.h"

namespace velmora {
namespace {

// Pins the values that the dialog and the file writers share: the WAV depth list, the export
// format numbers and extensions, and the starting state of a job handle. The depth test walks the
// list and a table of expected rows in step, so the order counts as much as the content.
TEST(WavBitDepthChoices, ListTheFourDepthsInDialogOrderWithTheirLabelsAndSampleKinds) {
    struct Expected {
        WavBitDepth depth;
        const char* label;
        std::uint16_t bits;
        bool is_int;
    };
    // Int32 and Float32 both have 32 bits; only the label and the sample kind tell them apart.
    const Expected expected[] = {
        {WavBitDepth::Int16, "16-bit", 16, true},
        {WavBitDepth::Int24, "24-bit", 24, true},
        {WavBitDepth::Int32, "32-bit int", 32, true},
        {WavBitDepth::Float32, "32f", 32, false},
    };
    const auto choices = wav_depth_choices();
    std::size_t i = 0;
    for (const WavBitDepth depth : wav_depth_iter(choices)) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_TRUE(wav_depth_eq(depth, expected[i].depth));
        EXPECT_EQ(wav_depth_label(depth), expected[i].label);
        EXPECT_EQ(wav_depth_bits(depth), expected[i].bits);
        EXPECT_EQ(wav_depth_is_int(depth), expected[i].is_int);
        ++i;
    }
    // A list that ended early, or an empty one, would pass every check in the loop.
    EXPECT_EQ(i, 4u);
}

TEST(ExportFormatValues, KeepTheirStoredBytesAndExtensions) {
    // The numbers are pinned because reordering the enum would change what an already stored value
    // means.
    EXPECT_EQ(static_cast<int>(ExportFormat::Wav), 0);
    EXPECT_EQ(static_cast<int>(ExportFormat::Ogg), 1);
    EXPECT_EQ(static_cast<int>(ExportFormat::Flac), 2);
    EXPECT_EQ(export_format_extension(ExportFormat::Wav), "wav");
    EXPECT_EQ(export_format_extension(ExportFormat::Ogg), "ogg");
    EXPECT_EQ(export_format_extension(ExportFormat::Flac), "flac");
    EXPECT_FALSE(export_format_eq(ExportFormat::Ogg, ExportFormat::Flac));
}

TEST(RenderJobHandle, StartsAtZeroOfOneUnfinishedWithoutAResult) {
    RenderJobHandle handle;
    EXPECT_EQ(handle.done_frames.load(), 0u);
    // With a total of 1, done divided by total is 0 / 1 = 0 before a render has set the real
    // length, never a division by zero.
    EXPECT_EQ(handle.total_frames.load(), 1u);
    EXPECT_FALSE(handle.finished.load());
    EXPECT_FALSE(handle.result.has_value());
}

}  // namespace
}  // namespace velmora
