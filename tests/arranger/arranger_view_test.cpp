// Whole arranger frames drawn with a headless toolkit context (no window, no
// GL): a damaged project draws in bounded shapes, and pointer input fed
// through the toolkit selects, drags, draws and zooms as the tools say.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <functional>

#include "app/arranger/arranger_frame_commands.h"
#include "app/arranger/arranger_view.h"
#include "clip_commands_fixture.h"
#include "support/headless_imgui.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::track_of;

class ArrangerFrames : public testing::ClipCommandsTest {
protected:
    // Built before the constructor's body runs, which needs the toolkit context for its style.
    testing::HeadlessImGui imgui{ImVec2(1400.0f, 900.0f)};

    ArrangerFrames() {
        // Without padding and spacing the canvas begins at the window's left edge, which at()
        // relies on when it puts beat 0 at x 160. Snap is off so that drags land on the beats the
        // tests name.
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowPadding = ImVec2(0.0f, 0.0f);
        style.ItemSpacing = ImVec2(0.0f, 0.0f);
        app.arranger_view.arranger_snap = 0.0f;
    }

    struct Shapes {
        int vertices = 0;
        int commands = 0;
    };

    // One toolkit frame whose window fills the display and holds `draw`; the
    // pointer and keys as `input` sets them.
    void window_frame(const std::function<void(ImGuiIO&)>& input, const std::function<void()>& draw) {
        // The wheel is cleared so that a turn counts for one frame. Pointer, buttons and keys stay
        // as the last frame set them, so a test has to let go of what it pressed.
        ImGuiIO& io = ImGui::GetIO();
        io.MouseWheel = 0.0f;
        io.MouseWheelH = 0.0f;
        // Calling an empty std::function throws, and frame() passes one by default.
        if (input) input(io);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        // NoMove matters for drags: otherwise a drag on space that no item claims could move the
        // window, and the canvas with it.
        ImGui::Begin("arranger", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw();
        ImGui::End();
        ImGui::Render();
    }

    // One frame of the arranger, carried out as the window does.
    Shapes frame(const std::function<void(ImGuiIO&)>& input = {}) {
        // draw_arranger draws and also carries out what was asked for; recorded_frame below calls
        // the drawing half alone.
        window_frame(input, [&] { draw_arranger(app); });
        Shapes shapes;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; i < data->CmdListsCount; ++i) {
            shapes.vertices += data->CmdLists[i]->VtxBuffer.Size;
            shapes.commands += data->CmdLists[i]->CmdBuffer.Size;
        }
        return shapes;
    }

    // One frame drawn only: what it asked for, nothing carried out.
    ArrangerFrameRequests recorded_frame(const std::function<void(ImGuiIO&)>& input) {
        ArrangerFrameRequests requests;
        window_frame(input, [&] { requests = draw_arranger_frame(app); });
        return requests;
    }

    // Below the heading and the control rows, as the last frame laid it out.
    float canvas_top() const { return app.arranger_input.arranger_canvas.y0; }
    // Uses the canvas and scroll of the last frame, so draw one before asking for a place. The
    // point is 30 points below the top of the row.
    ImVec2 at(float beat, std::size_t row) const {
        return {160.0f + app.arranger_view.arranger_scroll_x + beat * 22.0f * app.arranger_view.arranger_zoom,
                canvas_top() + 24.0f + 52.0f * static_cast<float>(row) + 30.0f};
    }
    void pointer(ImVec2 position, bool down) {
        // A click takes three calls, hover, press and release, since the toolkit sees a press or
        // release only as a change between frames.
        frame([&](ImGuiIO& io) {
            io.MousePos = position;
            io.MouseDown[0] = down;
        });
    }
};

