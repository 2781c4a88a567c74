// Clip drags: the start (with Shift, linked copies that the drag moves) and
// the frame-by-frame update that moves or resizes the clip until the button
// goes up. A drag leaves exactly one undo entry, taken at the start when it
// copies clips, else at its first movement.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "app/model/clip_ids.h"
#include "app/model/clip_links.h"
#include "app/model/clip_location.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_drag_commands.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/edit_project.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {

namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

const Clip* clip_in_track(const std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id) {
    if (track >= tracks.size()) return nullptr;
    for (const Clip& clip : tracks[track].clips) {
        if (clip.id == clip_id) return &clip;
    }
    return nullptr;
}

// A linked copy of the clip appended to its own track; its id.
std::uint64_t append_linked_copy(std::vector<Track>& tracks, ClipLocation at) {
    Clip copy = tracks[at.track].clips[at.clip];
    // Taken before the copy exists, so the copied clip gets the link id too.
    copy.link_id = link_id_for_copy_in(tracks, at.track, copy.id);
    copy.id = next_clip_id_of(tracks);
    copy.track = at.track;
    tracks[at.track].clips.push_back(copy);
    return copy.id;
}

// The drag holds its clips by id. Their tracks are looked up again every
// frame: a track command during the drag (a shortcut, an undo) may have moved
// them, and an index kept from before would name another track.
void refresh_drag_tracks(ClipDragState& drag, const std::vector<Track>& tracks) {
    if (const std::optional<ClipLocation> at = find_clip_location(tracks, drag.clip_id)) drag.current_track = at->track;
    if (!drag.group) return;
    for (ClipDragMember& member : *drag.group) {
        if (const std::optional<ClipLocation> at = find_clip_location(tracks, member.clip_id)) member.track = at->track;
    }
}

}  // namespace

std::optional<ClipDragState> begin_clip_drag(DawApp& app, ClipDragMode mode, std::optional<CanvasPoint> position,
                                             std::uint64_t clip_id, std::size_t track, float origin_x,
                                             float pixels_per_beat, bool shift) {
    if (!position) return std::nullopt;
    const Clip* clip = clip_in_track(app.project.tracks, track, clip_id);
    if (clip == nullptr) return std::nullopt;

    ClipDragState drag;
    drag.clip_id = clip_id;
    drag.current_track = track;
    drag.grab_offset = (position->x - origin_x) / pixels_per_beat - clip->start_beats;
    drag.start = clip->start_beats;
    drag.length = clip->length_beats;
    drag.mode = mode;
    if (!shift || mode != ClipDragMode::Move) return drag;

    const bool group = app.selected_clips.size() > 1 && app.selected_clips.contains(clip_id);
    std::vector<ClipDragMember> members;
    // The engine learns each copy: the notes of its track, or the audio
    // clips' schedule.
    EngineChange engine_change;
    const auto learn_copy = [&](const Clip& copy, std::size_t on_track) {
        if (copy.is_midi) {
            engine_change.note_tracks.push_back(on_track);
        } else {
            engine_change.audio_clips = true;
        }
    };
    edit_project(app, UndoStep::Snapshot, engine_change, [&](ProjectState& edited) {
        if (!group) {
            const std::vector<Clip>& clips = edited.tracks[track].clips;
            const auto found = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == clip_id; });
            const auto index = static_cast<std::size_t>(found - clips.begin());
            drag.clip_id = append_linked_copy(edited.tracks, {track, index});
            learn_copy(edited.tracks[track].clips.back(), track);
            return true;
        }
        for (const std::uint64_t id : app.selected_clips) {
            const std::optional<ClipLocation> at = find_clip_location(edited.tracks, id);
            if (!at) continue;
            const std::uint64_t copy_id = append_linked_copy(edited.tracks, *at);
            const Clip& copy = edited.tracks[at->track].clips.back();
            members.push_back({copy_id, at->track, copy.start_beats, copy.length_beats, copy.is_midi});
            learn_copy(copy, at->track);
            if (id == clip_id) drag.clip_id = copy_id;
        }
        return !members.empty();
    });
    drag.snapshot_taken = true;

    if (group) {
        app.selected_clips.clear();
        for (const ClipDragMember& member : members) app.selected_clips.insert(member.clip_id);
        app.selected_clip = drag.clip_id;
        drag.group = std::move(members);
    }
    return drag;
}

