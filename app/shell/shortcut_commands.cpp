// The main window's keyboard shortcuts: selection, note and clip nudges, and
// the global commands.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/model/clip_location.h"
#include "app/shell/daw_app.h"
#include "app/shell/shortcuts.h"

namespace velmora {

namespace {

// Moves smaller than float precision are no moves.
bool moves(float beats) { return std::fabs(beats) > std::numeric_limits<float>::epsilon(); }

}  // namespace

void DawApp::handle_shortcuts(const ShortcutKeys& keys) {
    if (keys.typing) return;
    if (handle_selection_keys(keys)) return;
    if (!selected_notes.empty() && handle_note_keys(keys)) return;
    if (selected_clip && handle_clip_nudge_keys(keys)) return;
    handle_command_keys(keys);
}

bool DawApp::handle_selection_keys(const ShortcutKeys& keys) {
    if (!keys.ctrl || !keys.a) return false;
    if (keys.shift) {
        selected_notes.clear();
        selected_clips.clear();
        selected_clip.reset();
        return true;
    }
    if (piano_roll_focus) {
        if (!selected_clip) return true;
        if (const auto at = find_clip_location(project.tracks, *selected_clip)) {
            const std::size_t count = project.tracks[at->track].clips[at->clip].midi_notes.size();
            selected_notes.resize(count);
            for (std::size_t i = 0; i < count; ++i) selected_notes[i] = i;
        }
        return true;
    }
    selected_clips.clear();
    selected_clip.reset();
    for (std::size_t t = 0; t < project.tracks.size(); ++t) {
        for (const Clip& clip : project.tracks[t].clips) {
            selected_clips.insert(clip.id);
            selected_clip = clip.id;
            selected_track = t;
        }
    }
    return true;
}

bool DawApp::handle_note_keys(const ShortcutKeys& keys) {
    if (keys.delete_or_backspace) {
        delete_selected_notes();
        return true;
    }
    const std::optional<NoteNudge> nudge = note_nudge(keys);
    if (!nudge) return false;
    // Without a selected track the arrows move the focused clip instead.
    if (!selected_track) return false;
    nudge_selected_notes(*nudge);
    return true;
}

void DawApp::delete_selected_notes() {
    const std::optional<ClipLocation> at = selected_clip ? find_clip_location(project.tracks, *selected_clip) : std::nullopt;
    if (!at) return;
    std::vector<std::size_t> doomed = selected_notes;
    // Removing from the back keeps the smaller indices valid.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    edit_project(UndoStep::Snapshot, EngineSyncScope::track_notes(at->track), [&](ProjectState& edited) {
        std::vector<PianoRollNote>& notes = edited.tracks[at->track].clips[at->clip].midi_notes;
        bool removed = false;
        for (const std::size_t index : doomed) {
            if (index >= notes.size()) continue;
            notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(index));
            removed = true;
        }
        return removed;
    });
    selected_notes.clear();
}

void DawApp::nudge_selected_notes(const NoteNudge& nudge) {
    const std::optional<ClipLocation> at = selected_clip ? find_clip_location(project.tracks, *selected_clip) : std::nullopt;
    if (!at) return;
    std::vector<std::size_t> indices = selected_notes;
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    edit_project(UndoStep::Snapshot, EngineSyncScope::track_notes(at->track), [&](ProjectState& edited) {
        std::vector<PianoRollNote>& notes = edited.tracks[at->track].clips[at->clip].midi_notes;
        bool changed = false;
        for (const std::size_t index : indices) {
            if (index >= notes.size()) continue;
            PianoRollNote& note = notes[index];
            const PianoRollNote before = note;
            if (moves(nudge.beats)) note.start_beats = std::fmax(note.start_beats + nudge.beats, 0.0f);
            if (nudge.semitones != 0) note.midi_note = static_cast<std::uint8_t>(std::clamp(note.midi_note + nudge.semitones, 0, 127));
            changed = changed || !(note == before);
        }
        return changed;
    });
}

bool DawApp::handle_clip_nudge_keys(const ShortcutKeys& keys) {
    const std::optional<ClipNudge> nudge = clip_nudge(keys, piano_grid_beats);
    if (!nudge) return false;
    nudge_selected_clip(*nudge);
    return true;
}

void DawApp::nudge_selected_clip(const ClipNudge& nudge) {
    const std::optional<ClipLocation> at = find_clip_location(project.tracks, *selected_clip);
    if (!at) return;
    const Clip& clip = project.tracks[at->track].clips[at->clip];
    const std::uint64_t id = clip.id;
    const bool midi = clip.is_midi;
    const float start = clip.start_beats;
    const std::size_t track = at->track;
    const long long wanted = static_cast<long long>(track) + nudge.tracks;
    const std::size_t new_track =
        wanted >= 0 && wanted < static_cast<long long>(project.tracks.size()) ? static_cast<std::size_t>(wanted) : track;
    const float new_start = std::fmax(start + nudge.beats, 0.0f);
    if (new_track == track && !moves(new_start - start)) return;

    push_undo_snapshot();
    // A MIDI clip's notes lie in project beats: they travel with it.
    if (midi && (moves(nudge.beats) || new_track != track)) shift_clip_notes(id, new_start - start);
    move_clip_to_track(id, new_track, new_start);
    if (midi) {
        sync_track_notes(track);
        if (new_track != track) sync_track_notes(new_track);
    } else {
        // The engine plays audio clips from its own schedule.
        refresh_engine_audio_clips();
    }
    selected_track = new_track;
}

void DawApp::handle_command_keys(const ShortcutKeys& keys) {
    const bool ctrl_only = keys.ctrl && !keys.shift;
    if (ctrl_only && keys.z) undo();
    if (ctrl_only && keys.y) redo();
    // Ctrl+Shift+S is Save As alone: saving first would overwrite the open
    // project before the user chose where the copy goes.
    if (ctrl_only && keys.s) save_project_reporting();
    if (keys.ctrl && keys.shift && keys.s) save_project_as_reporting();
    if (ctrl_only && keys.o) request_project_action(PendingProjectAction::open_dialog());
    if (ctrl_only && keys.n) request_project_action(PendingProjectAction::new_project());
    if (ctrl_only && keys.comma) show_settings = true;
    if (keys.space) press_space_key();
    if (keys.r) toggle_recording();
    if (keys.delete_or_backspace) delete_selected_clips();
    if (ctrl_only && keys.d) duplicate_selected_track();
    if (ctrl_only && keys.e) show_export_dialog = true;
}

void DawApp::press_space_key() {
    if (playing && recording) {
        end_recording();
        return;
    }
    // As the Play button: the arrangement plays only while the song plays.
    transport_play_or_pause();
}

void DawApp::delete_selected_clips() {
    if (selected_clips.empty()) {
        if (!selected_clip) return;
        UndoSnapshot before = capture_undo_snapshot();
        if (delete_clip(*selected_clip)) push_undo_snapshot(std::move(before));
        selected_clip.reset();
        return;
    }
    // A set iterates in ascending order.
    const std::vector<std::uint64_t> ids(selected_clips.begin(), selected_clips.end());
    UndoSnapshot before = capture_undo_snapshot();
    bool deleted = false;
    for (const std::uint64_t id : ids) deleted = delete_clip(id).has_value() || deleted;
    if (deleted) push_undo_snapshot(std::move(before));
    selected_clips.clear();
    selected_clip.reset();
}

}  // namespace velmora