TEST_F(ArrangerFrames, ADamagedProjectDrawsInBoundedShapes) {
    // A clip at beat 10^9 looping every millionth of a beat, and a clip a
    // million beats long with the same loop near the start.
    Clip far = midi(1, 1e9f, 64.0f, {note(1e9f, 0.5f), note(1e9f, 0.5f, 64)});
    // The loop would repeat 64 million times in this clip and 10^12 times in the next, so drawing
    // has to be limited by what is visible or wide enough to see. At 10^9 neighbouring floats are
    // 64 apart, so a clip shorter than 64 beats could lose its length altogether.
    far.midi_source_beats = 1e-6f;
    Clip long_loop = midi(2, 0.0f, 1e6f, {note(0.0f, 0.25f)});
    long_loop.midi_source_beats = 1e-6f;
    use_tracks({track_of({far}), track_of({long_loop})});
    app.selected_clips = {1, 2};

    const Shapes at_start = frame();
    EXPECT_GT(at_start.vertices, 0);
    EXPECT_LT(at_start.vertices, 400'000);

    // Scrolled to the far clip (the frame clamps to the content's end).
    app.arranger_view.arranger_scroll_x = -1e12f;
    // This frame brings the scroll back into range, to about -2.2 * 10^10 points, that is 10^9
    // beats at 22 points. The next one is measured, with the far clip in view.
    frame();
    EXPECT_LT(app.arranger_view.arranger_scroll_x, -2e10f);
    const Shapes far_end = frame();
    EXPECT_GT(far_end.vertices, 0);
    EXPECT_LT(far_end.vertices, 400'000);
    EXPECT_LT(far_end.commands, 2'000);
}

TEST_F(ArrangerFrames, AClickOnAClipSelectsItAndADragMovesItWithOneUndoEntry) {
    use_tracks({track_of({midi(1, 2, 4, {note(2, 1)})}), track_of({midi(2, 8, 4)})});
    frame();
    pointer(at(4.0f, 0), false);
    pointer(at(4.0f, 0), true);
    pointer(at(4.0f, 0), false);
    EXPECT_EQ(app.selected_clip, 1u);
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{1}));
    EXPECT_EQ(app.selected_track, 0u);

    // Taken after the click, so the count covers the drag alone.
    const std::size_t undo_before = app.history.undo_stack.size();
    // The clip is grabbed at beat 4, 2 beats after its start, and keeps that offset: released at
    // beat 9 it starts at 7. It now overlaps clip 2, which stays whole, and is appended after it.
    // Notes hold song beats, so the note moves from 2 to 7 as well.
    pointer(at(4.0f, 0), true);
    pointer(at(6.0f, 1), true);
    pointer(at(9.0f, 1), true);
    pointer(at(9.0f, 1), false);
    EXPECT_FALSE(app.arranger_view.clip_drag);
    EXPECT_EQ(clip_ids(1), (std::vector<std::uint64_t>{2, 1}));
    EXPECT_NEAR(clip_with(1)->start_beats, 7.0f, 1e-3f);
    EXPECT_NEAR(clip_with(1)->midi_notes.at(0).start_beats, 7.0f, 1e-3f);
    EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);
}

TEST_F(ArrangerFrames, DrawMidiDragOnEmptyLaneSpaceAddsAClip) {
    use_tracks({track_of({}), track_of({})});
    app.arranger_view.arranger_tool = ArrangerTool::DrawMidi;
    frame();
    pointer(at(2.0f, 1), false);
    pointer(at(2.0f, 1), true);
    pointer(at(4.0f, 1), true);
    pointer(at(6.0f, 1), true);
    pointer(at(6.0f, 1), false);
    ASSERT_EQ(app.project.tracks[1].clips.size(), 1u);
    EXPECT_NEAR(app.project.tracks[1].clips[0].start_beats, 2.0f, 1e-3f);
    EXPECT_NEAR(app.project.tracks[1].clips[0].length_beats, 4.0f, 1e-3f);
    EXPECT_EQ(app.selected_track, 1u);
}

TEST_F(ArrangerFrames, ARulerClickMovesTheCursorAndCtrlWheelZoomsAboutThePointer) {
    use_tracks({track_of({midi(1, 0, 64)})});
    frame();
    // 10 points down is inside the 24-point ruler above the first row.
    const ImVec2 ruler{160.0f + 10.0f * 22.0f, canvas_top() + 10.0f};
    pointer(ruler, false);
    pointer(ruler, true);
    pointer(ruler, false);
    EXPECT_NEAR(app.cursor_beat, 10.0f, 1e-3f);

    // Worked out before the zoom, because at() follows the current zoom and scroll. The pointer
    // stays at this place and the beat under it is computed again afterwards.
    const ImVec2 over_lanes = at(20.0f, 0);
    frame([&](ImGuiIO& io) {
        io.MousePos = over_lanes;
        io.KeyCtrl = true;
        io.MouseWheel = 1.0f;
    });
    // One notch scrolls five font heights, and each point adds 0.01 to the zoom. With a 13-point
    // font that is 65 points, so the zoom goes from 1 to 1.65.
    EXPECT_NEAR(app.arranger_view.arranger_zoom, 1.0f + 5.0f * ImGui::GetFontSize() * 0.01f, 1e-4f);
    const float beat_now = (over_lanes.x - 160.0f - app.arranger_view.arranger_scroll_x) /
                           (22.0f * app.arranger_view.arranger_zoom);
    EXPECT_NEAR(beat_now, 20.0f, 1e-3f);
}

