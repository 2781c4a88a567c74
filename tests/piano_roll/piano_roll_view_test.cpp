// Whole piano-roll frames in a headless toolkit context: the layout a short
// window gets, what is painted where in which colour, and pointer input fed
// through the toolkit reaching the transport, the keyboard and the view.

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <optional>

#include "app/piano_roll/note_colour.h"
#include "app/piano_roll/piano_roll_view.h"
#include "app/transport/playback_start_commands.h"
#include "support/clip_fixtures.h"
#include "support/empty_project.h"
#include "support/headless_imgui.h"
#include "support/sandboxed_app.h"

namespace velmora {
namespace {

using testing::audio;
using testing::midi;
using testing::note;
using testing::track_of;

// The grid's left edge with the roll at the window's origin.
constexpr float kGridLeft = 56.0f;
constexpr float kGridTop = 20.0f;

struct Box {
    float x0 = 1e9f;
    float y0 = 1e9f;
    float x1 = -1e9f;
    float y1 = -1e9f;
    int vertices = 0;
};

class PianoRollFrames : public testing::SandboxedApp {
protected:
    testing::HeadlessImGui imgui{ImVec2(1056.0f, 660.0f)};
    std::optional<ClipLocation> location = ClipLocation{0, 0};

    PianoRollFrames() {
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowPadding = ImVec2(0.0f, 0.0f);
        style.ItemSpacing = ImVec2(0.0f, 0.0f);
        style.WindowBorderSize = 0.0f;
        testing::make_project_empty(app);
    }

    void show(std::vector<Clip> clips) { app.project.tracks = {track_of(std::move(clips))}; }

    // One frame of the roll filling the display; input as `input` sets it.
    void frame(const std::function<void(ImGuiIO&)>& input = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseWheel = 0.0f;
        io.MouseWheelH = 0.0f;
        if (input) input(io);
        imgui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("roll", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            draw_piano_roll(app, location);
            ImGui::End();
        });
    }

    void pointer(ImVec2 at, bool down) {
        frame([&](ImGuiIO& io) {
            io.MousePos = at;
            io.MouseDown[0] = down;
        });
    }

    void click(ImVec2 at) {
        pointer(at, false);
        pointer(at, true);
        pointer(at, false);
    }

    // The box around every vertex of exactly this colour in the last frame.
    static Box painted(Rgba8 colour) {
        Box box;
        const ImU32 wanted = to_im_color(colour);
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                if (v.col != wanted) continue;
                box.x0 = std::min(box.x0, v.pos.x);
                box.y0 = std::min(box.y0, v.pos.y);
                box.x1 = std::max(box.x1, v.pos.x);
                box.y1 = std::max(box.y1, v.pos.y);
                ++box.vertices;
            }
        }
        return box;
    }
};

TEST_F(PianoRollFrames, AShortWindowStillGivesTheRollEightyPixels) {
    struct Case {
        float height;
        float area_bottom;  // the published rectangle's bottom
    };
    // 660: roll 500 and lanes 160; 200: roll 80 and lanes 120; 50: roll 80, no lanes.
    for (const Case c : {Case{660.0f, 660.0f}, Case{200.0f, 200.0f}, Case{50.0f, 80.0f}}) {
        imgui.io().DisplaySize = ImVec2(1056.0f, c.height);
        show({midi(1, 0, 4, {note(0, 1)})});
        frame();
        ASSERT_TRUE(app.piano_roll.piano_roll_rect) << c.height;
        EXPECT_EQ(*app.piano_roll.piano_roll_rect, (CanvasRect{0.0f, 0.0f, 1056.0f, c.area_bottom})) << c.height;
    }
}

TEST_F(PianoRollFrames, AQuarterNoteIsDrawnTwelvePixelsWideInItsColour) {
    PianoRollNote quarter = note(8.25f, 0.25f, 60);
    quarter.velocity = 127;
    quarter.cutoff = 0.0f;
    // A note far right of the view is never drawn.
    PianoRollNote far = note(500.0f, 1.0f, 62);
    far.cutoff = 0.0f;
    show({midi(1, 8, 4, {quarter, far})});
    frame();
    const Box box = painted(note_colour(quarter));
    ASSERT_GT(box.vertices, 0);
    // 0.25 beat is 6 px at zoom 1, drawn 12; clip-local beat 0.25 at 6 px;
    // note 60's row is 20 rows above note 40's on the grid's bottom (500).
    EXPECT_FLOAT_EQ(box.x0, kGridLeft + 6.0f);
    EXPECT_FLOAT_EQ(box.x1 - box.x0, 12.0f);
    EXPECT_FLOAT_EQ(box.y0, 290.0f);
    EXPECT_FLOAT_EQ(box.y1, 300.0f);
    EXPECT_EQ(painted(note_colour(far)).vertices, 0);

    // Selected: outlined over the fill.
    app.piano_roll.selected_notes = {0};
    frame();
    EXPECT_GT(painted(opaque(230, 240, 255)).vertices, 0);
}