void update_clip_drag(DawApp& app, const ClipDragPointer& pointer, const ArrangerFrame& frame,
                      const ArrangerRows& rows) {
    if (!app.arranger_view.clip_drag) return;
    ClipDragState& drag = *app.arranger_view.clip_drag;
    refresh_drag_tracks(drag, app.project.tracks);

    if (pointer.primary_down && pointer.position) {
        if (!drag.snapshot_taken) {
            push_undo_snapshot(app);
            drag.snapshot_taken = true;
        }
        const std::size_t target =
            drag_target_track(track_index_at_y(pointer.position->y, frame, rows), app.project.tracks.size());
        const float pointer_beat = (pointer.position->x - frame.origin_x) / frame.pixels_per_beat;

        if (drag.mode == ClipDragMode::Move) {
            const float start = moved_start(pointer_beat, drag.grab_offset, frame.snap_step);
            const float delta = start - drag.start;
            if (drag.group) {
                for (ClipDragMember& member : *drag.group) {
                    // Each member stops at beat 0 on its own, so its notes
                    // move by what the member itself moved.
                    const float moved_to = std::max(member.start + delta, 0.0f);
                    const float own_move = moved_to - member.start;
                    if (member.is_midi && std::fabs(own_move) > kEpsilon)
                        shift_clip_notes(app, member.clip_id, own_move);
                    move_clip_to_track(app, member.clip_id, member.track, moved_to);
                    member.start = moved_to;
                }
            } else if (const Clip* clip = clip_in_track(app.project.tracks, drag.current_track, drag.clip_id)) {
                const bool midi = clip->is_midi;
                if (midi && (std::fabs(delta) > kEpsilon || target != drag.current_track)) {
                    shift_clip_notes(app, drag.clip_id, delta);
                }
                move_clip_to_track(app, drag.clip_id, target, start);
            }
            drag.current_track = target;
            drag.start = start;
        } else if (const std::optional<ClipLocation> at = find_clip_location(app.project.tracks, drag.clip_id)) {
            const bool midi = app.project.tracks[at->track].clips[at->clip].is_midi;
            const ClipDragState resize = drag;
            edit_project(app, midi ? EngineChange::track_notes(at->track) : EngineChange::clips(),
                         [&](ProjectState& edited) {
                             Clip& clip = edited.tracks[at->track].clips[at->clip];
                             if (resize.mode == ClipDragMode::ResizeStart) {
                                 const ClipSpan span = resize_start_span(pointer_beat, resize.start + resize.length,
                                                                         frame.snap_step);
                                 clip.start_beats = span.start;
                                 clip.length_beats = span.length;
                             } else {
                                 // Lengthening repeats what the clip played.
                                 if (clip.is_midi && !clip.midi_source_beats) {
                                     clip.midi_source_beats = std::max(clip.length_beats, kShortestClipBeats);
                                 }
                                 clip.length_beats = resize_end_length(pointer_beat, resize.start, frame.snap_step);
                             }
                             return true;
                         });
        }
    }

    if (pointer.released || !pointer.primary_down) {
        // Every step of the drag reached the engine as it was made.
        const ClipDragState ended = std::move(*app.arranger_view.clip_drag);
        app.arranger_view.clip_drag.reset();
        if (const Clip* clip = clip_in_track(app.project.tracks, ended.current_track, ended.clip_id)) {
            if (ended.mode != ClipDragMode::Move && clip->is_midi) {
                crop_midi_clip_notes(app, ended.clip_id, clip->start_beats, clip->length_beats);
            }
        }
    }
}

}  // namespace velmora