TEST_F(ArrangerFrames, AClipOfLengthZeroShowsAPointWideAndCanBeClicked) {
    use_tracks({track_of({midi(1, 4, 0)})});
    frame();
    // Half a point into the clip, which starts at x 160 + 4 * 22 = 248 and is drawn one point
    // wide. The later click at 250.5 misses it.
    const ImVec2 on_it{at(4.0f, 0).x + 0.5f, at(4.0f, 0).y};
    pointer(on_it, false);
    pointer(on_it, true);
    pointer(on_it, false);
    EXPECT_EQ(app.selected_clip, 1u);

    // A point to its right is empty row space: the track only.
    app.selected_clip.reset();
    app.selected_clips.clear();
    const ImVec2 beside{on_it.x + 2.0f, on_it.y};
    pointer(beside, false);
    pointer(beside, true);
    pointer(beside, false);
    EXPECT_FALSE(app.selected_clip);
    EXPECT_EQ(app.selected_track, 0u);
}

TEST_F(ArrangerFrames, GOverAClipSelectsItAndShiftGLeavesALinkedCopyInPlace) {
    use_tracks({track_of({midi(1, 2, 4, {note(2, 1)})}), track_of({midi(2, 8, 4)})});
    frame();
    const std::size_t undo_before = app.history.undo_stack.size();
    // Two frames, down and up, so that the second call is seen as a new press and not as a key
    // still held.
    const auto press_g = [&](bool shift) {
        frame([&](ImGuiIO& io) {
            io.MousePos = at(4.0f, 0);
            io.KeyShift = shift;
            io.KeysDown[GLFW_KEY_G] = true;
        });
        frame([&](ImGuiIO& io) { io.KeysDown[GLFW_KEY_G] = false; });
    };
    frame([&](ImGuiIO& io) { io.MousePos = at(4.0f, 0); });
    press_g(false);
    // Plain G selects the clip and asks for a move, but the pointer stays where it is, so nothing
    // shifts and no undo entry is made.
    EXPECT_EQ(app.selected_clip, 1u);
    EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 2.0f);
    EXPECT_EQ(app.history.undo_stack.size(), undo_before);

    // With Shift the copy is an edit in itself and takes one undo entry, even though the pointer
    // never moves. It is added after the original, becomes the selected clip and shares its link
    // id.
    press_g(true);
    ASSERT_EQ(clip_ids(0).size(), 2u);
    const std::uint64_t copy = clip_ids(0)[1];
    EXPECT_EQ(app.selected_clip, copy);
    EXPECT_FLOAT_EQ(clip_with(copy)->start_beats, 2.0f);
    EXPECT_EQ(clip_with(copy)->link_id, clip_with(1)->link_id);
    EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);
}

TEST_F(ArrangerFrames, SecondaryClicksOpenTheClipMenuAndTheLoopMenuAtThePointer) {
    use_tracks({track_of({midi(1, 2, 4)})});
    frame();
    // The button goes down and up in separate frames with the pointer already in place, and one
    // more frame lets the menu settle before the state is read.
    const auto secondary_click = [&](ImVec2 position) {
        frame([&](ImGuiIO& io) { io.MousePos = position; });
        frame([&](ImGuiIO& io) { io.MouseDown[1] = true; });
        frame([&](ImGuiIO& io) { io.MouseDown[1] = false; });
        frame();
    };
    secondary_click(at(4.0f, 0));
    ASSERT_TRUE(app.arranger_input.clip_menu_target);
    EXPECT_EQ(*app.arranger_input.clip_menu_target, (ClipRef{1, 0}));
    // A click elsewhere closes it.
    const std::size_t undo_before = app.history.undo_stack.size();
    // Left of the lanes and far below the single row, so the click hits no clip.
    const ImVec2 empty{80.0f, canvas_top() + 400.0f};
    pointer(empty, false);
    pointer(empty, true);
    pointer(empty, false);
    frame();
    EXPECT_FALSE(app.arranger_input.clip_menu_target);

    const ImVec2 ruler{160.0f + 6.0f * 22.0f, canvas_top() + 10.0f};
    secondary_click(ruler);
    ASSERT_TRUE(app.arranger_input.loop_menu_position);
    EXPECT_FLOAT_EQ(app.arranger_input.loop_menu_position->x, ruler.x);
    // Opening and closing the menus is not an edit, and opening the loop menu sets no loop start
    // by itself.
    EXPECT_EQ(app.history.undo_stack.size(), undo_before);
    EXPECT_FALSE(app.live.loop_start_beat);
}

