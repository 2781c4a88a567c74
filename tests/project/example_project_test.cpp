// The example project shipped in examples/demo loads as it is, and every
// file it names is there and decodes.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/media/audio_decode.h"
#include "support/project_fixture.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using ExampleProject = testing::ProjectFixture;

// Loads the demo from the source tree, so the working folder does not matter, and then walks the
// loaded project track by track. Sample and audio files are really decoded, because a path that
// merely looks right would prove nothing.
TEST_F(ExampleProject, LoadsWithItsSamplesAudioRouteAndAutomation) {
    const std::filesystem::path folder = std::filesystem::path(VELMORA_SOURCE_DIR) / "examples/demo";
    ASSERT_TRUE(load_project_folder(*app, folder.string()).ok()) << app->status_text;

    // Has to be fatal, since the code below indexes tracks up to 3.
    ASSERT_EQ(app->project.tracks.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Track& track = app->project.tracks[i];
        SCOPED_TRACE(track.name);
        EXPECT_EQ(track.instrument_path, "native:quillsynth");
        ASSERT_TRUE(track.quillsynth.has_value());
        ASSERT_EQ(track.quillsynth->samples.size(), 1u);
        // A sample path is used just as loading left it, whereas the clip's audio path further
        // down is joined to the project folder first.
        EXPECT_NE(load_audio_file(track.quillsynth->samples[0].path), nullptr) << track.quillsynth->samples[0].path;
        EXPECT_FALSE(track.midi_notes.empty());
    }
    EXPECT_FALSE(app->project.tracks[2].automation_lanes.empty());

    const Clip& pad = app->project.tracks[3].clips.at(0);
    ASSERT_TRUE(pad.audio_path.has_value());
    EXPECT_NE(load_audio_file(folder / *pad.audio_path), nullptr);

    ASSERT_EQ(app->project.node_routes.size(), 1u);
    EXPECT_EQ(app->project.node_routes[0].kind, NodeRouteKind::AudioSidechain);
    EXPECT_EQ(app->project.node_routes[0].to_track, 3u);
    EXPECT_EQ(project_end_beats(*app), 16.0f);
}

}  // namespace
}  // namespace velmora
