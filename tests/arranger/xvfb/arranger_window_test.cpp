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
#include "support/sound_writer.h"
#include "support/temp_folder.h"
#include "app/arranger/track_list_commands.h"
#include "app/project_commands/undo_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// ---- the script ----

// The pointer and modifier keys of one frame.
struct FrameInput {
    // None: the pointer is outside the window.
    std::optional<ImVec2> pointer;
    bool left = false;
    bool right = false;
    bool shift = false;
    bool ctrl = false;
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
};

// A place on screen, found from the application's state each frame.
using Where = std::function<ImVec2(DawApp&)>;

struct Step {
    // Runs before the frame's input: drops, commands.
    std::function<void(DawApp&)> action;
    std::function<FrameInput(DawApp&)> input;
    // The step repeats until this holds after its frame.
    std::function<bool(DawApp&)> until;
    // Runs after the step's last frame.
    std::function<void(DawApp&)> check;
};
using Script = std::vector<Step>;

void append(Script& script, Script more) {
    for (Step& step : more) script.push_back(std::move(step));
}

FrameInput at(const ImVec2& p, Modifiers keys = {}) { FrameInput in;
    in.pointer = p;
    in.shift = keys.shift;
    in.ctrl = keys.ctrl;
    return in; }

Step hover(Where where, Modifiers keys = {}) {
    Step step;
    step.input = [=](DawApp& app) { return at(where(app), keys); };
    return step;
}

Step pressed(Where where, ImGuiMouseButton button, Modifiers keys = {}) {
    Step step;
    step.input = [=](DawApp& app) {
        FrameInput in = at(where(app), keys);
        (button == ImGuiMouseButton_Right ? in.right : in.left) = true;
        return in;
    };
    return step;
}

Step check(std::function<void(DawApp&)> what) {
    Step step;
    step.check = std::move(what);
    return step;
}

Step action(std::function<void(DawApp&)> what) {
    Step step;
    step.action = std::move(what);
    return step;
}

// Press frame, then release frame, then a frame for what the click opens.
Script click(Where where, ImGuiMouseButton button = ImGuiMouseButton_Left, Modifiers keys = {}) {
    return {hover(where, keys), pressed(where, button, keys), hover(where, keys), hover(where, keys)};
}

// Press, several moves well beyond the toolkit's drag threshold, release.
Script drag(Where from, Where to, Modifiers keys = {}) {
    Script script{hover(from, keys), pressed(from, ImGuiMouseButton_Left, keys)};
    constexpr int kMoves = 5;
    for (int i = 1; i <= kMoves; ++i) {
        const float t = static_cast<float>(i) / kMoves;
        script.push_back(pressed(
            [=](DawApp& app) {
                const ImVec2 a = from(app);
                const ImVec2 b = to(app);
                return ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            },
            ImGuiMouseButton_Left, keys));
    }
    script.push_back(hover(to, keys));
    script.push_back(hover(to));
    return script;
}

// Walks the pointer over an area in a grid, from the bottom up, until the toolkit reports the
// item with the wanted id hovered, then clicks it there.
Script click_item(std::function<std::optional<ImRect>(const DawApp&)> area, std::function<ImGuiID()> item, ImVec2 spacing) {
    struct Search {
        int index = 0;
        ImVec2 last;
    };
    auto search = std::make_shared<Search>();
    Step walk;
    walk.input = [=](DawApp& app) {
        const std::optional<ImRect> rect = area(app);
        if (!rect) return FrameInput{};
        const int columns = std::max(1, static_cast<int>(std::ceil(rect->GetWidth() / spacing.x)));
        const int rows = std::max(1, static_cast<int>(std::ceil(rect->GetHeight() / spacing.y)));
        const int i = search->index % (columns * rows);
        // Bottom up, row by row, in cells no larger than the spacing.
        const float width = rect->GetWidth() / static_cast<float>(columns);
        const float height = rect->GetHeight() / static_cast<float>(rows);
        search->last = ImVec2(rect->Min.x + width * (0.5f + static_cast<float>(i % columns)),
                              rect->Max.y - height * (0.5f + static_cast<float>(i / columns)));
        return at(search->last);
    };
    walk.until = [=](DawApp&) {
        const ImGuiID wanted = item();
        if (wanted != 0 && GImGui->HoveredId == wanted) return true;
        ++search->index;
        return false;
    };
    const Where found = [=](DawApp&) { return search->last; };
    Script script{walk};
    append(script, click(found));
    return script;
}

