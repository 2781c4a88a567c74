// The offline block loop: the range, the blocks handed on, progress, empty
// ranges in every format, and audio clips played as live playback plays them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "app/mix/clip_playback.h"
#include "app/render/offline_render.h"
#include "app/render/render_range.h"
#include "app/render/render_stream.h"
#include "app/render/render_to_file.h"
#include "render/flac_reader.h"
#include "render/memory_sink.h"
#include "render/render_fixture.h"
#include "render/sound_file.h"
#include "support/folder_names.h"

namespace velmora {
namespace {

using testing::RenderFixture;

struct RangeCase {
    float tempo;
    float start_beat;
    float end_beat;
    std::uint64_t start_sample;
    std::uint64_t frames;
};

TEST(RenderRange, BeatsBecomeWholeSamples) {
    const RangeCase cases[] = {
        {120.0f, 0.0f, 1.0f, 0, 24000},
        {120.0f, 1.0f, 1.1f, 24000, 6000},    // shorter than a quarter beat: a quarter beat
        {120.0f, -2.0f, 0.5f, 0, 12000},      // a negative start starts at 0
        {0.0f, 0.0f, 1.0f, 0, 2880000},       // tempo 0 acts as 1 bpm
        {90.0f, 0.5f, 0.75f, 16000, 8000},    // 32000 samples per beat
        {120.0f, NAN, 1.0f, 0, 24000},
    };
    for (const RangeCase& c : cases) {
        RenderJob job;
        job.sample_rate = 48000;
        job.tempo_bpm = c.tempo;
        job.start_beat = c.start_beat;
        job.end_beat = c.end_beat;
        const RenderRange range = render_range(job);
        EXPECT_EQ(range.start_sample, c.start_sample) << c.tempo << " " << c.start_beat << " " << c.end_beat;
        EXPECT_EQ(range.total_frames, c.frames) << c.tempo << " " << c.start_beat << " " << c.end_beat;
    }
}

class RenderStream : public RenderFixture {
protected:
    // 2880 bpm at 48 kHz: 1000 samples per beat.
    static RenderJob thousand_frames() {
        RenderJob job = job_over(0.0f, 1.0f);
        job.tempo_bpm = 2880.0f;
        return job;
    }
};

TEST_F(RenderStream, HandsOnEveryBlockAndCountsFromTheBase) {
    RenderJob job = thousand_frames();
    ASSERT_EQ(render_range(job).total_frames, 1000u);
    std::vector<std::uint64_t> done;
    testing::MemorySink sink([&](std::span<const float>) {
        done.push_back(progress.done.load());
        return Result<void>();
    });
    auto result = render_stream(job, progress.done, 1000, runtimes, cache, sink);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, 1000u);
    // 256, 256, 256 and 232 stereo frames.
    EXPECT_EQ(sink.block_sizes, (std::vector<std::size_t>{512, 512, 512, 464}));
    EXPECT_FALSE(sink.finished) << "finishing is the caller's step";
    // Read inside the sink: the counter moves only after a block is accepted
    // (0 is the value the caller left).
    EXPECT_EQ(done, (std::vector<std::uint64_t>{0, 1256, 1512, 1768}));
    EXPECT_EQ(progress.done.load(), 2000u);
    EXPECT_EQ(job.block_frames, 256u);
}

TEST_F(RenderStream, StopsAtTheSinksErrorWithItsText) {
    RenderJob job = thousand_frames();
    int calls = 0;
    testing::MemorySink sink([&](std::span<const float>) {
        return ++calls == 3 ? Result<void>(fail("disk full")) : Result<void>();
    });
    auto result = render_stream(job, progress.done, 1000, runtimes, cache, sink);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "disk full");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(progress.done.load(), 1512u);
}

