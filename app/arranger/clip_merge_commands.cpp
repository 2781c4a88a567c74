// Merging the selected clips of one track into one clip: MIDI clips by
// joining their notes, audio clips by rendering them into a new file.

#include <algorithm>
#include <filesystem>

#include "app/media/audio_decode.h"
#include "app/media/audio_path_key.h"
#include "app/model/clip_merge.h"
#include "app/render/audio_clip_merge.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_merge_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/shell/edit_project.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {

namespace {

bool group_can_merge(const DawApp& app, const MergeGroup& group) {
    // Only MIDI clips must adjoin. Audio clips need their files instead, since the merge renders
    // from them; one that does not resolve rules out the whole group.
    if (group.is_midi) return midi_clips_adjoin(group);
    return std::all_of(group.clips.begin(), group.clips.end(),
                       [&](const Clip& clip) { return resolve_clip_audio_path(app, clip).has_value(); });
}

}  // namespace

std::optional<MergeGroup> collect_merge_group(const DawApp& app) {
    // Qualified and with two arguments, this picks the overload that works on the tracks and the
    // selected ids, not this function again.
    return velmora::collect_merge_group(app.project.tracks, app.selected_clips);
}

bool can_merge_selected_clips(const DawApp& app) {
    const std::optional<MergeGroup> group = collect_merge_group(app);
    return group && group_can_merge(app, *group);
}

void merge_selected_clips(DawApp& app) {
    const std::optional<MergeGroup> group = collect_merge_group(app);
    // Checked again here, so a caller need not have asked can_merge_selected_clips first.
    if (!group || !group_can_merge(app, *group)) return;
    // The MIDI merge is wrapped as a success, so the error branch below is reached only by audio.
    Result<Clip> merged = group->is_midi ? Result<Clip>(merged_midi_clip(*group, next_clip_id(app)))
                                         : merge_clips(app, group->track, group->clips);
    // Leaving before the edit keeps the source clips and the selection as they were.
    if (!merged) {
        app.status_text = "Audio merge failed: " + merged.error();
        return;
    }
    // Read now because the edit below moves the clip out of the result.
    const std::uint64_t id = merged->id;
    edit_project(app, UndoStep::Snapshot,
                 group->is_midi ? EngineChange::track_notes(group->track) : EngineChange::clips(),
                 [&](ProjectState& edited) {
                     replace_with_merged_clip(edited.tracks, *group, std::move(*merged));
                     return true;
                 });
    // The selection still names the clips that were replaced, so it is set to the merged one.
    app.selected_clips = {id};
    app.selected_clip = id;
    app.selected_track = group->track;
    activate_selected_track(app, false);
    app.status_text = "Merged " + std::to_string(group->clips.size()) + " clip(s)";
}

// Works in the order plan, folder, file, clip, and stops at the first error. It does not put the
// clip on the track; merge_selected_clips does that in its edit. The first clip gives both the
// file and the merged clip their name.
Result<Clip> merge_clips(DawApp& app, std::size_t track, std::span<const Clip> clips) {
    // Planned before the folder is ensured, so clips that cannot be planned cause no file to be
    // written.
    const Result<AudioMergePlan> plan = plan_audio_merge(clips, clip_audio_folder(app), app.project.tempo_bpm,
                                                         app.settings.sample_rate, app.project.project_key);
    if (!plan) return fail(plan.error());
    const Result<std::filesystem::path> folder = ensure_project_folder(app);
    if (!folder) return fail(folder.error());
    const Result<MergedAudioFile> file = write_merged_audio(*plan, *folder / "audio", merged_file_base(clips.front().name));
    if (!file) return fail(file.error());

    Clip merged = merged_audio_clip(next_clip_id(app), track, *plan, clips.front().name, file->file_name);
    // Decoded before the lock is taken; cached under the key the engine's
    // schedule gives the new clip, so playback finds it at once.
    const std::optional<std::filesystem::path> resolved = resolve_clip_audio_path(app, merged);
    // Filling the cache is optional: if the new file does not decode or its path does not resolve,
    // the merge still succeeds.
    if (SharedAudio audio = load_audio_file(file->path); audio && resolved) {
        cache_insert(*app.engine->audio_cache.lock(), audio_path_key(*resolved), std::move(audio));
    }
    return merged;
}

}  // namespace velmora
