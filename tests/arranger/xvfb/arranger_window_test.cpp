// The arranger in the real main window on a real X server, driven by scripted
// pointer and key input one frame at a time: its tools, menus, header drags
// and file drops, checked on what the user ends up with.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/track_header_input.h"
#include "app/shell/daw_app.h"
#include "app/shell/main_frame_view.h"
#include "app/shell/main_window_view.h"
#include "shell/xvfb/gl_driver.h"
#include "shell/xvfb/main_window_fixture.h"
#include "arranger/xvfb/arranger_places.h"
#include "shell/xvfb/window_script.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"
#include "app/arranger/track_list_commands.h"
#include "app/project_commands/undo_commands.h"

namespace velmora {
namespace {

using namespace testing;

namespace fs = std::filesystem;

// ---- where things are ----

const ImGuiWindow* central_panel() {
    // ImGui keeps a window's record after it stops being drawn, so finding it by name is not
    // enough. Active tells whether it was begun in the current frame.
    const ImGuiWindow* window = ImGui::FindWindowByName(kCentralPanel);
    return window != nullptr && window->Active ? window : nullptr;
}

// A tool button, searched for above the canvas.
Script click_tool(ArrangerTool tool) {
    // An owned copy, because the lambda that captures it runs after this function has returned.
    const std::string label(arranger_tool_label(tool));
    // The area and the id are passed as functions and worked out when the step runs: while the
    // script is being built the panel may not exist yet.
    return click_item(
        [](const DawApp& app) {
            const ImGuiWindow* window = central_panel();
            if (window == nullptr) return std::optional<ImRect>();
            // The rows above the canvas.
            const ImRect rect = window->Rect();
            // Cutting the area off at the canvas's top edge keeps the search among the tool rows
            // and off the clips.
            return std::optional(ImRect(rect.Min, ImVec2(rect.Max.x, app.arranger_input.arranger_canvas.y0)));
        },
        [label] {
            return item_id(central_panel(), {label, "##icon_text_button"});
        },
        ImVec2(100.0f, 6.0f));
}

// Finds a clip by its start within a thousandth of a beat, and gives null for a track out of range
// or when none starts there. The pointer goes into the track's clip vector, so use it inside one
// check and don't keep it across steps that edit clips.
const Clip* clip_at(const DawApp& app, std::size_t track, float start) {
    if (track >= app.project.tracks.size()) return nullptr;
    for (const Clip& clip : app.project.tracks[track].clips) {
        if (std::abs(clip.start_beats - start) < 1e-3f) return &clip;
    }
    return nullptr;
}

// ---- the fixture ----

class ArrangerWindowTest : public testing::WindowScriptTest {};

// The demo: track 0 holds a clip over beats 0 to 64, tracks 1 to 5 one over
// beats 0 to 8 each; the rest of their rows is empty.

TEST_F(ArrangerWindowTest, EachToolButtonChoosesItsTool) {
    Script script;
    // No tool follows itself in the list, so from the second on a click that did nothing would
    // leave the previous tool chosen and fail the check.
    for (const ArrangerTool tool :
         {ArrangerTool::Slice, ArrangerTool::DrawMidi, ArrangerTool::SelectBox, ArrangerTool::Move}) {
        append(script, click_tool(tool));
        // The tool is captured by value since the checks run after this loop has ended.
        script.push_back(check([tool](DawApp& app) {
            EXPECT_EQ(app.arranger_view.arranger_tool, tool) << arranger_tool_label(tool);
        }));
    }
    run(script);
}

TEST_F(ArrangerWindowTest, DrawMidiDrawsAnEmptyMidiClipOnTheRowDraggedAcross) {
    // Beats 12 to 16 lie past the demo clip's end at 8, so the drag starts on empty row and the
    // new clip should start at 12 with length 4.
    Script script = click_tool(ArrangerTool::DrawMidi);
    append(script, drag(lane(12.0f, 2), lane(16.0f, 2)));
    script.push_back(check([](DawApp& app) {
        ASSERT_EQ(app.project.tracks[2].clips.size(), 2u);
        // The drawn clip is expected last in the vector, behind the demo's own.
        const Clip& drawn = app.project.tracks[2].clips.back();
        EXPECT_TRUE(drawn.is_midi);
        EXPECT_NEAR(drawn.start_beats, 12.0f, 1e-3f);
        EXPECT_NEAR(drawn.length_beats, 4.0f, 1e-3f);
        EXPECT_EQ(app.selected_clip, drawn.id);
        EXPECT_EQ(app.selected_track, 2u);
        // No other row got a clip.
        for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
            if (t != 2) {
                EXPECT_EQ(app.project.tracks[t].clips.size(), 1u) << t;
            }
        }
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, TheRubberBandSelectsTheClipsItMeetsAndHandsOverToMove) {
    Script script = click_tool(ArrangerTool::SelectBox);
    // From an empty stretch of track 1 back over the clips of tracks 1 to 3.
    append(script, drag(lane(20.0f, 1), lane(4.0f, 3)));
    script.push_back(check([](DawApp& app) {
        // Whole sets are compared, so a clip picked up from track 0 or 4 would fail as surely as a
        // missed one. The band runs right to left, from beat 20 to 4, and still has to catch clips
        // covering 0 to 8.
        const std::set<std::uint64_t> expected{app.project.tracks[1].clips[0].id, app.project.tracks[2].clips[0].id,
                                               app.project.tracks[3].clips[0].id};
        EXPECT_EQ(app.selected_clips, expected);
        EXPECT_EQ(app.arranger_view.arranger_tool, ArrangerTool::Move);
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, MoveDragsAClipToAnotherBeatAndTrackAndUndoPutsItBack) {
    // Filled by the first step when the script runs, not here. The lambdas hold it by reference,
    // so it must outlive run().
    std::uint64_t id = 0;
    Script script{check([&](DawApp& app) { id = app.project.tracks[2].clips[0].id; })};
    // Grabbed in its middle (beat 4), let go 8 beats on and two rows down.
    append(script, drag(lane(4.0f, 2), lane(12.0f, 4)));
    script.push_back(check([&](DawApp& app) {
        EXPECT_TRUE(app.project.tracks[2].clips.empty());
        // The grab point keeps its place in the clip: taken 4 beats in and dropped at 12, the clip
        // starts at 12 - 4 = 8.
        const Clip* moved = clip_at(app, 4, 8.0f);
        ASSERT_NE(moved, nullptr);
        // The same id shows that the clip was moved, not deleted and made anew.
        EXPECT_EQ(moved->id, id);
        EXPECT_EQ(app.project.tracks[4].clips.size(), 2u);
    }));
    // The window has no undo key yet: the command the key would give.
    script.push_back(action([](DawApp& app) { undo(app); }));
    // A single undo has to bring back both the beat and the track, as the drag counts as one edit.
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(app.project.tracks[2].clips.size(), 1u);
        EXPECT_EQ(app.project.tracks[2].clips[0].id, id);
        EXPECT_NEAR(app.project.tracks[2].clips[0].start_beats, 0.0f, 1e-3f);
        EXPECT_EQ(app.project.tracks[4].clips.size(), 1u);
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, AShiftDragLeavesTheClipAndMovesALinkedCopy) {
    std::uint64_t id = 0;
    Script script{check([&](DawApp& app) { id = app.project.tracks[3].clips[0].id; })};
    append(script, drag(lane(4.0f, 3), lane(20.0f, 3), {.shift = true}));
    script.push_back(check([&](DawApp& app) {
        const Clip* original = clip_at(app, 3, 0.0f);
        // The pointer travels from beat 4 to 20, which is 16 beats, so the copy starts at 0 + 16.
        const Clip* copy = clip_at(app, 3, 16.0f);
        ASSERT_NE(original, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(original->id, id);
        EXPECT_NE(copy->id, id);
        // Checked before the comparison because two empty optionals are equal: without it, clips
        // with no link at all would pass.
        ASSERT_TRUE(original->link_id.has_value());
        EXPECT_EQ(copy->link_id, original->link_id);
        EXPECT_EQ(app.project.tracks[3].clips.size(), 2u);
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, SliceWithCtrlCutsTheClipsOfEveryRowTheLineSpans) {
    Script script = click_tool(ArrangerTool::Slice);
    // From an empty stretch of track 1 down to track 3, let go on beat 4.
    append(script, drag(lane(20.0f, 1), lane(4.0f, 3), {.ctrl = true}));
    script.push_back(check([](DawApp& app) {
        // The line starts at beat 20 and is let go at 4, and the cut falls on the release beat for
        // every row. Each clip of 0 to 8 becomes 0 to 4 and 4 to 8.
        for (std::size_t t = 1; t <= 3; ++t) {
            ASSERT_EQ(app.project.tracks[t].clips.size(), 2u) << t;
            const Clip* left = clip_at(app, t, 0.0f);
            const Clip* right = clip_at(app, t, 4.0f);
            // Both are dereferenced next. A failed ASSERT returns from this lambda alone, not from
            // the test body.
            ASSERT_TRUE(left != nullptr && right != nullptr) << t;
            EXPECT_NEAR(left->length_beats, 4.0f, 1e-3f) << t;
            EXPECT_NEAR(right->length_beats, 4.0f, 1e-3f) << t;
        }
        // Track 0's long clip also covers beat 4, but the line doesn't reach its row, so it stays
        // whole.
        for (const std::size_t t : {0u, 4u, 5u}) EXPECT_EQ(app.project.tracks[t].clips.size(), 1u) << t;
        EXPECT_EQ(app.status_text, "Sliced 3 clip(s) at 4.00 beats across 3 lane(s)");
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, TheClipMenusDeleteRemovesTheClipClicked) {
    Script script = click(lane(4.0f, 4), ImGuiMouseButton_Right);
    append(script, click_menu_item({"clip_menu_delete", "##icon_text_button"}));
    script.push_back(check([](DawApp& app) {
        EXPECT_TRUE(app.project.tracks[4].clips.empty());
        for (const std::size_t t : {0u, 1u, 2u, 3u, 5u}) EXPECT_EQ(app.project.tracks[t].clips.size(), 1u) << t;
        // Choosing the item must also close the menu.
        EXPECT_EQ(open_popup(), nullptr);
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, TheRulersMenuSetsTheLoopStartWhereItWasOpened) {
    Script script = click(ruler(8.0f), ImGuiMouseButton_Right);
    append(script, click_menu_item({"loop_menu_start", "##icon_text_button"}));
    script.push_back(check([](DawApp& app) {
        ASSERT_TRUE(app.live.loop_start_beat.has_value());
        // By now the pointer has moved from the ruler to the menu item, so a start taken from the
        // current pointer position would miss beat 8.
        EXPECT_NEAR(*app.live.loop_start_beat, 8.0f, 0.05f);
        EXPECT_FALSE(app.live.loop_end_beat.has_value());
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, TheTrackMenusMoveDownSwapsTheTrackWithTheNext) {
    std::vector<std::string> names;
    Script script{check([&](DawApp& app) {
        for (const Track& track : app.project.tracks) names.push_back(track.name);
    })};
    append(script, click(header(2), ImGuiMouseButton_Right));
    append(script, click_menu_item({"Move Down"}));
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(app.project.tracks.size(), names.size());
        // The expected order is made from the names recorded at the start: third and fourth change
        // places and the rest stay.
        std::swap(names[2], names[3]);
        for (std::size_t t = 0; t < names.size(); ++t) EXPECT_EQ(app.project.tracks[t].name, names[t]) << t;
    }));
    run(script);
}

// A track command run while a track's menu is open (a shortcut, an undo)
// moves the tracks under it: the menu still acts on the track it was opened
// for, and closes when that track is gone.
TEST_F(ArrangerWindowTest, TheTrackMenuKeepsItsTrackThroughATrackCommand) {
    std::vector<std::string> names;
    Script script{check([&](DawApp& app) {
        for (const Track& track : app.project.tracks) names.push_back(track.name);
    })};
    append(script, click(header(2), ImGuiMouseButton_Right));
    // Run straight on the app with the menu open. Tracks 0 1 2 3 4 5 become 1 2 3 4 5 0, so the
    // menu's track slides from index 2 to 1.
    script.push_back(action([](DawApp& app) { move_track(app, 0, app.project.tracks.size() - 1); }));
    append(script, click_menu_item({"Delete Track"}));
    script.push_back(check([&](DawApp& app) {
        // Builds 1 2 3 4 5, appends 0 and erases index 1, leaving 1 3 4 5 0. A menu that held on
        // to index 2 would have deleted track 3 instead.
        std::vector<std::string> expected(names.begin() + 1, names.end());
        expected.push_back(names[0]);
        expected.erase(expected.begin() + 1);  // the menu's track, now second
        ASSERT_EQ(app.project.tracks.size(), expected.size());
        for (std::size_t t = 0; t < expected.size(); ++t) EXPECT_EQ(app.project.tracks[t].name, expected[t]) << t;
    }));

    append(script, click(header(2), ImGuiMouseButton_Right));
    // Makes sure the menu did open, since the later check for no popup would otherwise pass
    // without testing anything.
    script.push_back(check([](DawApp&) { EXPECT_NE(open_popup(), nullptr); }));
    script.push_back(action([](DawApp& app) {
        // The command works on the selection, so it is pointed at the track whose menu is open.
        app.selected_track = 2;
        remove_selected_track(app);
    }));
    // Lets the window run on after the removal, so the menu can find its track gone and close.
    script.push_back(hover(lane(40.0f, 0)));
    script.push_back(check([&](DawApp& app) {
        EXPECT_EQ(open_popup(), nullptr);
        // One track went through the menu and one through the command.
        EXPECT_EQ(app.project.tracks.size(), names.size() - 2);
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, DraggingATracksNameOntoAnotherRowMovesTheTrackThere) {
    std::vector<std::string> names;
    Script script{check([&](DawApp& app) {
        for (const Track& track : app.project.tracks) names.push_back(track.name);
    })};
    append(script, drag(header(1), header(4)));
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(app.project.tracks.size(), names.size());
        // The name is copied out before the erase. Taking track 1 out and inserting it at 4 turns
        // 0 1 2 3 4 5 into 0 2 3 4 1 5, so the dragged track ends at the index of the row it was
        // dropped on.
        const std::string moved = names[1];
        names.erase(names.begin() + 1);
        names.insert(names.begin() + 4, moved);
        for (std::size_t t = 0; t < names.size(); ++t) EXPECT_EQ(app.project.tracks[t].name, names[t]) << t;
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, AWavFileDroppedOverARowBecomesAnAudioClipCopiedIntoTheProject) {
    // One second of a quiet tone, stereo.
    const fs::path wav = temp / "dropped tone.wav";
    // Interleaved stereo: 48000 frames of two samples each.
    std::vector<short> samples(2 * 48000);
    // Dividing by 2 gives both channels of a frame the same value. It climbs from 0 to 1990 in
    // steps of 10 and starts over every 200 frames, which makes 240 cycles a second.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i / 2) % 200 * 10);
    // 16-bit PCM stores these shorts exactly, so the copy can be compared sample by sample later.
    testing::write_shorts(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, samples);

    Script script{hover(lane(12.0f, 5))};
    // The same hover again with an action attached, so the path is queued while the pointer rests
    // over the row. It takes the place of a real drop from the desktop.
    Step drop = hover(lane(12.0f, 5));
    drop.action = [&](DawApp& app) { app.arranger_input.pending_file_drops.emplace_back(wav.string()); };
    script.push_back(drop);
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(app.project.tracks[5].clips.size(), 2u);
        const Clip& clip = app.project.tracks[5].clips.back();
        EXPECT_FALSE(clip.is_midi);
        EXPECT_NEAR(clip.start_beats, 12.0f, 0.05f);
        // One second of sound lasts tempo / 60 beats, for example 2 beats at 120 bpm.
        EXPECT_NEAR(clip.length_beats, app.project.tempo_bpm / 60.0f, 1e-3f);
        EXPECT_EQ(clip.audio_path, "audio/dropped tone.wav");
        // The clip's analysis runs behind the drop and may already have reported.
        EXPECT_TRUE(app.status_text == "Added clip: " + wav.string() || app.status_text == "Analysis complete")
            << app.status_text;
        // The project's own copy, the same sound.
        ASSERT_FALSE(app.project_path.empty());
        ASSERT_TRUE(clip.audio_path.has_value());
        // The clip's path is relative to the project folder, so the two must be joined to reach
        // the file.
        const fs::path copy = fs::path(app.project_path) / *clip.audio_path;
        SF_INFO info{};
        SNDFILE* file = sf_open(copy.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << copy;
        std::vector<short> read(samples.size());
        // Counts single samples, not stereo frames, so 96000 are expected. As an EXPECT it lets
        // the file be closed below even after a short read.
        EXPECT_EQ(sf_read_short(file, read.data(), static_cast<sf_count_t>(read.size())),
                  static_cast<sf_count_t>(read.size()));
        sf_close(file);
        EXPECT_EQ(read, samples);
        for (std::size_t t = 0; t < 5; ++t) EXPECT_EQ(app.project.tracks[t].clips.size(), 1u) << t;
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, ATextFileDroppedOverARowIsRefused) {
    const fs::path text = temp / "notes.txt";
    testing::write_text(text, "not a sound");

    Script script{hover(lane(12.0f, 2))};
    // Queued just as the sound file is in the test before, so the refusal has to come from the
    // file itself and not from how it arrives.
    Step drop = hover(lane(12.0f, 2));
    drop.action = [&](DawApp& app) { app.arranger_input.pending_file_drops.emplace_back(text.string()); };
    script.push_back(drop);
    script.push_back(check([](DawApp& app) {
        for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
            EXPECT_EQ(app.project.tracks[t].clips.size(), 1u) << t;
        }
        // A refused drop must leave no trace: nothing to undo, and no project marked as changed.
        EXPECT_TRUE(app.history.undo_stack.empty());
        EXPECT_FALSE(app.dirty);
    }));
    run(script);
}

}  // namespace
}  // namespace velmora
