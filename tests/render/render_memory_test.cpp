// Every export streams: a long render holds no buffer that grows with the
// range, in any format. (The only test file of this binary that replaces
// the allocator.)

#include <gtest/gtest.h>

#include "app/render/render_range.h"
#include "app/render/render_to_file.h"
#include "render/render_fixture.h"
#include "render/sound_file.h"
#include "support/counting_allocator.h"

namespace velmora {
namespace {

using testing::RenderFixture;

class RenderMemory : public RenderFixture {
protected:
    void SetUp() override { std::filesystem::create_directories(out("")); }
};

TEST_F(RenderMemory, ALongRangeNeverHoldsItsMixInMemory) {
    // A minute at 48 kHz: its mix as floats would take 23 MB.
    RenderJob job = job_over(0.0f, 120.0f);
    const std::uint64_t frames = render_range(job).total_frames;
    ASSERT_EQ(frames, 2880000u);
    const long mix_bytes = static_cast<long>(frames * 2 * sizeof(float));
    // Blocks, the spool's and the WAV writer's buffers and the encoders'
    // pages: all of a size fixed in advance.
    const long bound = 2L << 20;
    ASSERT_LT(bound * 8, mix_bytes);

    for (const auto& [name, format] : {std::pair{"long.wav", ExportFormat::Wav},
                                       std::pair{"long.ogg", ExportFormat::Ogg},
                                       std::pair{"long.flac", ExportFormat::Flac}}) {
        job.output_path = out(name);
        const long before = testing::live_bytes.load();
        testing::peak_live_bytes = before;
        const auto result = render_to_file(job, format, progress.done, progress.total, runtimes, cache);
        const long peak = testing::peak_live_bytes.load() - before;
        ASSERT_TRUE(result) << name << ": " << result.error();
        EXPECT_LT(peak, bound) << name;
        EXPECT_EQ(progress.done.load(), frames) << name;
        const auto sound = testing::read_sound_file(out(name));
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->frames, static_cast<std::int64_t>(frames)) << name;
    }
}

}  // namespace
}  // namespace velmora