// The id of the item reached from `window` through the ids of `path`.
ImGuiID item_id(const ImGuiWindow* window, const std::vector<std::string>& path) {
    if (window == nullptr) return 0;
    ImGuiID id = window->ID;
    for (const std::string& part : path) id = ImHashStr(part.c_str(), 0, id);
    return id;
}

const ImGuiWindow* open_popup() {
    const ImGuiContext& g = *GImGui;
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

// An item of the menu open now.
Script click_menu_item(std::vector<std::string> path) {
    return click_item(
        [](const DawApp&) {
            const ImGuiWindow* popup = open_popup();
            if (popup == nullptr || !popup->Active) return std::optional<ImRect>();
            // A strip along the left edge of the content, where every item
            // starts, however wide it is.
            const float left = popup->Pos.x + popup->WindowPadding.x;
            return std::optional(ImRect(left, popup->Pos.y, left + 8.0f, popup->Pos.y + popup->Size.y));
        },
        [path] { return item_id(open_popup(), path); },
        ImVec2(FLT_MAX, 4.0f));
}

// ---- where things are ----

ArrangerRows rows_of(const DawApp& app) { return build_arranger_rows(app.project.tracks, app.expanded_tracks); }

// The frame the arranger laid out last, from its recorded canvas and view.
ArrangerFrame frame_of(const DawApp& app) {
    ArrangerViewState view = app.arranger_view;
    ArrangerLimitsInput limits;
    limits.canvas = app.arranger_input.arranger_canvas;
    limits.row_count = rows_of(app).rows.size();
    limits.content_end = arranger_content_end(app.project.tracks, app.cursor_beat);
    limits.cursor_beat = app.cursor_beat;
    return layout_arranger_frame(view, limits);
}

float row_top(const DawApp& app, std::size_t track) { return frame_of(app).row_top(rows_of(app).row_of_track(track)); }

// The middle of a track's row at a beat.
Where lane(float beat, std::size_t track) {
    return [=](DawApp& app) { return ImVec2(frame_of(app).beat_x(beat), row_top(app, track) + kRowHeight * 0.5f); };
}

Where ruler(float beat) {
    return [=](DawApp& app) {
        const ArrangerFrame f = frame_of(app);
        return ImVec2(f.beat_x(beat), (f.ruler.y0 + f.ruler.y1) * 0.5f);
    };
}

// The middle of a track's header (its name area).
Where header(std::size_t track) {
    return [=](DawApp& app) {
        const CanvasRect cell = track_header_cell(frame_of(app), row_top(app, track));
        return ImVec2((cell.x0 + cell.x1) * 0.5f, (cell.y0 + cell.y1) * 0.5f);
    };
}

const ImGuiWindow* central_panel() {
    const ImGuiWindow* window = ImGui::FindWindowByName(kCentralPanel);
    return window != nullptr && window->Active ? window : nullptr;
}

// A tool button, searched for above the canvas.
Script click_tool(ArrangerTool tool) {
    const std::string label(arranger_tool_label(tool));
    return click_item(
        [](const DawApp& app) {
            const ImGuiWindow* window = central_panel();
            if (window == nullptr) return std::optional<ImRect>();
            // The rows above the canvas.
            const ImRect rect = window->Rect();
            return std::optional(ImRect(rect.Min, ImVec2(rect.Max.x, app.arranger_input.arranger_canvas.y0)));
        },
        [label] {
            return item_id(central_panel(), {label, "##icon_text_button"});
        },
        ImVec2(100.0f, 6.0f));
}

const Clip* clip_at(const DawApp& app, std::size_t track, float start) {
    if (track >= app.project.tracks.size()) return nullptr;
    for (const Clip& clip : app.project.tracks[track].clips) {
        if (std::abs(clip.start_beats - start) < 1e-3f) return &clip;
    }
    return nullptr;
}

// ---- the fixture ----

class ArrangerWindowTest : public testing::MainWindowFixture {
protected:
    // Runs the script in the main window after it settles, one step per
    // frame; fails when the window cannot open or the script stalls.
    void run(const Script& script) {
        constexpr int kSettleFrames = 3;
        constexpr int kMostFrames = 1500;
        std::size_t index = 0;
        int frames = 0;
        MainWindowOptions options;
        options.before_frame = [&](GLFWwindow*, DawApp& app) {
            FrameInput in;
            // The script's edits are not to be saved: the prompt's Discard.
            if (index == script.size()) app.unsaved_prompt.exit_confirmed = true;
            if (frames >= kSettleFrames && index < script.size()) {
                const Step& step = script[index];
                if (step.action) step.action(app);
                if (step.input) in = step.input(app);
            }
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = in.pointer.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
            io.MouseDown[ImGuiMouseButton_Left] = in.left;
            io.MouseDown[ImGuiMouseButton_Right] = in.right;
            io.KeyShift = in.shift;
            io.KeyCtrl = in.ctrl;
        };
        options.after_frame = [&](GLFWwindow*, DawApp& app) {
            if (++frames == 1) testing::keep_gl_driver_loaded();
            if (frames > kSettleFrames && index < script.size()) {
                const Step& step = script[index];
                if (!step.until || step.until(app)) {
                    if (step.check) step.check(app);
                    ++index;
                }
            }
            return index == script.size() || frames > kMostFrames;
        };

        const Result<void> ran = run_main_window(options);

        ASSERT_TRUE(ran.ok()) << ran.error();
        EXPECT_EQ(index, script.size()) << "the script stalled at step " << index;
    }

};

// The demo: track 0 holds a clip over beats 0 to 64, tracks 1 to 5 one over
// beats 0 to 8 each; the rest of their rows is empty.

TEST_F(ArrangerWindowTest, EachToolButtonChoosesItsTool) {
    Script script;
    for (const ArrangerTool tool :
         {ArrangerTool::Slice, ArrangerTool::DrawMidi, ArrangerTool::SelectBox, ArrangerTool::Move}) {
        append(script, click_tool(tool));
        script.push_back(check([tool](DawApp& app) {
            EXPECT_EQ(app.arranger_view.arranger_tool, tool) << arranger_tool_label(tool);
        }));
    }
    run(script);
}

TEST_F(ArrangerWindowTest, DrawMidiDrawsAnEmptyMidiClipOnTheRowDraggedAcross) {
    Script script = click_tool(ArrangerTool::DrawMidi);
    append(script, drag(lane(12.0f, 2), lane(16.0f, 2)));
    script.push_back(check([](DawApp& app) {
        ASSERT_EQ(app.project.tracks[2].clips.size(), 2u);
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
        const std::set<std::uint64_t> expected{app.project.tracks[1].clips[0].id, app.project.tracks[2].clips[0].id,
                                               app.project.tracks[3].clips[0].id};
        EXPECT_EQ(app.selected_clips, expected);
        EXPECT_EQ(app.arranger_view.arranger_tool, ArrangerTool::Move);
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, MoveDragsAClipToAnotherBeatAndTrackAndUndoPutsItBack) {
    std::uint64_t id = 0;
    Script script{check([&](DawApp& app) { id = app.project.tracks[2].clips[0].id; })};
    // Grabbed in its middle (beat 4), let go 8 beats on and two rows down.
    append(script, drag(lane(4.0f, 2), lane(12.0f, 4)));
    script.push_back(check([&](DawApp& app) {
        EXPECT_TRUE(app.project.tracks[2].clips.empty());
        const Clip* moved = clip_at(app, 4, 8.0f);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->id, id);
        EXPECT_EQ(app.project.tracks[4].clips.size(), 2u);
    }));
    // The window has no undo key yet: the command the key would give.
    script.push_back(action([](DawApp& app) { undo(app); }));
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
        const Clip* copy = clip_at(app, 3, 16.0f);
        ASSERT_NE(original, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(original->id, id);
        EXPECT_NE(copy->id, id);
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
        for (std::size_t t = 1; t <= 3; ++t) {
            ASSERT_EQ(app.project.tracks[t].clips.size(), 2u) << t;
            const Clip* left = clip_at(app, t, 0.0f);
            const Clip* right = clip_at(app, t, 4.0f);
            ASSERT_TRUE(left != nullptr && right != nullptr) << t;
            EXPECT_NEAR(left->length_beats, 4.0f, 1e-3f) << t;
            EXPECT_NEAR(right->length_beats, 4.0f, 1e-3f) << t;
        }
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
        EXPECT_EQ(open_popup(), nullptr);
    }));
    run(script);
}

TEST_F(ArrangerWindowTest, TheRulersMenuSetsTheLoopStartWhereItWasOpened) {
    Script script = click(ruler(8.0f), ImGuiMouseButton_Right);
    append(script, click_menu_item({"loop_menu_start", "##icon_text_button"}));
    script.push_back(check([](DawApp& app) {
        ASSERT_TRUE(app.live.loop_start_beat.has_value());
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
    script.push_back(action([](DawApp& app) { move_track(app, 0, app.project.tracks.size() - 1); }));
    append(script, click_menu_item({"Delete Track"}));
    script.push_back(check([&](DawApp& app) {
        std::vector<std::string> expected(names.begin() + 1, names.end());
        expected.push_back(names[0]);
        expected.erase(expected.begin() + 1);  // the menu's track, now second
        ASSERT_EQ(app.project.tracks.size(), expected.size());
        for (std::size_t t = 0; t < expected.size(); ++t) EXPECT_EQ(app.project.tracks[t].name, expected[t]) << t;
    }));

    append(script, click(header(2), ImGuiMouseButton_Right));
    script.push_back(check([](DawApp&) { EXPECT_NE(open_popup(), nullptr); }));
    script.push_back(action([](DawApp& app) {
        app.selected_track = 2;
        remove_selected_track(app);
    }));
    script.push_back(hover(lane(40.0f, 0)));
    script.push_back(check([&](DawApp& app) {
        EXPECT_EQ(open_popup(), nullptr);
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
    std::vector<short> samples(2 * 48000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i / 2) % 200 * 10);
    testing::write_shorts(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, samples);

    Script script{hover(lane(12.0f, 5))};
    Step drop = hover(lane(12.0f, 5));
    drop.action = [&](DawApp& app) { app.arranger_input.pending_file_drops.emplace_back(wav.string()); };
    script.push_back(drop);
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(app.project.tracks[5].clips.size(), 2u);
        const Clip& clip = app.project.tracks[5].clips.back();
        EXPECT_FALSE(clip.is_midi);
        EXPECT_NEAR(clip.start_beats, 12.0f, 0.05f);
        EXPECT_NEAR(clip.length_beats, app.project.tempo_bpm / 60.0f, 1e-3f);
        EXPECT_EQ(clip.audio_path, "audio/dropped tone.wav");
        // The clip's analysis runs behind the drop and may already have reported.
        EXPECT_TRUE(app.status_text == "Added clip: " + wav.string() || app.status_text == "Analysis complete")
            << app.status_text;
        // The project's own copy, the same sound.
        ASSERT_FALSE(app.project_path.empty());
        ASSERT_TRUE(clip.audio_path.has_value());
        const fs::path copy = fs::path(app.project_path) / *clip.audio_path;
        SF_INFO info{};
        SNDFILE* file = sf_open(copy.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << copy;
        std::vector<short> read(samples.size());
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
    Step drop = hover(lane(12.0f, 2));
    drop.action = [&](DawApp& app) { app.arranger_input.pending_file_drops.emplace_back(text.string()); };
    script.push_back(drop);
    script.push_back(check([](DawApp& app) {
        for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
            EXPECT_EQ(app.project.tracks[t].clips.size(), 1u) << t;
        }
        EXPECT_TRUE(app.history.undo_stack.empty());
        EXPECT_FALSE(app.dirty);
    }));
    run(script);
}

}  // namespace
}  // namespace velmora