TEST_F(PianoRollFrames, DebugHitboxesOutlineNotesAndTheirEdgeZones) {
    show({midi(1, 0, 4, {note(1.0f, 1.0f, 60)})});
    const Rgba8 body{80, 200, 255, 180};
    const Rgba8 edge{255, 120, 80, 200};
    frame();
    EXPECT_EQ(painted(body).vertices, 0);
    EXPECT_EQ(painted(edge).vertices, 0);
    app.window.debug_hitboxes = true;
    frame();
    // The note spans x 80..104; its edge zone 96..112, over its row (290..300);
    // the outlines' smoothing reaches a pixel further.
    const Box zone = painted(edge);
    ASSERT_GT(zone.vertices, 0);
    EXPECT_NEAR(zone.x0, 96.0f, 1.5f);
    EXPECT_NEAR(zone.x1, 112.0f, 1.5f);
    EXPECT_NEAR(zone.y0, 290.0f, 1.5f);
    EXPECT_NEAR(zone.y1, 300.0f, 1.5f);
    EXPECT_NEAR(painted(body).x0, 80.0f, 1.5f);
}

TEST_F(PianoRollFrames, ThePointerShowsWhatADragOnTheNoteWouldDo) {
    // The note spans x 80..104 over the row 290..300.
    show({midi(1, 0, 4, {note(1.0f, 1.0f, 60)})});
    struct Case {
        const char* what;
        ImVec2 at;
        ImGuiMouseCursor cursor;
    };
    const Case cases[] = {
        {"on its body", ImVec2(85.0f, 295.0f), ImGuiMouseCursor_Hand},
        {"near its right edge", ImVec2(100.0f, 295.0f), ImGuiMouseCursor_ResizeEW},
        {"past its edge zone", ImVec2(120.0f, 295.0f), ImGuiMouseCursor_Arrow},
    };
    for (const Case& c : cases) {
        pointer(c.at, false);
        pointer(c.at, false);
        EXPECT_EQ(ImGui::GetMouseCursor(), c.cursor) << c.what;
    }
}

TEST_F(PianoRollFrames, CursorLineFollowsThePlayCursorInsideTheGrid) {
    show({midi(1, 8, 4)});
    const Rgba8 cursor = opaque(255, 86, 70);
    app.cursor_beat = 9.0f;  // one beat into the clip
    frame();
    const Box line = painted(cursor);
    ASSERT_GT(line.vertices, 0);
    EXPECT_NEAR((line.x0 + line.x1) * 0.5f, kGridLeft + 24.0f, 0.5f);
    EXPECT_NEAR(line.y0, kGridTop + 2.0f, 1.0f);
    EXPECT_NEAR(line.y1, 496.0f, 1.0f);
    // Before the clip's start the cursor lies left of the grid: no line.
    app.cursor_beat = 7.0f;
    frame();
    EXPECT_EQ(painted(cursor).vertices, 0);
}

TEST_F(PianoRollFrames, NoMidiClipDrawsNoNotes) {
    PianoRollNote quarter = note(0.0f, 0.25f, 60);
    show({midi(1, 0, 4, {quarter}), audio(2, 8, 4)});
    for (const std::optional<ClipLocation> where :
         {std::optional<ClipLocation>{}, std::optional(ClipLocation{0, 1}), std::optional(ClipLocation{0, 7}),
          std::optional(ClipLocation{3, 0})}) {
        location = where;
        frame();
        EXPECT_EQ(painted(note_colour(quarter)).vertices, 0);
        // The grid and keys are still there.
        EXPECT_GT(painted(opaque(200, 200, 200)).vertices, 0);
        // Grey 160 reaches the grid's middle only in the hint; elsewhere it is
        // the ruler's bar numbers.
        EXPECT_GT(painted(opaque(160, 160, 160)).y1, 200.0f);
    }
    location = ClipLocation{0, 0};
    frame();
    EXPECT_LT(painted(opaque(160, 160, 160)).y1, kGridTop);
}

TEST_F(PianoRollFrames, SubBeatLinesFollowTheGridStep) {
    show({midi(1, 0, 4)});
    const Rgba8 sub_beat{14, 16, 20, 120};
    for (const auto& [step, drawn] : {std::pair{0.25f, true}, std::pair{1.0f, false}, std::pair{0.03125f, false}}) {
        app.piano_roll.piano_grid = step;
        frame();
        EXPECT_EQ(painted(sub_beat).vertices > 0, drawn) << step;
    }
}

