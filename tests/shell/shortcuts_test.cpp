// The keyboard shortcuts on a small arrangement: selection keys, the note
// and clip nudges, deletion, the global commands, and nothing while typing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/model/clip_location.h"
#include "app/shell/daw_app.h"
#include "app/shell/shortcuts.h"
#include "support/clip_fixtures.h"
#include "support/empty_project.h"
#include "support/fake_audio_devices.h"
#include "support/scripted_file_picker.h"
#include "support/temp_folder.h"
#include "app/arranger/track_list_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_folder_save_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/shortcut_commands.h"
#include "app/transport/recording_capture_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::audio;
using testing::midi;
using testing::note;
using testing::track_of;

// Clip 1 (MIDI, track 0, beat 0) holds five notes; clip 2 (audio) lies on
// track 1 at beat 4; clip 3 (MIDI, track 2, beat 8) holds one note at 8.
constexpr std::uint64_t kNotesClip = 1;
constexpr std::uint64_t kAudioClip = 2;
constexpr std::uint64_t kLateClip = 3;

// Note starts are song beats, not offsets into the clip: the late clip starts at 8 and so does its
// note. Moving a clip in time must therefore shift its notes as well. The first key, 125, lies
// close enough to 127 for an octave up to hit the limit.
std::vector<Track> small_arrangement() {
    std::vector<Track> tracks = {
        track_of({midi(kNotesClip, 0.0f, 8.0f,
                       {note(0.5f, 0.5f, 125), note(1.0f, 0.5f, 61), note(2.0f, 0.5f, 62), note(3.0f, 0.5f, 63),
                        note(4.0f, 0.5f, 64)})},
                 0),
        track_of({audio(kAudioClip, 4.0f, 4.0f)}, 1),
        track_of({midi(kLateClip, 8.0f, 4.0f, {note(8.0f, 1.0f, 60)})}, 2),
    };
    // Distinct names let a test recognise which track stands first after a move or an undo.
    for (std::size_t t = 0; t < tracks.size(); ++t) tracks[t].name = "Track " + std::to_string(t + 1);
    return tracks;
}

class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override { reset_arrangement(); }

    // Also called between the cases of the table, so it has to build the whole arrangement again.
    // It marks the project clean last, because a case checks that a key without effect leaves it
    // so.
    void reset_arrangement() {
        testing::make_project_empty(*app);
        for (Track& track : small_arrangement()) {
            app->project.tracks.push_back(std::move(track));
        }
        sync_tracks_to_engine(*app);
        mark_clean(*app);
        app->file_picker = picker;
    }

public:
    // Read by the case table's checks.
    const Clip& clip(std::uint64_t id) const {
        const auto at = find_clip_location(app->project.tracks, id);
        EXPECT_TRUE(at.has_value()) << "clip " << id;
        return app->project.tracks.at(at->track).clips.at(at->clip);
    }
    // Only for a clip that is present, as the result of the search is used directly; ask exists
    // first when it may have been deleted.
    std::size_t track_of_clip(std::uint64_t id) const { return find_clip_location(app->project.tracks, id)->track; }
    bool exists(std::uint64_t id) const { return find_clip_location(app->project.tracks, id).has_value(); }

protected:

    // The folder and the variables that point to it come before the application, so they are set
    // when it is constructed and outlive it.
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
    std::shared_ptr<testing::FakeAudioDevices> devices = std::make_shared<testing::FakeAudioDevices>();
    std::shared_ptr<testing::ScriptedFilePicker> picker = std::make_shared<testing::ScriptedFilePicker>();
    std::unique_ptr<DawApp> app = std::make_unique<DawApp>(DawAppOptions{.audio_devices = devices});
};

// Keys the function does not set keep their defaults, so each test names just the keys held in
// that one frame.
ShortcutKeys keys(std::function<void(ShortcutKeys&)> set) {
    ShortcutKeys k;
    set(k);
    return k;
}

std::vector<float> note_starts(const Clip& clip) {
    std::vector<float> starts;
    for (const PianoRollNote& n : clip.midi_notes) starts.push_back(n.start_beats);
    return starts;
}
std::vector<int> note_keys(const Clip& clip) {
    std::vector<int> out;
    for (const PianoRollNote& n : clip.midi_notes) out.push_back(n.midi_note);
    return out;
}