// Each gesture's last frame is drawn alone: drawing records the request and
// leaves the project, the cursor, the engine's playhead and the central view
// as they were; carrying the requests out then does the edit, once.
TEST_F(ArrangerFrames, AFrameOnlyRecordsWhatTheUserAskedForUntilItIsCarriedOut) {
    using Input = std::function<void(ImGuiIO&)>;
    struct Gesture {
        const char* name;
        ArrangerTool tool;
        // Frames carried out as usual, then the recorded frame's input.
        std::function<void()> lead_in;
        // Returns the input instead of holding it, because the table is built before the first
        // frame and the places depend on the canvas that frame lays out.
        std::function<Input()> last;
        std::function<void(const ArrangerFrameRecords&, const ArrangerFrameRequests&)> recorded;
        std::function<void()> carried_out;
    };
    const auto ruler = [&] { return ImVec2{160.0f + 10.0f * 22.0f, canvas_top() + 10.0f}; };
    const auto held = [](ImVec2 position, bool down, bool shift = false) -> Input {
        // Copies its arguments, since the returned function is called after held() has returned.
        return [=](ImGuiIO& io) {
            io.MousePos = position;
            io.MouseDown[0] = down;
            io.KeyShift = shift;
        };
    };
    const Gesture gestures[] = {
        {"ruler click seeks", ArrangerTool::Move,
         [&] {
             pointer(ruler(), false);
             pointer(ruler(), true);
         },
         [&] { return held(ruler(), false); },
         [](const ArrangerFrameRecords& r, const ArrangerFrameRequests&) {
             ASSERT_TRUE(r.seek_beat);
             EXPECT_NEAR(*r.seek_beat, 10.0f, 1e-3f);
         },
         [&] {
             EXPECT_NEAR(app.cursor_beat, 10.0f, 1e-3f);
             EXPECT_GT(app.engine->playhead_samples.load(), 0);
         }},
        {"double-click opens the piano roll", ArrangerTool::Move,
         [&] {
             // A whole click is carried out first. The second press is the recorded frame, because
             // the toolkit reports a double-click when the button goes down, not when it comes up.
             // Beat 5 is 3 beats into the clip that starts at 2.
             pointer(at(5.0f, 0), false);
             pointer(at(5.0f, 0), true);
             pointer(at(5.0f, 0), false);
         },
         [&] { return held(at(5.0f, 0), true); },
         [](const ArrangerFrameRecords& r, const ArrangerFrameRequests&) {
             ASSERT_TRUE(r.open_piano_roll);
             ASSERT_TRUE(r.open_piano_roll->focus_beat);
             EXPECT_NEAR(*r.open_piano_roll->focus_beat, 3.0f, 1e-3f);
         },
         [&] {
             EXPECT_EQ(app.window.central_view, CentralView::PianoRoll);
             ASSERT_TRUE(app.piano_roll.piano_focus_beat);
             EXPECT_NEAR(*app.piano_roll.piano_focus_beat, 3.0f, 1e-3f);
         }},
        {"shift-drag starts on a linked copy that follows at once", ArrangerTool::Move,
         [&] {
             frame(held(at(4.0f, 0), false, true));
             frame(held(at(4.0f, 0), true, true));
         },
         [&] { return held(at(6.0f, 0), true, true); },
         [](const ArrangerFrameRecords& r, const ArrangerFrameRequests&) {
             ASSERT_TRUE(r.drag_request);
             EXPECT_EQ(r.drag_request->clip, (ClipRef{1, 0}));
             EXPECT_TRUE(r.drag_request->shift);
         },
         [&] {
             // The copy does not exist until the request is carried out. The drag then belongs to
             // the copy and takes up the 2 beats already dragged in the same step, from 2 to 4,
             // while the original stays put.
             ASSERT_EQ(clip_ids(0).size(), 2u);
             const std::uint64_t copy = clip_ids(0)[1];
             ASSERT_TRUE(app.arranger_view.clip_drag);
             EXPECT_EQ(app.arranger_view.clip_drag->clip_id, copy);
             EXPECT_FLOAT_EQ(clip_with(1)->start_beats, 2.0f);
             EXPECT_NEAR(clip_with(copy)->start_beats, 4.0f, 1e-3f);
         }},
        {"Draw MIDI release draws a clip", ArrangerTool::DrawMidi,
         [&] {
             pointer(at(2.0f, 1), false);
             pointer(at(2.0f, 1), true);
             pointer(at(4.0f, 1), true);
         },
         [&] { return held(at(6.0f, 1), false); },
         [](const ArrangerFrameRecords&, const ArrangerFrameRequests& q) { EXPECT_TRUE(q.draw_clip); },
         [&] {
             ASSERT_EQ(app.project.tracks[1].clips.size(), 1u);
             EXPECT_NEAR(app.project.tracks[1].clips[0].length_beats, 4.0f, 1e-3f);
         }},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        // Put back for every gesture, because the one before has changed the project, the cursor,
        // the playhead or the central view.
        use_tracks({track_of({midi(1, 2, 4, {note(2, 1)})}), track_of({})});
        app.cursor_beat = 0.0f;
        app.engine->playhead_samples.store(0);
        app.window.central_view = CentralView::Arranger;
        app.piano_roll.piano_focus_beat.reset();
        app.arranger_view.arranger_tool = g.tool;
        frame();
        g.lead_in();

        // Taken after the lead-in, whose frames are carried out as usual, so the comparison covers
        // the recorded frame alone.
        const ProjectState project_before = app.project;
        const std::size_t undo_before = app.history.undo_stack.size();
        const ArrangerFrameRequests requests = recorded_frame(g.last());
        EXPECT_EQ(app.project, project_before);
        EXPECT_EQ(app.history.undo_stack.size(), undo_before);
        EXPECT_FLOAT_EQ(app.cursor_beat, 0.0f);
        EXPECT_EQ(app.engine->playhead_samples.load(), 0);
        EXPECT_EQ(app.window.central_view, CentralView::Arranger);
        EXPECT_FALSE(app.piano_roll.piano_focus_beat);
        // A failed ASSERT inside these functions leaves only the function, so the steps below
        // still run.
        g.recorded(requests.records, requests);

        carry_out_arranger_frame(app, requests);
        g.carried_out();
        const ProjectState project_after = app.project;
        const std::size_t undo_after = app.history.undo_stack.size();
        // Later frames with the pointer at rest repeat nothing.
        frame([](ImGuiIO& io) {
            // The double-click and the shift-drag still hold the button here. Letting go must not
            // add a second undo entry to the copy's own.
            io.MouseDown[0] = false;
            io.KeyShift = false;
        });
        frame();
        EXPECT_EQ(app.history.undo_stack.size(), undo_after);
        EXPECT_EQ(app.project, project_after);
    }
}

