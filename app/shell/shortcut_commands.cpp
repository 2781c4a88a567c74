// The main window's keyboard shortcuts: selection, note and clip nudges, and
// the global commands.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/model/clip_location.h"
#include "app/shell/daw_app.h"
#include "app/shell/shortcuts.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/piano_roll/clip_notes_edit.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/edit_project.h"
#include "app/shell/menu_commands.h"
#include "app/shell/shortcut_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_bar_commands.h"

namespace velmora {

namespace {

// Moves smaller than float precision are no moves.
bool moves(float beats) { return std::fabs(beats) > std::numeric_limits<float>::epsilon(); }

}  // namespace

// The order is the priority: the first handler that returns true keeps the keys from those after
// it. Delete with notes selected therefore removes notes and never reaches the clip deletion in
// handle_command_keys.
void handle_shortcuts(DawApp& app, const ShortcutKeys& keys) {
    if (keys.typing) return;
    if (handle_selection_keys(app, keys)) return;
    if (!app.piano_roll.selected_notes.empty() && handle_note_keys(app, keys)) return;
    if (app.selected_clip && handle_clip_nudge_keys(app, keys)) return;
    handle_command_keys(app, keys);
}

bool handle_selection_keys(DawApp& app, const ShortcutKeys& keys) {
    if (!keys.ctrl || !keys.a) return false;
    // Clears notes and clips alike, wherever the mouse is; the selected track stays.
    if (keys.shift) {
        app.piano_roll.selected_notes.clear();
        app.selected_clips.clear();
        app.selected_clip.reset();
        return true;
    }
    // Over the piano roll, Ctrl+A means the focused clip's notes. It counts as handled even
    // without such a clip, so it never falls through to selecting all clips.
    if (app.piano_roll.piano_roll_hovered) {
        if (!app.selected_clip) return true;
        if (const auto at = find_clip_location(app.project.tracks, *app.selected_clip)) {
            const std::size_t count = app.project.tracks[at->track].clips[at->clip].midi_notes.size();
            // The selection holds indices into midi_notes, so a clip with three notes gives 0, 1,
            // 2.
            app.piano_roll.selected_notes.resize(count);
            for (std::size_t i = 0; i < count; ++i) app.piano_roll.selected_notes[i] = i;
        }
        return true;
    }
    app.selected_clips.clear();
    app.selected_clip.reset();
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
        for (const Clip& clip : app.project.tracks[t].clips) {
            app.selected_clips.insert(clip.id);
            // Overwritten for each clip, so the focus ends on the last clip of the last track that
            // has any. With 2, 1 and 0 clips on three tracks, three ids are selected and the focus
            // is on the second track. A project without clips leaves selected_track alone.
            app.selected_clip = clip.id;
            app.selected_track = t;
        }
    }
    return true;
}

bool handle_note_keys(DawApp& app, const ShortcutKeys& keys) {
    if (keys.delete_or_backspace) {
        delete_selected_notes(app);
        return true;
    }
    const std::optional<NoteNudge> nudge = note_nudge(keys);
    // False lets keys such as Space or Ctrl+S reach the global commands while notes are selected.
    if (!nudge) return false;
    // Without a selected track the arrows move the focused clip instead.
    if (!app.selected_track) return false;
    nudge_selected_notes(app, *nudge);
    return true;
}

void delete_selected_notes(DawApp& app) {
    if (!app.selected_clip) return;
    std::vector<std::size_t> doomed = app.piano_roll.selected_notes;
    // Removing from the back keeps the smaller indices valid.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    // unique drops only adjacent repeats, so it needs the sort. For {1, 3, 3} the list becomes 3,
    // 1; a second erase at 3 would take the note that had moved into that place.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    const auto remove = [&](std::vector<PianoRollNote>& notes) {
        bool removed = false;
        for (const std::size_t index : doomed) {
            // A selected index can lie past the end of the notes; it is skipped, and the result
            // tells whether anything was removed.
            if (index >= notes.size()) continue;
            notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(index));
            removed = true;
        }
        return removed;
    };
    // Through the note limit's guard: removing the one note outside a clip's
    // loop starts the loop, which may repeat far too many notes.
    edit_clip_notes(app, UndoStep::Snapshot, NotesReach::Track, *app.selected_clip, remove);
    // After the removal the old indices would name other notes.
    app.piano_roll.selected_notes.clear();
}

void nudge_selected_notes(DawApp& app, const NoteNudge& nudge) {
    if (!app.selected_clip) return;
    std::vector<std::size_t> indices = app.piano_roll.selected_notes;
    std::sort(indices.begin(), indices.end());
    // Each note must move once: with {2, 2} left in, a one-beat nudge would move note 2 by two
    // beats.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    const auto move = [&](std::vector<PianoRollNote>& notes) {
        bool changed = false;
        for (const std::size_t index : indices) {
            if (index >= notes.size()) continue;
            PianoRollNote& note = notes[index];
            // Compared after clamping, so a note at beat 0 nudged left, or key 127 nudged up, does
            // not count as a change.
            const PianoRollNote before = note;
            if (moves(nudge.beats)) note.start_beats = std::fmax(note.start_beats + nudge.beats, 0.0f);
            // The sum is an int, so it cannot wrap before the clamp: key 120 up an octave is 132
            // and becomes 127.
            if (nudge.semitones != 0)
                note.midi_note = static_cast<std::uint8_t>(std::clamp(note.midi_note + nudge.semitones, 0, 127));
            changed = changed || !(note == before);
        }
        return changed;
    };
    // Moving a note into or out of a clip's loop changes how many it plays.
    edit_clip_notes(app, UndoStep::Snapshot, NotesReach::Track, *app.selected_clip, move);
}