// Each case: the selection before, the keys of one frame, and what the user
// ends up with: the edited clips, the selection and the undo history.
TEST_F(Shortcuts, SelectionNudgeAndDeleteKeys) {
    // select prepares the state, pressed is handed over in a single call, and undo_entries is the
    // exact length of the history afterwards. Zero means the key left no undo step behind.
    struct Case {
        const char* name;
        std::function<void(DawApp&)> select;
        ShortcutKeys pressed;
        std::size_t undo_entries;
        std::function<void(const Shortcuts&, const DawApp&)> check;
    };
    const auto notes_selected = [](std::vector<std::size_t> indices) {
        // The indices are captured by copy, since the returned function runs long after this call
        // has ended.
        return [indices](DawApp& a) {
            a.selected_clip = kNotesClip;
            a.selected_track = 0;
            a.piano_roll.selected_notes = indices;
        };
    };
    // The grid defaults to a quarter beat, which is also the smallest step an arrow moves a clip
    // by.
    const auto clip_focused = [](std::uint64_t id, std::size_t track, float grid = 0.25f) {
        return [=](DawApp& a) {
            a.selected_clip = id;
            a.selected_track = track;
            a.piano_roll.piano_grid = grid;
        };
    };
    const std::vector<Case> cases = {
        {"delete removes exactly the selected notes, not the clip", notes_selected({1, 3, 9}),
         keys([](auto& k) { k.delete_or_backspace = true; }), 1,
         [](const Shortcuts& t, const DawApp& a) {
             // Indices 1 and 3 go, which leaves the notes at 0, 2 and 4. Index 9 points past the
             // five notes and must be ignored.
             EXPECT_EQ(note_keys(t.clip(kNotesClip)), (std::vector<int>{125, 62, 64}));
             EXPECT_TRUE(a.piano_roll.selected_notes.empty());
             EXPECT_EQ(a.selected_clip, kNotesClip);
         }},
        {"left moves notes a beat, none before beat 0", notes_selected({0, 1}), keys([](auto& k) { k.left = true; }), 1,
         [](const Shortcuts& t, const DawApp&) {
             // The limit applies to each note alone: 0.5 - 1 is held at 0 and 1.0 - 1 is 0, so two
             // notes that were half a beat apart now start together.
             EXPECT_EQ(note_starts(t.clip(kNotesClip)), (std::vector<float>{0.0f, 0.0f, 2.0f, 3.0f, 4.0f}));
         }},
        {"right moves notes a beat", notes_selected({4}), keys([](auto& k) { k.right = true; }), 1,
         [](const Shortcuts& t, const DawApp&) { EXPECT_EQ(note_starts(t.clip(kNotesClip)).back(), 5.0f); }},
        {"shift+up moves an octave, clamped at 127", notes_selected({0, 1}),
         keys([](auto& k) { k.up = k.shift = true; }), 1,
         [](const Shortcuts& t, const DawApp&) {
             // 125 + 12 would be 137 and is held at 127, while 61 + 12 gives 73. The limit does
             // not hold back the other note.
             EXPECT_EQ(note_keys(t.clip(kNotesClip)), (std::vector<int>{127, 73, 62, 63, 64}));
             EXPECT_EQ(note_starts(t.clip(kNotesClip)).front(), 0.5f);
         }},
        {"down moves a semitone", notes_selected({2}), keys([](auto& k) { k.down = true; }), 1,
         [](const Shortcuts& t, const DawApp&) { EXPECT_EQ(note_keys(t.clip(kNotesClip))[2], 61); }},
        {"notes without a selected track: the arrow moves the clip",
         [](DawApp& a) {
             a.selected_clip = kLateClip;
             a.selected_track.reset();
             a.piano_roll.selected_notes = {0};
         },
         keys([](auto& k) { k.right = true; }), 1,
         [](const Shortcuts& t, const DawApp& a) {
             // One grid step of 0.25 from beat 8. The selected note is passed over because no
             // track is selected, and the move then selects the clip's own track.
             EXPECT_EQ(t.clip(kLateClip).start_beats, 8.25f);
             EXPECT_EQ(a.selected_track, 2u);
         }},
        {"a MIDI clip moved left takes its notes; a fine grid moves a quarter beat", clip_focused(kLateClip, 2, 0.125f),
         keys([](auto& k) { k.left = true; }), 1,
         [](const Shortcuts& t, const DawApp&) {
             // The grid of 0.125 is finer than the smallest step, so the clip goes from 8 to 7.75,
             // and its note by the same amount.
             EXPECT_EQ(t.clip(kLateClip).start_beats, 7.75f);
             EXPECT_EQ(note_starts(t.clip(kLateClip)), (std::vector<float>{7.75f}));
         }},
        {"shift moves a clip four beats", clip_focused(kLateClip, 2), keys([](auto& k) { k.right = k.shift = true; }),
         1,
         [](const Shortcuts& t, const DawApp&) {
             // Shift replaces the grid step with four beats: 8 + 4 is 12 for the clip and for its
             // note.
             EXPECT_EQ(t.clip(kLateClip).start_beats, 12.0f);
             EXPECT_EQ(note_starts(t.clip(kLateClip)), (std::vector<float>{12.0f}));
         }},
        {"the grid step moves a clip", clip_focused(kAudioClip, 1, 1.0f), keys([](auto& k) { k.right = true; }), 1,
         [](const Shortcuts& t, const DawApp&) { EXPECT_EQ(t.clip(kAudioClip).start_beats, 5.0f); }},
        {"down moves a clip to the next track, its notes kept in time", clip_focused(kNotesClip, 0),
         keys([](auto& k) { k.down = true; }), 1,
         [](const Shortcuts& t, const DawApp& a) {
             // A move between tracks changes no times. The selected track follows the clip, so a
             // second press would act on the clip where it now lies.
             EXPECT_EQ(t.track_of_clip(kNotesClip), 1u);
             EXPECT_EQ(t.clip(kNotesClip).start_beats, 0.0f);
             EXPECT_EQ(note_starts(t.clip(kNotesClip)).front(), 0.5f);
             EXPECT_EQ(a.selected_track, 1u);
         }},
        {"a clip on the first track moved up stays, with no undo entry", clip_focused(kNotesClip, 0),
         keys([](auto& k) { k.up = true; }), 0,
         [](const Shortcuts& t, const DawApp&) { EXPECT_EQ(t.track_of_clip(kNotesClip), 0u); }},
        {"a clip at beat 0 moved left stays, with no undo entry", clip_focused(kNotesClip, 0),
         keys([](auto& k) { k.left = true; }), 0,
         [](const Shortcuts& t, const DawApp& a) {
             // The clip is already at the limit, so the press counts as no edit at all: no history
             // entry, and the project stays clean.
             EXPECT_EQ(t.clip(kNotesClip).start_beats, 0.0f);
             EXPECT_FALSE(a.dirty);
         }},
        {"ctrl+a selects every clip; the last one is focused", [](DawApp&) {},
         keys([](auto& k) { k.ctrl = k.a = true; }), 0,
         [](const Shortcuts&, const DawApp& a) {
             EXPECT_EQ(a.selected_clips, (std::set<std::uint64_t>{kNotesClip, kAudioClip, kLateClip}));
             // The focus goes to the last clip in track order, and the selected track is set to
             // match it.
             EXPECT_EQ(a.selected_clip, kLateClip);
             EXPECT_EQ(a.selected_track, 2u);
         }},
        {"ctrl+a over the piano roll selects the focused clip's notes",
         [](DawApp& a) {
             a.piano_roll.piano_roll_hovered = true;
             a.selected_clip = kNotesClip;
         },
         keys([](auto& k) { k.ctrl = k.a = true; }), 0,
         [](const Shortcuts&, const DawApp& a) {
             // With the pointer over the piano roll the same keys select notes by index and leave
             // the clip selection empty.
             EXPECT_EQ(a.piano_roll.selected_notes, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
             EXPECT_TRUE(a.selected_clips.empty());
         }},
        {"ctrl+shift+a clears every selection",
         [](DawApp& a) {
             a.selected_clip = kNotesClip;
             a.selected_clips = {kNotesClip, kAudioClip};
             a.piano_roll.selected_notes = {1};
         },
         keys([](auto& k) { k.ctrl = k.shift = k.a = true; }), 0,
         [](const Shortcuts&, const DawApp& a) {
             // Shift turns the same key into its opposite. The focused clip is cleared too, not
             // only the two sets.
             EXPECT_FALSE(a.selected_clip);
             EXPECT_TRUE(a.selected_clips.empty());
             EXPECT_TRUE(a.piano_roll.selected_notes.empty());
         }},
        {"delete with one focused clip deletes it", clip_focused(kAudioClip, 1),
         keys([](auto& k) { k.delete_or_backspace = true; }), 1,
         [](const Shortcuts& t, const DawApp& a) {
             EXPECT_FALSE(t.exists(kAudioClip));
             EXPECT_TRUE(t.exists(kNotesClip));
             EXPECT_FALSE(a.selected_clip);
         }},
        {"delete takes every selected clip in one undo step",
         [](DawApp& a) {
             a.selected_clip = kNotesClip;
             a.selected_clips = {kLateClip, kAudioClip};
         },
         keys([](auto& k) { k.delete_or_backspace = true; }), 1,
         [](const Shortcuts& t, const DawApp& a) {
             // The focused clip is not among the selected ones, so it is not deleted. It still
             // loses the focus, because the deletion clears the whole selection.
             EXPECT_FALSE(t.exists(kAudioClip));
             EXPECT_FALSE(t.exists(kLateClip));
             EXPECT_TRUE(t.exists(kNotesClip));
             EXPECT_TRUE(a.selected_clips.empty());
             EXPECT_FALSE(a.selected_clip);
         }},
        {"nothing fires while typing", notes_selected({0}),
         keys([](auto& k) { k.typing = k.delete_or_backspace = k.left = k.ctrl = k.a = k.r = k.space = k.s = true; }),
         0,
         [](const Shortcuts& t, const DawApp& a) {
             // Delete, arrow, select all, record, play and save are all held at once, and every
             // one of them has to be ignored while a text field has the keyboard.
             EXPECT_EQ(t.clip(kNotesClip).midi_notes.size(), 5u);
             EXPECT_EQ(a.piano_roll.selected_notes, (std::vector<std::size_t>{0}));
             EXPECT_FALSE(a.live.playing || a.live.recording);
             EXPECT_TRUE(a.selected_clips.empty());
             EXPECT_EQ(a.status_text, "Ready");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_arrangement();
        // Emptied after the arrangement is rebuilt, so the length checked below counts only what
        // this case's key press added.
        app->history.undo_stack.clear();
        // All cases share one application, so each selection and the hover flag are reset before
        // select runs. Otherwise a case could pass or fail on what the one before it left behind.
        app->selected_clip.reset();
        app->selected_clips.clear();
        app->piano_roll.selected_notes.clear();
        app->selected_track.reset();
        app->piano_roll.piano_roll_hovered = false;
        app->status_text = "Ready";
        c.select(*app);
        handle_shortcuts(*app, c.pressed);
        EXPECT_EQ(app->history.undo_stack.size(), c.undo_entries);
        c.check(*this, *app);
    }
}

TEST_F(Shortcuts, ANudgeIsOneUndoStepThatBringsNotesBack) {
    app->selected_clip = kLateClip;
    app->selected_track = 2;
    // Up takes the clip from track 2 to track 1. One undo has to restore the track and leave the
    // note at beat 8.
    handle_shortcuts(*app, keys([](auto& k) { k.up = true; }));
    ASSERT_EQ(track_of_clip(kLateClip), 1u);
    undo(*app);
    EXPECT_EQ(track_of_clip(kLateClip), 2u);
    EXPECT_EQ(note_starts(clip(kLateClip)), (std::vector<float>{8.0f}));
}

TEST_F(Shortcuts, CtrlAWithoutClipsClearsTheSelectionButKeepsTheTrack) {
    for (Track& track : app->project.tracks) track.clips.clear();
    app->selected_track = 1;
    // An id that belongs to no clip, standing for a selection that outlived its clips. Select all
    // must drop it instead of leaving it focused.
    app->selected_clip = 99;
    app->selected_clips = {99};
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.a = true; }));
    EXPECT_TRUE(app->selected_clips.empty());
    EXPECT_FALSE(app->selected_clip);
    EXPECT_EQ(app->selected_track, 1u);
}