// The rows can be scrolled up past the last one by the height the piano roll
// last drew at, but only while a clip is selected; the range is taken again
// every frame.
TEST_F(ArrangerFrames, ThePianoRollsHeightWidensTheScrollRangeWhileAClipIsSelected) {
    use_tracks({track_of({midi(1, 2, 4)})});
    frame();
    const float view_height = app.arranger_input.arranger_canvas.height();
    // One row of 52, the ruler of 24 and 8 more make 84 points, less than the canvas is high.
    // Without extra room there is nothing to scroll, and the limit is 0.
    const float content_height = 52.0f + 24.0f + 8.0f;
    struct Case {
        bool clip_selected;
        float piano_view_height;
        float lowest_scroll;
    };
    // The case with extra room has to stay last, because the check after the loop starts from the
    // scroll it leaves.
    const Case cases[] = {
        {true, 0.0f, 0.0f},
        {false, 2000.0f, 0.0f},
        {true, 2000.0f, view_height - content_height - 2000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip_selected ? "selected" : "none selected");
        SCOPED_TRACE(c.piano_view_height);
        app.selected_clip = c.clip_selected ? std::optional<std::uint64_t>(1) : std::nullopt;
        app.piano_roll.piano_view_height = c.piano_view_height;
        frame([&](ImGuiIO& io) {
            io.MousePos = at(20.0f, 0);
            // Far more than the range allows, so the scroll ends at its limit whatever the font
            // height is.
            io.MouseWheel = 500.0f;
        });
        EXPECT_NEAR(app.arranger_view.arranger_scroll_y, c.lowest_scroll, 1e-2f);
    }
    // Deselecting takes the extra room away at the next frame.
    ASSERT_LT(app.arranger_view.arranger_scroll_y, -1000.0f);
    // No wheel is turned in the next frame, so the scroll returns to 0 only because the range is
    // worked out again.
    app.selected_clip.reset();
    frame();
    EXPECT_FLOAT_EQ(app.arranger_view.arranger_scroll_y, 0.0f);
}

}  // namespace
}  // namespace velmora
