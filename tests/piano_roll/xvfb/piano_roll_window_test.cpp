// The Piano Roll view in the real main window on a real X server: opened on
// a MIDI clip from the arranger it shows its tools panel and edits notes the
// way a user does (draw, move, paint a velocity, undo, save), and on an audio
// clip it shows the audio clip view, whose buttons work.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cfloat>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/clip_location.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/project/project_folder_read.h"
#include "arranger/xvfb/arranger_places.h"
#include "shell/xvfb/window_script.h"
#include "support/drawn_labels.h"

namespace velmora {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Where the last frame drew the text; off the window when it drew none.
Where label(const std::string& text) {
    return [=](DawApp&) {
        const std::optional<DrawnText> found = find_drawn_label(text);
        return found ? found->centre() : ImVec2(-FLT_MAX, -FLT_MAX);
    };
}

bool shows(const std::string& text) { return label_drawn(text); }

const Clip* selected_clip(const DawApp& app) {
    const std::optional<ClipLocation> at =
        app.selected_clip ? find_clip_location(app.project.tracks, *app.selected_clip) : std::nullopt;
    return at ? &app.project.tracks[at->track].clips[at->clip] : nullptr;
}

// The roll as the last frame laid it out, from the area it published.
PianoRollLayout roll_layout(const DawApp& app) {
    const CanvasRect area = app.piano_roll.piano_roll_rect.value_or(CanvasRect{});
    return piano_roll_layout({area.x0, area.y0}, area.width(), area.height());
}

PianoGrid roll_grid(const DawApp& app) {
    const Clip* clip = selected_clip(app);
    return piano_grid_for(app.piano_roll, roll_layout(app).grid, clip ? clip->start_beats : 0.0f);
}

// The middle of a pitch's row at a beat of the selected clip.
Where note_place(float clip_beat, int pitch) {
    return [=](DawApp& app) {
        const PianoGrid grid = roll_grid(app);
        return ImVec2(grid.x_of_beat(grid.clip_start + clip_beat), grid.row_bottom(pitch) - grid.rh * 0.5f);
    };
}

// A height of the lane strip, as a share of it from its bottom, at a beat.
Where lane_place(float clip_beat, float share) {
    return [=](DawApp& app) {
        const PianoRollLayout layout = roll_layout(app);
        const PianoGrid grid = roll_grid(app);
        return ImVec2(grid.x_of_beat(grid.clip_start + clip_beat),
                      layout.lanes.y1 - share * layout.lanes.height());
    };
}

std::vector<PianoRollNote> shown_notes(const DawApp& app) {
    const Clip* clip = selected_clip(app);
    return clip ? clip->midi_notes : std::vector<PianoRollNote>{};
}

class PianoRollWindowTest : public WindowScriptTest {
protected:
    PianoRollWindowTest() { slow_double_clicks = true; }
};

// The demo's track 1 holds an empty MIDI clip over beats 0 to 8.
Script open_track_one_clip() {
    Script script = click(lane(4.0f, 1));
    append(script, click(lane(4.0f, 1)));
    script.push_back(wait_until([](DawApp& app) {
        return app.window.central_view == CentralView::PianoRoll && app.piano_roll.piano_roll_rect.has_value() &&
               selected_clip(app) != nullptr && shows("Tools:");
    }));
    return script;
}

TEST_F(PianoRollWindowTest, ADoubleClickOnAMidiClipOpensThePianoRollWithItsToolsPanel) {
    Script script = open_track_one_clip();
    script.push_back(check([](DawApp& app) {
        const std::uint64_t id = app.project.tracks[1].clips[0].id;
        EXPECT_EQ(app.selected_clip, id);
        EXPECT_TRUE(shows("Piano Roll"));
        EXPECT_TRUE(shows("Clip " + std::to_string(id)));
    }));
    run(script);
}

TEST_F(PianoRollWindowTest, NotesAreDrawnMovedPaintedUndoneAndSaved) {
    const fs::path folder = temp / "song";
    std::size_t undo_before = 0;
    Script script = open_track_one_clip();
    script.push_back(check([&](DawApp& app) {
        ASSERT_TRUE(shown_notes(app).empty());
        undo_before = app.history.undo_stack.size();
    }));
    // Drawn at beat 1.1: its start snaps to the quarter grid.
    append(script, click(note_place(1.1f, 60)));
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(shown_notes(app).size(), 1u);
        EXPECT_EQ(shown_notes(app)[0], new_piano_roll_note(1.0f, 1.0f, 60, 100));
        EXPECT_EQ(app.history.undo_stack.size(), undo_before + 1);
        EXPECT_TRUE(app.dirty);
    }));
    // Grabbed in its middle and moved two beats on and two semitones up.
    append(script, drag(note_place(1.5f, 60), note_place(3.5f, 62)));
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(shown_notes(app).size(), 1u);
        EXPECT_EQ(shown_notes(app)[0].start_beats, 3.0f);
        EXPECT_EQ(shown_notes(app)[0].midi_note, 62);
        EXPECT_EQ(app.history.undo_stack.size(), undo_before + 2);
    }));
    // A quarter of the way up the velocity lane.
    append(script, click(lane_place(3.5f, 0.25f)));
    script.push_back(check([&](DawApp& app) {
        ASSERT_EQ(shown_notes(app).size(), 1u);
        EXPECT_NEAR(shown_notes(app)[0].velocity, 32, 1);
        EXPECT_EQ(app.history.undo_stack.size(), undo_before + 3);
    }));
    append(script, press_key(GLFW_KEY_Z, {.ctrl = true}));
    script.push_back(wait_until([](DawApp& app) { return app.status_text == "Undo"; }));
    script.push_back(check([](DawApp& app) {
        ASSERT_EQ(shown_notes(app).size(), 1u);
        EXPECT_EQ(shown_notes(app)[0], new_piano_roll_note(3.0f, 1.0f, 62, 100));
    }));
    script.push_back(action([&](DawApp& app) { app.project_path = folder.string(); }));
    append(script, press_key(GLFW_KEY_S, {.ctrl = true}));
    script.push_back(wait_until([&](DawApp&) { return fs::exists(folder / "project.json"); }));
    run(script);

    const Result<LoadedProject> saved = read_project_folder(folder);
    ASSERT_TRUE(saved.ok()) << saved.error();
    ASSERT_GE(saved.value().project.tracks.size(), 2u);
    ASSERT_EQ(saved.value().project.tracks[1].clips.size(), 1u);
    EXPECT_EQ(saved.value().project.tracks[1].clips[0].midi_notes,
              (std::vector<PianoRollNote>{new_piano_roll_note(3.0f, 1.0f, 62, 100)}));
}