TEST_F(PianoRollFrames, RulerClickSeeksNeverBeforeTheClipStart) {
    app.project.tempo_bpm = 120.0f;
    show({midi(1, 8, 4)});
    app.piano_roll.piano_scroll_x = 100.0f;  // clip-local beat 0 at x 156
    click(ImVec2(100.0f, 10.0f));
    EXPECT_FLOAT_EQ(app.cursor_beat, 8.0f);
    click(ImVec2(156.0f + 48.0f, 10.0f));
    EXPECT_FLOAT_EQ(app.cursor_beat, 10.0f);
    // The transport's playhead moved with it: 10 beats at 120 bpm is 5 seconds.
    EXPECT_EQ(app.engine->playhead_samples.load(), 5u * engine_sample_rate(app));
    // A click on the grid below does not seek.
    click(ImVec2(400.0f, 200.0f));
    EXPECT_FLOAT_EQ(app.cursor_beat, 10.0f);
}

TEST_F(PianoRollFrames, SweepingDownTheKeyboardSoundsOneKeyAtATimeUntilRelease) {
    show({midi(1, 0, 4)});
    // Note 60's row spans y 290..300; its key is under x 30.
    pointer(ImVec2(30.0f, 295.0f), false);
    pointer(ImVec2(30.0f, 295.0f), true);
    EXPECT_EQ(app.piano_roll.key_audition_note, 60);
    pointer(ImVec2(30.0f, 305.0f), true);
    EXPECT_EQ(app.piano_roll.key_audition_note, 59);
    pointer(ImVec2(30.0f, 315.0f), true);
    EXPECT_EQ(app.piano_roll.key_audition_note, 58);
    pointer(ImVec2(30.0f, 315.0f), false);
    EXPECT_FALSE(app.piano_roll.key_audition_note);

    // With Ctrl held the keys select instead of sounding.
    frame([](ImGuiIO& io) {
        io.KeyCtrl = true;
        io.MouseDown[0] = true;
    });
    EXPECT_FALSE(app.piano_roll.key_audition_note);
}

TEST_F(PianoRollFrames, WheelNavigatesOnlyOverTheRoll) {
    show({midi(1, 0, 4)});
    const ImVec2 over_grid(500.0f, 200.0f);
    pointer(over_grid, false);
    const float beat_before = (over_grid.x - kGridLeft - app.piano_roll.piano_scroll_x) / 24.0f;
    frame([&](ImGuiIO& io) {
        io.KeyCtrl = true;
        io.MouseWheel = 1.0f;
    });
    EXPECT_GT(app.piano_roll.piano_zoom_x, 1.0f);
    const float ppb = 24.0f * app.piano_roll.piano_zoom_x;
    EXPECT_NEAR((over_grid.x - kGridLeft - app.piano_roll.piano_scroll_x) / ppb, beat_before, 1e-3f);
    EXPECT_TRUE(app.piano_roll.piano_roll_hovered);

    // A plain wheel scrolls the rows; off the window it does nothing.
    frame([&](ImGuiIO& io) {
        io.KeyCtrl = false;
        io.MouseWheel = -1.0f;
    });
    EXPECT_LT(app.piano_roll.piano_scroll_y, 0.0f);
    const float scrolled = app.piano_roll.piano_scroll_y;
    frame([&](ImGuiIO& io) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseWheel = -1.0f;
    });
    EXPECT_FLOAT_EQ(app.piano_roll.piano_scroll_y, scrolled);
    EXPECT_FALSE(app.piano_roll.piano_roll_hovered);
}

TEST_F(PianoRollFrames, ZoomHandleDragZoomsIn) {
    show({midi(1, 0, 4)});
    // 14 px square, 18 px left of the grid's right edge and 4 below its top.
    const ImVec2 handle(1056.0f - 18.0f + 7.0f, kGridTop + 4.0f + 7.0f);
    pointer(handle, false);
    pointer(handle, true);
    pointer(ImVec2(handle.x + 100.0f, handle.y + 100.0f), true);
    EXPECT_FLOAT_EQ(app.piano_roll.piano_zoom_x, 1.5f);
    EXPECT_FLOAT_EQ(app.piano_roll.piano_zoom_y, 1.5f);
    pointer(ImVec2(handle.x + 100.0f, handle.y + 100.0f), false);
    EXPECT_FALSE(app.piano_roll.zoom_handle_drag);
    // The handle's drag is not a scroll or a note edit.
    EXPECT_FLOAT_EQ(app.piano_roll.piano_scroll_x, 0.0f);
}

TEST_F(PianoRollFrames, FocusBeatCentresOnce) {
    show({midi(1, 8, 4)});
    app.piano_roll.piano_focus_beat = 2.0f;
    frame();
    // Grid 1000 wide: 500 - 2 × 24.
    EXPECT_FLOAT_EQ(app.piano_roll.piano_scroll_x, 452.0f);
    EXPECT_FALSE(app.piano_roll.piano_focus_beat);
}

}  // namespace
}  // namespace velmora