// Blocks are rendered a chunk ahead of the sink: a failure in a later chunk
// still stops at the failing block, with nothing after it handed on.
TEST_F(RenderStream, ChunksAheadKeepTheBlockOrderAndStopAtTheSinksError) {
    constexpr std::size_t kBlock = 256;
    RenderJob job = thousand_frames();
    const std::uint64_t chunk_frames = chunk_frames_of(job);
    ASSERT_EQ(chunk_frames % kBlock, 0u);
    const std::uint64_t chunk_blocks = chunk_frames / kBlock;
    // Two and a half chunks and a short last block.
    const std::uint64_t total = chunk_frames * 5 / 2 + 100;
    job.end_beat = static_cast<float>(total) / 1000.0f;
    ASSERT_EQ(render_range(job).total_frames, total);
    const std::uint64_t blocks = (total + kBlock - 1) / kBlock;

    struct Case {
        std::uint64_t failing_block;  // counted from 1; 0: none fails
    };
    // The first and the last block of a later chunk, and the range's last block.
    for (const Case c : {Case{0}, Case{chunk_blocks + 1}, Case{2 * chunk_blocks}, Case{blocks}}) {
        progress.done = 0;
        std::vector<std::uint64_t> done;
        testing::MemorySink sink([&](std::span<const float>) {
            done.push_back(progress.done.load());
            return done.size() == c.failing_block ? Result<void>(fail("disk full")) : Result<void>();
        });
        auto result = render_stream(job, progress.done, 0, runtimes, cache, sink);
        const std::uint64_t accepted = c.failing_block == 0 ? blocks : c.failing_block - 1;
        ASSERT_EQ(sink.block_sizes.size(), accepted) << c.failing_block;
        EXPECT_EQ(done.size(), c.failing_block == 0 ? blocks : c.failing_block) << c.failing_block;
        for (std::uint64_t b = 0; b < done.size(); ++b) ASSERT_EQ(done[b], b * kBlock) << c.failing_block;
        if (c.failing_block == 0) {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(*result, total);
            EXPECT_EQ(progress.done.load(), total);
            EXPECT_EQ(sink.block_sizes.back(), 200u);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), "disk full");
            EXPECT_EQ(progress.done.load(), accepted * kBlock) << c.failing_block;
        }
    }
}

// A tempo so fast that a quarter beat rounds to no sample at all.
RenderJob empty_job(const std::filesystem::path& output) {
    RenderJob job;
    job.sample_rate = 48000;
    job.tempo_bpm = 3.0e6f;  // 0.96 samples per beat
    job.start_beat = 0.0f;
    job.end_beat = 0.0f;
    job.output_path = output;
    return job;
}

class EmptyRange : public RenderFixture {
protected:
    void SetUp() override { std::filesystem::create_directories(out("")); }
};

TEST_F(EmptyRange, EveryFormatWritesAValidFileWithoutSamples) {
    const std::pair<const char*, ExportFormat> formats[] = {
        {"mix.wav", ExportFormat::Wav}, {"mix.ogg", ExportFormat::Ogg}, {"mix.flac", ExportFormat::Flac}};
    ASSERT_EQ(render_range(empty_job("x")).total_frames, 0u);
    for (const auto& [name, format] : formats) {
        progress.done = 99;
        progress.total = 99;
        const auto result =
            render_to_file(empty_job(out(name)), format, progress.done, progress.total, runtimes, cache);
        ASSERT_TRUE(result) << name << ": " << result.error();
        const auto sound = testing::read_sound_file(out(name));
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->frames, 0) << name;
        EXPECT_EQ(sound->channels, 2) << name;
        EXPECT_EQ(sound->sample_rate, 48000) << name;
        EXPECT_EQ(progress.done.load(), 0u) << name;
        EXPECT_EQ(progress.total.load(), 1u) << name;
    }
    EXPECT_EQ(testing::names_in(out("")), (std::set<std::string>{"mix.wav", "mix.ogg", "mix.flac"}));
    const testing::DecodedFlac flac = testing::decode_flac(out("mix.flac"));
    EXPECT_TRUE(flac.decoded) << flac.error;
    ASSERT_TRUE(flac.stream_info);
    EXPECT_EQ(flac.stream_info->total_samples, 0u);
}

TEST_F(EmptyRange, StreamNeverCallsTheSinkAndSetsDoneToTheBase) {
    testing::MemorySink sink;
    auto result = render_stream(empty_job("x"), progress.done, 700, runtimes, cache, sink);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 0u);
    EXPECT_TRUE(sink.block_sizes.empty());
    EXPECT_EQ(progress.done.load(), 700u);
}

}  // namespace
}  // namespace velmora