TEST_F(PianoRollWindowTest, AnAudioClipShowsTheAudioClipViewWhoseStopButtonWorks) {
    Script script;
    // An audio clip on track 2 after its MIDI clip, chosen with a click.
    script.push_back(action([](DawApp& app) {
        Clip clip;
        clip.id = 900;
        clip.track = 2;
        clip.start_beats = 12.0f;
        clip.length_beats = 4.0f;
        clip.name = "Take";
        app.project.tracks[2].clips.push_back(clip);
    }));
    append(script, click(lane(14.0f, 2)));
    script.push_back(wait_until([](DawApp& app) { return app.selected_clip == 900u; }));
    append(script, click(label("Piano Roll")));
    script.push_back(wait_until([](DawApp& app) {
        return app.window.central_view == CentralView::PianoRoll && shows("Audio Clip") && shows("Clip 900") &&
               !shows("Tools:") && app.piano_roll.piano_roll_rect.has_value();
    }));
    // The Stop button, the second of the row along the view's bottom.
    append(script, click([](DawApp& app) {
        const CanvasRect area = *app.piano_roll.piano_roll_rect;
        return ImVec2(area.x0 + 12.0f + 72.0f + 32.0f, area.y1 - 15.0f);
    }));
    script.push_back(wait_until([](DawApp& app) { return app.status_text == "Audio preview: stop"; }));
    run(script);
}

}  // namespace
}  // namespace velmora
