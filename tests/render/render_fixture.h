#pragma once
// A render job's surroundings for tests: a working directory with a `synths`
// folder (a stored plug-in path is only loaded from the plug-in folders),
// HOME and CLAP_PATH emptied so no installed plug-in is seen, the engine
// handles of the job's tracks and an audio cache.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/model/track.h"
#include "app/render/render_job.h"
#include "support/temp_folder.h"

namespace velmora::testing {

// The test plug-ins built beside the tests.
inline std::filesystem::path synth_vst3() { return VELMORA_TEST_SYNTH_VST3; }
inline std::filesystem::path gain_vst3() { return VELMORA_TEST_GAIN_VST3; }
inline std::filesystem::path synth_clap() { return VELMORA_TEST_SYNTH_CLAP; }
inline std::filesystem::path gain_clap() { return VELMORA_TEST_GAIN_CLAP; }

struct RenderProgress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{1};
};

class RenderFixture : public ::testing::Test {
protected:
    RenderFixture()
        : home_("HOME", (temp_ / "home").string()),
          clap_path_("CLAP_PATH", std::nullopt),
          cwd_((std::filesystem::create_directories(temp_ / "cwd/synths"), temp_ / "cwd")) {}

    // Copies a plug-in into synths/ and returns the path a project stores.
    std::string install(const std::filesystem::path& plugin) {
        const std::filesystem::path target = temp_ / "cwd/synths" / plugin.stem() / plugin.filename();
        if (!std::filesystem::exists(target)) {
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy(plugin, target, std::filesystem::copy_options::recursive);
        }
        return "synths/" + plugin.stem().string() + "/" + plugin.filename().string();
    }

    std::filesystem::path out(const std::string& name) const { return temp_ / "out" / name; }

    // A job at 48 kHz and 120 bpm (24000 samples per beat) over
    // [start, end) beats, with the master bus passing the mix unchanged.
    static RenderJob job_over(float start_beat, float end_beat, std::size_t block_frames = 256) {
        RenderJob job;
        job.sample_rate = 48000;
        job.tempo_bpm = 120.0f;
        job.start_beat = start_beat;
        job.end_beat = end_beat;
        job.block_frames = block_frames;
        job.wav_depth = WavBitDepth::Float32;
        job.tail_mode = RenderTailMode::Wrap;
        return job;
    }

    // One engine handle per job track, as the project's would be.
    void make_runtimes(const RenderJob& job) {
        runtimes.clear();
        for (std::size_t i = 0; i < job.tracks.size(); ++i) runtimes.push_back(new_track_runtime(Track{}));
    }

    TempFolder temp_;
    ScopedEnv home_;
    ScopedEnv clap_path_;
    ScopedCwd cwd_;
    std::vector<TrackRuntime> runtimes;
    Locked<AudioCache> cache;
    RenderProgress progress;
};

}  // namespace velmora::testing