TEST_F(Shortcuts, GlobalCommandsSetTheirFlagsAndActions) {
    // A format picked earlier; opening the dialog must not set it back.
    app->export_dialog.render_settings.export_format = ExportFormat::Flac;
    // Two commands in one frame: both have to run, so handling one key may not end the handling of
    // the others.
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.comma = k.e = true; }));
    EXPECT_TRUE(app->settings_window.show_settings);
    EXPECT_TRUE(app->export_dialog.show_export_dialog);
    EXPECT_EQ(app->export_dialog.render_settings.export_format, ExportFormat::Flac);

    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.o = true; }));
    // The keys only record which action is pending; the next press, Ctrl+N, replaces it.
    EXPECT_EQ(app->unsaved_prompt.pending_project_action, PendingProjectAction::open_dialog());
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.n = true; }));
    EXPECT_EQ(app->unsaved_prompt.pending_project_action, PendingProjectAction::new_project());

    const std::size_t tracks = app->project.tracks.size();
    // The command works on the selected track, so one has to be selected for the count to grow by
    // one.
    app->selected_track = 0;
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.d = true; }));
    EXPECT_EQ(app->project.tracks.size(), tracks + 1);
}

TEST_F(Shortcuts, CtrlZUndoesAndCtrlYRedoesButNotWithShift) {
    const auto first_track_name = [&] { return app->project.tracks.at(0).name; };
    const std::string before = first_track_name();
    // Swaps the first two tracks, so the name in first place tells whether the move is in effect.
    move_track(*app, 0, 1);
    const std::string after = first_track_name();
    ASSERT_NE(after, before);
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.shift = k.z = true; }));
    EXPECT_EQ(first_track_name(), after);
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.z = true; }));
    EXPECT_EQ(first_track_name(), before);
    // Pressed while a redo is available, so the unchanged name shows that Shift blocks the command
    // and not that there was nothing to redo.
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.shift = k.y = true; }));
    EXPECT_EQ(first_track_name(), before);
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.y = true; }));
    EXPECT_EQ(first_track_name(), after);
}

