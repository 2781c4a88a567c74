#include "app/parameters/audio_clip_properties_commands.h"

#include "app/arranger/clip_analysis_commands.h"
#include "app/model/clip_location.h"
#include "app/shell/edit_project.h"

namespace velmora {

namespace {

// The edited copy replaces its clip, found by id: the clip's place may have
// changed since the frame looked it up.
bool replace_clip(ProjectState& project, const Clip& edited) {
    const std::optional<ClipLocation> at = find_clip_location(project.tracks, edited.id);
    if (!at) return false;
    Clip& clip = project.tracks[at->track].clips[at->clip];
    if (clip == edited) return false;
    clip = edited;
    return true;
}

void apply_edit(DawApp& app, const AudioClipPropertiesResult& result) {
    std::optional<std::uint64_t>& gesture = app.clip_properties.gesture_clip;
    if (result.edited) {
        const Clip& edited = *result.edited;
        // The first change of a gesture takes its undo entry; the rest of a
        // held drag joins it.
        const UndoStep undo = gesture == edited.id ? UndoStep::NoSnapshot : UndoStep::Snapshot;
        if (edit_project(app, undo, EngineChange::clips(), [&](ProjectState& p) { return replace_clip(p, edited); })) {
            gesture = edited.id;
        }
    }
    if (!result.gesture_held) gesture.reset();
}

}  // namespace

void apply_audio_clip_properties(DawApp& app, const AudioClipPropertiesInputs& inputs,
                                 const AudioClipPropertiesResult& result) {
    apply_edit(app, result);
    if (result.status) app.status_text = *result.status;
    if (result.analysis) {
        if (!result.analysis->file) {
            app.status_text = "Analyze failed: clip has no audio file";
        } else {
            request_clip_analysis(app, result.analysis->clip_id, *result.analysis->file);
        }
    }
    (void)inputs;
}

}  // namespace velmora
