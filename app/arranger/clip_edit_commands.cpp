// Clip commands on whole clips: cutting, removing, moving, linked copies,
// breaking links, renaming and cropping notes. Each change goes through the
// edit helper; the engine then learns what changed: MIDI edits re-sync the
// track's notes (and silence keys the cut or removed notes held), audio
// edits replace the running clip schedule.

#include "app/model/clip_edits.h"
#include "app/model/clip_ids.h"
#include "app/model/clip_links.h"
#include "app/model/clip_location.h"
#include "app/model/clip_split.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/shell/edit_project.h"
#include "app/shell/track_key_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {

namespace {

// Whether the clip is MIDI, with its track; none when no track holds it.
std::optional<std::pair<std::size_t, bool>> clip_track_and_kind(const DawApp& app, std::uint64_t clip_id) {
    const std::optional<ClipLocation> at = find_clip_location(app.project.tracks, clip_id);
    if (!at) return std::nullopt;
    return std::pair{at->track, app.project.tracks[at->track].clips[at->clip].is_midi};
}

// What the engine relearns when a clip of the track changes: its notes, or
// the audio clips' schedule.
EngineChange clip_change(bool midi, std::size_t track) {
    return midi ? EngineChange::track_notes(track) : EngineChange::clips();
}

// Keys a removed or cut MIDI clip held are let go.
void after_clip_removed_or_cut(DawApp& app, std::size_t track, bool midi) {
    if (midi) silence_track_notes(app, track);
}

}  // namespace

std::optional<std::uint64_t> split_clip_at(DawApp& app, std::uint64_t clip_id, float beat) {
    const auto clip = clip_track_and_kind(app, clip_id);
    if (!clip) return std::nullopt;
    const auto [track, midi] = *clip;
    std::optional<std::uint64_t> right;
    // A cut changes which clips the launch settings and routes name.
    edit_project(app, clip_change(midi, track).with_mix(), [&](ProjectState& edited) {
        right = split_clip_in(edited, clip_id, beat);
        return right.has_value();
    });
    if (!right) return std::nullopt;
    after_clip_removed_or_cut(app, track, midi);
    return right;
}

std::optional<Clip> delete_clip(DawApp& app, std::uint64_t clip_id) {
    const auto clip = clip_track_and_kind(app, clip_id);
    if (!clip) return std::nullopt;
    const auto [track, midi] = *clip;
    std::optional<Clip> removed;
    edit_project(app, clip_change(midi, track), [&](ProjectState& edited) {
        removed = take_clip_in(edited.tracks, clip_id);
        return removed.has_value();
    });
    if (removed) after_clip_removed_or_cut(app, track, midi);
    return removed;
}

std::optional<Clip> take_clip(DawApp& app, std::uint64_t clip_id) {
    std::optional<Clip> removed;
    edit_project(app, EngineChange::none(), [&](ProjectState& edited) {
        removed = take_clip_in(edited.tracks, clip_id);
        return removed.has_value();
    });
    return removed;
}

void move_clip_to_track(DawApp& app, std::uint64_t clip_id, std::size_t track, float beat) {
    EngineChange engine_change;
    edit_project(app, engine_change, [&](ProjectState& edited) {
        const std::optional<ClipMove> moved = move_clip_in(edited.tracks, clip_id, track, beat);
        if (!moved || !moved->changed) return false;
        const std::optional<ClipLocation> now = find_clip_location(edited.tracks, clip_id);
        if (!now) return true;
        // A MIDI clip's notes leave one track's list and join another's.
        if (edited.tracks[now->track].clips[now->clip].is_midi) {
            engine_change = clip_change(true, moved->from_track).with_notes(now->track);
        } else {
            engine_change = EngineChange::clips();
        }
        return true;
    });
}

void clone_clips(DawApp& app, std::span<const std::uint64_t> clip_ids) {
    struct Copy {
        std::size_t track = 0;
        Clip clip;
    };
    std::vector<Copy> copies;
    for (const std::uint64_t id : clip_ids) {
        if (const auto at = find_clip_location(app.project.tracks, id)) {
            copies.push_back({at->track, app.project.tracks[at->track].clips[at->clip]});
        }
    }
    if (copies.empty()) return;

    EngineChange engine_change;
    for (const Copy& copy : copies) {
        if (copy.clip.is_midi) {
            engine_change.note_tracks.push_back(copy.track);
        } else {
            engine_change.audio_clips = true;
        }
    }
    edit_project(app, UndoStep::Snapshot, engine_change, [&](ProjectState& edited) {
        for (Copy& copy : copies) {
            // Taken before the copy exists: the copied clip gets its link id
            // first when it had none.
            const std::uint64_t link = link_id_for_copy_in(edited.tracks, copy.track, copy.clip.id);
            copy.clip.id = next_clip_id_of(edited.tracks);
            copy.clip.track = copy.track;
            copy.clip.link_id = link;
            edited.tracks[copy.track].clips.push_back(copy.clip);
        }
        return true;
    });

    app.selected_clips.clear();
    for (const Copy& copy : copies) app.selected_clips.insert(copy.clip.id);
    app.selected_clip = copies.back().clip.id;
    app.selected_track = copies.back().track;
    activate_selected_track(app, false);
}

void make_clip_unique(DawApp& app, std::size_t track, std::uint64_t clip_id) {
    edit_project(app, EngineChange::none(),
                 [&](ProjectState& edited) { return make_clip_unique_in(edited.tracks, track, clip_id); });
}

std::string unique_clip_name(const DawApp& app, std::size_t track, std::string_view base, std::uint64_t ignored_id) {
    return unique_clip_name_in(app.project.tracks, track, base, ignored_id);
}

std::uint64_t next_link_id(const DawApp& app) { return next_link_id_of(app.project.tracks); }

void begin_clip_rename(DawApp& app, std::size_t track, std::uint64_t clip_id) {
    // A track that does not exist leaves nothing for the dialog to rename.
    app.rename.rename_clip_target.reset();
    if (const std::optional<std::uint64_t> key = track_key(app, track))
        app.rename.rename_clip_target = RenameClipTarget{*key, clip_id};
    app.rename.rename_clip_text = "Clip";
    if (track < app.project.tracks.size()) {
        for (const Clip& clip : app.project.tracks[track].clips) {
            if (clip.id == clip_id) {
                app.rename.rename_clip_text = clip.name;
                break;
            }
        }
    }
    app.rename.show_rename_clip = true;
}

void crop_midi_clip_notes(DawApp& app, std::uint64_t clip_id, float window_start, float window_length) {
    const auto clip = clip_track_and_kind(app, clip_id);
    if (!clip) return;
    const std::size_t track = clip->first;
    edit_project(app, EngineChange::track_notes(track), [&](ProjectState& edited) {
        return crop_clip_notes_in(edited.tracks, clip_id, window_start, window_length).has_value();
    });
    silence_track_notes(app, track);
}

}  // namespace velmora