TEST_F(Shortcuts, CtrlSSavesAndCtrlShiftSOnlyAsksForTheNewFolder) {
    const fs::path open = temp / "open";
    // Gives the project a folder of its own first, so the test can tell writing to a new folder
    // from writing to the open one.
    ASSERT_TRUE(save_project_to_folder(*app, open.string()).ok());
    const auto written = fs::last_write_time(open / "project.json");
    // An unsaved change, so that a save has something to write.
    app->project.tempo_bpm = 99.0f;
    mark_dirty(*app);

    const fs::path copy = temp / "copy";
    picker->queue(copy.string());
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.shift = k.s = true; }));
    ASSERT_EQ(picker->questions().size(), 1u);
    EXPECT_EQ(picker->questions()[0].kind, testing::ScriptedFilePicker::Kind::Folder);
    EXPECT_TRUE(fs::exists(copy / "project.json"));
    // The unchanged write time shows that the first project's file was left alone while the copy
    // was written.
    EXPECT_EQ(fs::last_write_time(open / "project.json"), written) << "Save As overwrote the open project";

    // The copy is the open project now; Ctrl+S writes it without asking.
    fs::remove(copy / "project.json");
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.s = true; }));
    EXPECT_TRUE(fs::exists(copy / "project.json"));
    EXPECT_EQ(picker->questions().size(), 1u);
}

