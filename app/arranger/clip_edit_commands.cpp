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

namespace velmora {

namespace {

// Whether the clip is MIDI, with its track; none when no track holds it.
std::optional<std::pair<std::size_t, bool>> clip_track_and_kind(const DawApp& app, std::uint64_t clip_id) {
    const std::optional<ClipLocation> at = find_clip_location(app.project.tracks, clip_id);
    if (!at) return std::nullopt;
    return std::pair{at->track, app.project.tracks[at->track].clips[at->clip].is_midi};
}

EngineSyncScope notes_sync_if(bool midi, std::size_t track) {
    return midi ? EngineSyncScope::track_notes(track) : EngineSyncScope::none();
}

// The engine after a clip left or was cut: keys its notes held are let go,
// or the audio it played is rescheduled.
void after_clip_removed_or_cut(DawApp& app, std::size_t track, bool midi) {
    if (midi) {
        app.silence_track_notes(track);
    } else {
        app.refresh_engine_audio_clips();
    }
}

}  // namespace

std::optional<std::uint64_t> DawApp::split_clip_at(std::uint64_t clip_id, float beat) {
    const auto clip = clip_track_and_kind(*this, clip_id);
    if (!clip) return std::nullopt;
    const auto [track, midi] = *clip;
    std::optional<std::uint64_t> right;
    edit_project(notes_sync_if(midi, track), [&](ProjectState& edited) {
        right = split_clip_in(edited, clip_id, beat);
        return right.has_value();
    });
    if (!right) return std::nullopt;
    after_clip_removed_or_cut(*this, track, midi);
    reconcile_track_links();
    return right;
}

std::optional<Clip> DawApp::delete_clip(std::uint64_t clip_id) {
    const auto clip = clip_track_and_kind(*this, clip_id);
    if (!clip) return std::nullopt;
    const auto [track, midi] = *clip;
    std::optional<Clip> removed;
    edit_project(notes_sync_if(midi, track), [&](ProjectState& edited) {
        removed = take_clip_in(edited.tracks, clip_id);
        return removed.has_value();
    });
    if (removed) after_clip_removed_or_cut(*this, track, midi);
    return removed;
}

std::optional<Clip> DawApp::take_clip(std::uint64_t clip_id) {
    std::optional<Clip> removed;
    edit_project(EngineSyncScope::none(), [&](ProjectState& edited) {
        removed = take_clip_in(edited.tracks, clip_id);
        return removed.has_value();
    });
    return removed;
}

void DawApp::move_clip_to_track(std::uint64_t clip_id, std::size_t track, float beat) {
    edit_project(EngineSyncScope::none(), [&](ProjectState& edited) {
        const std::optional<ClipMove> moved = move_clip_in(edited.tracks, clip_id, track, beat);
        return moved && moved->changed;
    });
}

void DawApp::clone_clips(std::span<const std::uint64_t> clip_ids) {
    struct Copy {
        std::size_t track = 0;
        Clip clip;
    };
    std::vector<Copy> copies;
    for (const std::uint64_t id : clip_ids) {
        if (const auto at = find_clip_location(project.tracks, id)) {
            copies.push_back({at->track, project.tracks[at->track].clips[at->clip]});
        }
    }
    if (copies.empty()) return;

    edit_project(UndoStep::Snapshot, EngineSyncScope::none(), [&](ProjectState& edited) {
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

    bool audio_copied = false;
    selected_clips.clear();
    for (const Copy& copy : copies) {
        if (copy.clip.is_midi) {
            sync_track_notes(copy.track);
        } else {
            audio_copied = true;
        }
        selected_clips.insert(copy.clip.id);
    }
    if (audio_copied) refresh_engine_audio_clips();
    selected_clip = copies.back().clip.id;
    selected_track = copies.back().track;
    activate_selected_track(false);
}

void DawApp::make_clip_unique(std::size_t track, std::uint64_t clip_id) {
    edit_project(EngineSyncScope::none(),
                 [&](ProjectState& edited) { return make_clip_unique_in(edited.tracks, track, clip_id); });
}

std::string DawApp::unique_clip_name(std::size_t track, std::string_view base, std::uint64_t ignored_id) const {
    return unique_clip_name_in(project.tracks, track, base, ignored_id);
}

std::uint64_t DawApp::next_link_id() const { return next_link_id_of(project.tracks); }

void DawApp::begin_clip_rename(std::size_t track, std::uint64_t clip_id) {
    // A track that does not exist leaves nothing for the dialog to rename.
    rename_clip_target.reset();
    if (const std::optional<std::uint64_t> key = track_key(track)) rename_clip_target = RenameClipTarget{*key, clip_id};
    rename_clip_text = "Clip";
    if (track < project.tracks.size()) {
        for (const Clip& clip : project.tracks[track].clips) {
            if (clip.id == clip_id) {
                rename_clip_text = clip.name;
                break;
            }
        }
    }
    show_rename_clip = true;
}

void DawApp::crop_midi_clip_notes(std::uint64_t clip_id, float window_start, float window_length) {
    const auto clip = clip_track_and_kind(*this, clip_id);
    if (!clip) return;
    const std::size_t track = clip->first;
    edit_project(EngineSyncScope::track_notes(track), [&](ProjectState& edited) {
        return crop_clip_notes_in(edited.tracks, clip_id, window_start, window_length).has_value();
    });
    silence_track_notes(track);
}

}  // namespace velmora
