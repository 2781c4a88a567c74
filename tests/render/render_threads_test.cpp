// A render runs the tracks of each block in parallel on the shared thread
// pool and sums them in track order afterwards: the file is the same, byte
// for byte, with one thread or with every core (which render in runs of
// blocks of different lengths, each track as far ahead of the others as the
// chunks in flight allow).

#include <gtest/gtest.h>

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include "app/render/render_to_file.h"
#include "render/busy_project.h"
#include "render/sound_file.h"

namespace velmora {
namespace {

class RenderThreads : public testing::BusyProject {
protected:
    // More tracks than cores, each with engine handles of its own: copies of
    // the sampler, synth and clip tracks, the synths as VST3 and CLAP.
    void add_tracks() {
        const std::string clap_synth = install(testing::synth_clap());
        const std::size_t first = job.tracks.size();
        for (std::size_t copy = 0; copy < 9; ++copy) {
            RenderTrack track = job.tracks[copy % first];
            track.track_index = job.tracks.size();
            for (PianoRollNote& note : track.notes) note.start_beats += 0.125f * static_cast<float>(copy + 1);
            const bool synth_copy = copy % first == 1;
            if (synth_copy && copy > first) {  // the later synth copies play the CLAP build
                track.instrument_path = clap_synth;
                track.instrument_params.clear();
                track.automation_lanes.clear();
            }
            job.tracks.push_back(track);
            if (copy % first == 2) {  // the clip track's copies
                ScheduledAudioClip clip = job.audio_clips.front();
                clip.track_index = *track.track_index;
                clip.start_sample += 1000 * (copy + 1);
                job.audio_clips.push_back(clip);
            }
        }
        NodeRouteLink duck = job.routes.front();
        duck.from_track = first;
        duck.to_track = first + 2;
        job.routes.push_back(duck);
    }

    testing::SoundFile render_to(const std::string& name) {
        job.output_path = out(name);
        const auto rendered = render_to_file(job, ExportFormat::Wav, progress.done, progress.total, runtimes, cache);
        EXPECT_TRUE(rendered) << (rendered ? "" : rendered.error());
        return testing::read_sound_file(job.output_path).value_or(testing::SoundFile{});
    }
};

TEST_F(RenderThreads, OneThreadAndEveryCoreWriteTheSameFile) {
    if (tbb::this_task_arena::max_concurrency() < 2) GTEST_SKIP() << "one core: nothing runs in parallel";
    add_tracks();
    use_project_runtimes();
    {
        tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
        render_to("one.wav");
    }
    const testing::SoundFile every_core = render_to("all.wav");

    EXPECT_EQ(every_core.frames, 93600);
    EXPECT_GT(testing::peak_of(every_core.samples), 0.3f);
    EXPECT_EQ(testing::read_bytes(out("one.wav")), testing::read_bytes(out("all.wav")));
}

}  // namespace
}  // namespace velmora
