// A clip whose audio is not ready (still on its way, undecodable, or too
// large for the decoded-audio cache) is silent on its own track only: the
// other tracks' clips keep sounding in the same block.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mix/project_clip_schedule.h"
#include "support/hostile_files.h"
#include "support/mix_fixture.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The largest absolute value, so negative swings count too; an empty buffer gives 0.
float peak_of(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

Clip audio_clip(std::uint64_t id, std::size_t track, const fs::path& file) {
    Clip clip;
    clip.id = id;
    clip.track = track;
    clip.is_midi = false;
    // Four beats at the project's 120 BPM last two seconds, far longer than the single block that
    // is mixed.
    clip.length_beats = 4.0f;
    clip.audio_path = file.string();
    return clip;
}

TEST(UnreadyClipMix, OtherTracksStayAudibleWhileOneClipHasNoAudio) {
    testing::TempFolder temp;
    const fs::path steady = temp.path() / "steady.wav";
    // A steady 8192 of 32768 is a quarter of full scale, well above the 0.1 that counts as audible
    // below.
    testing::write_shorts(steady, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, std::vector<short>(48000, 8192));
    // Larger than the cache's budget below (1 MiB): 300000 samples.
    const fs::path oversized = temp.path() / "oversized.wav";
    // As 16-bit data this is only 600000 bytes. Held as 4-byte floats it needs 1200000, which is
    // over the budget of 1048576.
    testing::write_shorts(oversized, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, std::vector<short>(300000, 8192));
    const fs::path lying = temp.path() / "lying.wav";
    // The header claims almost 4 GiB of audio data while only 96000 bytes follow.
    testing::write_claiming_wav(lying, {.data_bytes = 0xFFFFFFF0u}, std::vector<std::uint8_t>(96000, 0x20));

    struct Case {
        std::string name;
        fs::path unready;
    };
    const std::vector<Case> cases = {
        {"still on its way", temp.path() / "not_yet_copied.wav"},
        {"failed to decode", lying},
        {"too large for the cache", oversized},
    };
    // Each case gets its own project, mixer and cache, so nothing decoded for one case can help
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectState project;
        project.tempo_bpm = 120.0f;
        project.tracks.resize(2);
        project.tracks[0].clips.push_back(audio_clip(1, 0, steady));
        project.tracks[1].clips.push_back(audio_clip(2, 1, c.unready));
        const ClipAudioFolder folder{temp.path().string(), {}};

        testing::MixFixture mix(1);
        mix.add_track(project.tracks[0]);
        mix.add_track(project.tracks[1]);
        // The small cache has to be in place before the preload; otherwise the oversized file
        // would be judged against another budget. The preload in turn comes before the block, so
        // the steady clip is ready when it is mixed.
        mix.audio_cache.with([](AudioCache& cache) { cache = AudioCache(1024 * 1024, kAppCacheEntries); });
        preload_project_audio(project, folder, mix.audio_cache);
        mix.clip_schedule.set(build_project_clip_schedule(project, folder, 48000));

        mix.run(256);

        EXPECT_GT(peak_of(mix.track_output(0)), 0.1f);
        // Compared with exactly 0: the track without audio must be silent, not just quiet. The
        // mixed output is checked as well, so that silence on one track cannot mute the sum.
        EXPECT_EQ(peak_of(mix.track_output(1)), 0.0f);
        EXPECT_GT(peak_of(mix.output), 0.1f);
    }
}

}  // namespace
}  // namespace velmora
