// The audio clip view in headless frames: its area is published for the
// shell, and its buttons preview, stop and loop the clip with the statuses
// the user reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/piano_roll/audio_clip_view.h"
#include "piano_roll/piano_frames.h"
#include "support/recording_plugin.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::track_of;

class AudioClipView : public testing::PianoFrames {
protected:
    AudioClipView() {
        Clip silent = audio(7, 0, 4, "a.wav", "Take");
        silent.audio_path.reset();
        use_tracks({track_of({silent, audio(8, 4, 4, "b.wav", "Other")})});
        app.selected_clip = 7;
        frame();
    }

    // The n-th button (Play, Stop, Loop) along the view's bottom edge.
    ImVec2 button(int n) const {
        const CanvasRect area = *app.piano_roll.piano_roll_rect;
        return {area.x0 + 12.0f + 72.0f * static_cast<float>(n) + 32.0f, area.y1 - 15.0f};
    }

    // A preview of clip `id` sounding (a stand-in that notes its closing).
    void previewing(std::uint64_t id) {
        app.live.preview_player = std::make_unique<testing::RecordingConnection>(journal, "preview");
        app.live.preview_clip_id = id;
    }
};

TEST_F(AudioClipView, PublishesItsAreaAndWhetherThePointerIsOverIt) {
    ASSERT_TRUE(app.piano_roll.piano_roll_rect);
    const CanvasRect area = *app.piano_roll.piano_roll_rect;
    EXPECT_GT(area.x0, 100.0f);  // right of the tools panel
    EXPECT_GT(area.width(), 600.0f);
    EXPECT_GT(area.height(), 700.0f);
    pointer(ImVec2(area.x0 + 50.0f, area.y0 + 50.0f), false);
    EXPECT_TRUE(app.piano_roll.piano_roll_hovered);
    pointer(ImVec2(area.x0 - 50.0f, area.y0 + 50.0f), false);
    EXPECT_FALSE(app.piano_roll.piano_roll_hovered);
}

TEST_F(AudioClipView, DraggingTheToolsPanelsEdgeWidensItAndTheViewMovesOver) {
    const CanvasRect before = *app.piano_roll.piano_roll_rect;
    // The panel's grip lies along its right edge, just left of the view.
    const ImVec2 grip(before.x0 - 3.0f, before.y0 + 200.0f);
    pointer(grip, false);
    pointer(grip, true);
    for (int step = 1; step <= 4; ++step) pointer(ImVec2(grip.x + 10.0f * static_cast<float>(step), grip.y), true);
    pointer(ImVec2(grip.x + 40.0f, grip.y), false);
    frame();
    EXPECT_NEAR(app.piano_roll.piano_roll_rect->x0, before.x0 + 40.0f, 1.0f);
    EXPECT_NEAR(app.piano_roll.piano_roll_rect->x1, before.x1, 1.0f);
}

TEST_F(AudioClipView, StopSetsItsStatusWithOrWithoutAPreview) {
    click(button(1));
    EXPECT_EQ(app.status_text, "Audio preview: stop");
    previewing(8);
    app.status_text.clear();
    click(button(1));
    EXPECT_EQ(app.status_text, "Audio preview: stop");
    EXPECT_FALSE(app.live.preview_player);
    EXPECT_FALSE(app.live.preview_clip_id);
}

TEST_F(AudioClipView, PlayReportsWhyAPreviewCannotStart) {
    click(button(0));
    EXPECT_EQ(app.status_text, "Audio preview failed: Clip has no audio file");
    EXPECT_FALSE(app.live.preview_clip_id);
}

TEST_F(AudioClipView, LoopRestartsOnlyThisClipsRunningPreview) {
    struct Case {
        std::optional<std::uint64_t> previewed;
        bool restarted;
    };
    for (const Case c : {Case{std::nullopt, false}, Case{8, false}, Case{7, true}}) {
        app.live.preview_player.reset();
        app.live.preview_clip_id.reset();
        journal->clear();
        if (c.previewed) previewing(*c.previewed);
        const bool loop_before = app.live.preview_loop;
        app.status_text = "Ready";
        click(button(2));
        EXPECT_NE(app.live.preview_loop, loop_before);
        // A restart stops the running preview first; this clip has no file,
        // so no new one starts, and nothing is reported.
        EXPECT_EQ(*journal == std::vector<std::string>{"close preview"}, c.restarted);
        EXPECT_EQ(app.live.preview_clip_id == c.previewed, !c.restarted);
        EXPECT_EQ(app.status_text, "Ready");
    }
}

TEST_F(AudioClipView, WithoutItsClipOnlyTheLoopFlagChanges) {
    // The view drawn for a place that holds no clip.
    draw = [&] { draw_audio_clip_view(app, ClipLocation{0, 5}); };
    previewing(8);
    app.status_text = "Ready";
    click(button(0));
    click(button(2));
    EXPECT_EQ(app.status_text, "Ready");
    EXPECT_TRUE(app.live.preview_loop);
    EXPECT_EQ(app.live.preview_clip_id, 8u);
}

}  // namespace
}  // namespace velmora
