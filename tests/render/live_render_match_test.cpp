// Live playback and the render run every track through the same pipeline:
// one busy project, stepped block by block through the live mix and
// rendered offline, gives the same samples, bit for bit. Both sides sum the
// same floats in the same order, so no tolerance is needed.

#include <gtest/gtest.h>

#include <bit>

#include "render/busy_project.h"

namespace velmora {
namespace {

using LiveAndRender = testing::BusyProject;

TEST_F(LiveAndRender, BusyProjectSoundsTheSameBlockForBlock) {
    const std::vector<float> rendered = render_offline();
    const std::vector<float> live = play_live();

    ASSERT_EQ(rendered.size(), 2u * 93600u);
    ASSERT_EQ(live.size(), rendered.size());
    std::size_t differing = 0;
    std::size_t first = live.size();
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (std::bit_cast<std::uint32_t>(live[i]) == std::bit_cast<std::uint32_t>(rendered[i])) continue;
        if (differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at sample " << first << ": live " << live[first] << ", render "
                             << rendered[first];
    // Every track is heard.
    for (std::size_t t = 0; t < track_peaks.size(); ++t) EXPECT_GT(track_peaks[t], 0.05f) << "track " << t;
}

// What only live playback has stays out of a render: the sampler's live
// input waits in its queue for playback instead of sounding in the file.
TEST_F(LiveAndRender, RenderLeavesTheLiveInputQueued) {
    job.tracks.resize(1);
    job.tracks[0].effects.clear();
    job.routes.clear();
    job.audio_clips.clear();
    const std::vector<float> quiet = render_offline();
    const std::vector<MidiEvent> queued = {midi_note_on(0, 60, 127)};
    runtimes[0].state->live_midi.set(queued);
    cache_samples(cache);
    testing::MemorySink rendered;
    ASSERT_TRUE(render_stream(job, progress.done, 0, runtimes, cache, rendered));
    EXPECT_EQ(rendered.samples, quiet);
    EXPECT_EQ(runtimes[0].state->live_midi.get(), queued);
}

}  // namespace
}  // namespace velmora