TEST_F(Shortcuts, SaveFailuresAreReported) {
    // A file where the folder should go.
    testing::write_text(temp / "blocked", "x");
    // The picked path is a regular file, so no project folder can be made there and the save has
    // to fail.
    picker->queue((temp / "blocked").string());
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.shift = k.s = true; }));
    EXPECT_TRUE(app->status_text.starts_with("Save failed: ")) << app->status_text;

    app->status_text = "Ready";
    // No answer is queued this time, which the picker treats as a cancel. The status was reset
    // above, so an unchanged "Ready" shows that no failure was reported.
    handle_shortcuts(*app, keys([](auto& k) { k.ctrl = k.shift = k.s = true; }));
    EXPECT_EQ(app->status_text, "Ready") << "a cancelled picker is no error";
}

TEST_F(Shortcuts, SpacePlaysTheSongFromTheCursorAndPauses) {
    // The mere presence of a render job is enough to refuse playback. It is removed again below,
    // before the same key is expected to work.
    app->export_dialog.render_job = std::make_shared<RenderJobHandle>();
    handle_shortcuts(*app, keys([](auto& k) { k.space = true; }));
    EXPECT_EQ(app->status_text, "Play failed: Cannot start playback while rendering");
    EXPECT_FALSE(app->live.playing);
    app->export_dialog.render_job.reset();

    // Added only for the second attempt, so that playback finds an output device to open.
    devices->devices = {testing::fake_device("Card", DeviceSampleFormat::Float32)};
    app->cursor_beat = 3.0f;
    // Any modifier may be held.
    handle_shortcuts(*app, keys([](auto& k) { k.space = k.ctrl = true; }));
    ASSERT_TRUE(app->live.playing) << app->status_text;
    // Two separate flags: live.playing alone does not show that the engine plays the arrangement,
    // so both are checked.
    EXPECT_TRUE(app->engine->song_playing.load()) << "the arrangement would stay silent";
    // Playback starts at the cursor, and the beat worked out from the playhead gives back 3
    // exactly.
    EXPECT_EQ(current_beat(*app), 3.0f);

    // The same key pauses when playback is running, so which command runs depends on the state and
    // not on the key.
    handle_shortcuts(*app, keys([](auto& k) { k.space = true; }));
    EXPECT_FALSE(app->live.playing);
    EXPECT_EQ(app->status_text, "Paused");
}

}  // namespace
}  // namespace velmora
