// Audio clips in the offline render: played exactly as live playback plays
// them (offset, gain, time factor), repeating in Wrap mode and ending with
// their source in Release mode.

#include <gtest/gtest.h>

#include <memory>

#include "app/mix/clip_playback.h"
#include "app/render/offline_render.h"
#include "app/render/render_to_file.h"
#include "render/render_fixture.h"
#include "render/sound_file.h"

namespace velmora {
namespace {

using testing::RenderFixture;

// Mono audio whose frame i holds (i + 1) / 1000: never 0 inside the source.
SharedAudio ramp(std::size_t frames, std::uint32_t rate) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = 1;
    audio->sample_rate = rate;
    for (std::size_t i = 0; i < frames; ++i) audio->samples.push_back(static_cast<float>(i + 1) / 1000.0f);
    return audio;
}

ScheduledAudioClip clip_at(std::uint64_t start, std::uint64_t length, float time_factor) {
    ScheduledAudioClip clip;
    clip.path = std::make_shared<const std::string>("loop.wav");
    clip.track_index = 0;
    clip.start_sample = start;
    clip.length_samples = length;
    clip.offset_samples = 37;
    clip.gain = 0.5f;
    clip.time_factor = time_factor;
    clip.pitch_semitones = 7.0f;
    return clip;
}

class RenderClips : public RenderFixture {
protected:
    // One track holding `clip` over beats [0, 0.25): 6000 frames.
    std::vector<float> render(const ScheduledAudioClip& clip, const SharedAudio& audio, RenderTailMode mode) {
        RenderJob job = job_over(0.0f, 0.25f, 512);
        job.tail_mode = mode;
        RenderTrack track;
        track.track_index = 0;
        job.tracks = {track};
        job.audio_clips = {clip};
        job.audio_data["loop.wav"] = audio;
        job.output_path = out("clip.wav");
        make_runtimes(job);
        const auto result = render_to_file(job, ExportFormat::Wav, progress.done, progress.total, runtimes, cache);
        EXPECT_TRUE(result) << result.error();
        const auto sound = testing::read_sound_file(out("clip.wav"));
        return sound ? sound->samples : std::vector<float>{};
    }

    // The same clip through live playback's step, one block for the range.
    static std::vector<float> live(const ScheduledAudioClip& clip, const SharedAudio& audio) {
        std::vector<float> buffer(6000 * 2, 0.0f);
        render_clip_block(buffer, 2, clip, *audio, 0, 6000, 48000.0f);
        return buffer;
    }
};

TEST_F(RenderClips, WrapModePlaysLikeLivePlaybackAtAnyTimeFactor) {
    // A 44.1 kHz source, shorter than the clip, so it repeats.
    const SharedAudio audio = ramp(1500, 44100);
    for (const float factor : {1.0f, 0.7f, 2.5f, 0.0f}) {
        const ScheduledAudioClip clip = clip_at(1000, 4000, factor);
        EXPECT_EQ(render(clip, audio, RenderTailMode::Wrap), live(clip, audio)) << factor;
    }
}

TEST_F(RenderClips, ReleaseModeEndsWithTheSource) {
    const SharedAudio audio = ramp(1500, 48000);
    const ScheduledAudioClip clip = clip_at(1000, 4000, 0.5f);
    const std::vector<float> played = render(clip, audio, RenderTailMode::Release);
    const std::vector<float> wrapped = live(clip, audio);
    ASSERT_EQ(played.size(), wrapped.size());
    // Position (t + 37) x 2 reaches the source's 1500 frames at t = 713.
    for (std::size_t f = 0; f < 6000; ++f) {
        const bool sounding = f >= 1000 && f < 1000 + 713;
        if (sounding) {
            ASSERT_EQ(played[2 * f], wrapped[2 * f]) << f;
            ASSERT_NE(played[2 * f], 0.0f) << f;
        } else {
            ASSERT_EQ(played[2 * f], 0.0f) << f;
        }
    }
    // Wrap mode repeats where Release mode falls silent.
    EXPECT_NE(wrapped[2 * 1800], 0.0f);
}

TEST(RenderClipExtent, EndsAtTheFirstFrameThatReadsPastTheSource) {
    const SharedAudio audio = ramp(1000, 44100);
    for (const float factor : {1.0f, 0.33f, 3.0f}) {
        const ScheduledAudioClip clip = clip_at(0, 100000, factor);
        const auto played = render_clip_extent(clip, *audio, RenderTailMode::Release, 48000.0f);
        ASSERT_TRUE(played);
        const double ratio = 44100.0 / 48000.0;
        const auto position = [&](std::uint64_t t) { return static_cast<double>(t + 37) * ratio / factor; };
        EXPECT_LT(position(played->length_samples - 1), 1000.0) << factor;
        EXPECT_GE(position(played->length_samples), 1000.0) << factor;
    }
    // An offset past the source leaves nothing; Wrap mode keeps the clip whole.
    ScheduledAudioClip late = clip_at(0, 100, 1.0f);
    late.offset_samples = 5000;
    EXPECT_FALSE(render_clip_extent(late, *audio, RenderTailMode::Release, 48000.0f));
    EXPECT_EQ(render_clip_extent(late, *audio, RenderTailMode::Wrap, 48000.0f)->length_samples, 100u);
}

}  // namespace
}  // namespace velmora