bool handle_clip_nudge_keys(DawApp& app, const ShortcutKeys& keys) {
    const std::optional<ClipNudge> nudge = clip_nudge(keys, app.piano_roll.piano_grid);
    if (!nudge) return false;
    nudge_selected_clip(app, *nudge);
    return true;
}

// selected_clip must be set, since it is dereferenced unchecked; handle_shortcuts tests it before
// coming here.
void nudge_selected_clip(DawApp& app, const ClipNudge& nudge) {
    const std::optional<ClipLocation> at = find_clip_location(app.project.tracks, *app.selected_clip);
    if (!at) return;
    const Clip& clip = app.project.tracks[at->track].clips[at->clip];
    // These values are copied out because `clip` refers into a track's vector, which moving the
    // clip can change.
    const std::uint64_t id = clip.id;
    const bool midi = clip.is_midi;
    const float start = clip.start_beats;
    const std::size_t track = at->track;
    // Signed, so that going up from track 0 gives -1 and fails the range test; the clip then keeps
    // its track.
    const long long wanted = static_cast<long long>(track) + nudge.tracks;
    const std::size_t new_track = wanted >= 0 && wanted < static_cast<long long>(app.project.tracks.size())
                                      ? static_cast<std::size_t>(wanted)
                                      : track;
    // Notes must shift by the clamped distance, not by the nudge: a clip at 0.25 moved by -1 lands
    // on 0, so its notes move by -0.25.
    const float new_start = std::fmax(start + nudge.beats, 0.0f);
    if (new_track == track && !moves(new_start - start)) return;

    // Taken after the no-change return and before the first edit, so one undo restores both the
    // notes and the clip.
    push_undo_snapshot(app);
    // A MIDI clip's notes lie in project beats: they travel with it.
    if (midi && (moves(nudge.beats) || new_track != track)) shift_clip_notes(app, id, new_start - start);
    move_clip_to_track(app, id, new_track, new_start);
    app.selected_track = new_track;
}

// The tests are independent, so different keys pressed in one frame all act, in the order written
// here.
void handle_command_keys(DawApp& app, const ShortcutKeys& keys) {
    const bool ctrl_only = keys.ctrl && !keys.shift;
    if (ctrl_only && keys.z) undo(app);
    if (ctrl_only && keys.y) redo(app);
    // Ctrl+Shift+S is Save As alone: saving first would overwrite the open
    // project before the user chose where the copy goes.
    if (ctrl_only && keys.s) save_project_reporting(app);
    if (keys.ctrl && keys.shift && keys.s) save_project_as_reporting(app);
    if (ctrl_only && keys.o) request_project_action(app, PendingProjectAction::open_dialog());
    if (ctrl_only && keys.n) request_project_action(app, PendingProjectAction::new_project());
    // Only raises the flag; show_settings_window draws the window while it is set.
    if (ctrl_only && keys.comma) app.settings_window.show_settings = true;
    if (keys.space) press_space_key(app);
    if (keys.r) toggle_recording(app);
    if (keys.delete_or_backspace) delete_selected_clips(app);
    if (ctrl_only && keys.d) duplicate_selected_track(app);
    if (ctrl_only && keys.e) app.export_dialog.show_export_dialog = true;
}

void press_space_key(DawApp& app) {
    // Both flags must be set; in any other state Space goes to the transport.
    if (app.live.playing && app.live.recording) {
        end_recording(app);
        return;
    }
    // As the Play button: the arrangement plays only while the song plays.
    transport_play_or_pause(app);
}

void delete_selected_clips(DawApp& app) {
    if (app.selected_clips.empty()) {
        if (!app.selected_clip) return;
        // The state has to be captured before the deletion, but it is pushed only if a clip was
        // deleted, so a failed attempt adds no undo step.
        UndoSnapshot before = capture_undo_snapshot(app);
        if (delete_clip(app, *app.selected_clip)) push_undo_snapshot(app, std::move(before));
        app.selected_clip.reset();
        return;
    }
    // A set iterates in ascending order.
    const std::vector<std::uint64_t> ids(app.selected_clips.begin(), app.selected_clips.end());
    UndoSnapshot before = capture_undo_snapshot(app);
    bool deleted = false;
    // delete_clip stands left of the || so that it runs for every id; the other way round, the
    // first success would skip the remaining clips.
    for (const std::uint64_t id : ids) deleted = delete_clip(app, id).has_value() || deleted;
    if (deleted) push_undo_snapshot(app, std::move(before));
    app.selected_clips.clear();
    app.selected_clip.reset();
}

}  // namespace velmora
