/*
 * Applies the parameter list's edits in a fixed order: the value is first stored through
 * edit_project, then sent to the live plug-in through queue_param_change, and for rows and the
 * program choice finally offered to automation recording through the requests. A parameter without
 * an id is only stored, as nothing else can address it. Row edits share row_gesture_undo_taken
 * with end_param_row_gesture, which is how many calls in one drag come to a single undo entry.
 * prepare_instrument_params brings the stored list up to date before rows are drawn from it.
 */
#include "app/parameters/instrument_params_commands.h"

#include <optional>

#include "app/mix/live_key_input.h"
#include "app/parameters/instrument_param_values.h"
#include "app/parameters/live_param_refresh_commands.h"
#include "app/parameters/param_change_commands.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/shell/edit_project.h"

namespace velmora {

namespace {

const std::optional<SharedPluginInstance>* live_instrument(const DawApp& app, std::size_t track) {
    // Null means the track has no runtime; a non-null result can still point to an empty slot, so
    // callers test both. The pointer reaches into app.track_runtimes and must not outlive a change
    // to that vector.
    if (track >= app.track_runtimes.size()) return nullptr;
    return &app.track_runtimes[track].instrument;
}

bool is_vst3(const SharedPluginInstance& instance) { return shared_plugin_type(instance) == typeid(Vst3Instance); }

bool changes_disabled(const DawApp& app, std::size_t track) {
    const std::optional<SharedPluginInstance>* instrument = live_instrument(app, track);
    // A track without a live instrument counts as not disabled, so its stored values can still be
    // edited.
    return instrument && *instrument && shared_plugin_params_disabled(**instrument);
}

// One stored value; true when it changed.
bool store_value(DawApp& app, UndoStep undo, std::size_t track, std::size_t row, float value) {
    return edit_project(app, undo, EngineChange::none(), [&](ProjectState& project) {
        if (track >= project.tracks.size() || row >= project.tracks[track].instrument_params.size()) return false;
        std::optional<float>& stored = project.tracks[track].instrument_params[row].value;
        // A slider held still calls this each frame with the same value; returning false keeps
        // those frames from counting as edits. A row with no value yet differs from any number and
        // is stored.
        if (stored == value) return false;
        stored = value;
        return true;
    });
}

void record_automation(const DawApp& app, std::uint32_t id, float value, ParametersRequests& requests) {
    // The write is filed under the selected track at the cursor's current beat.
    if (!app.live.recording || !app.live.record_automation || !app.selected_track) return;
    requests.automation_writes.push_back(
        PendingAutomationWrite{*app.selected_track, AutomationTarget::instrument(), id, app.cursor_beat, value});
}

// A VST3 plug-in that maps the parameter to a controller hears it as one
// too; skipped while the audio thread holds the instance.
void mirror_as_controller(DawApp& app, std::size_t track, std::uint32_t id, float value) {
    const std::optional<SharedPluginInstance>* instrument = live_instrument(app, track);
    if (!instrument || !*instrument || !is_vst3(**instrument)) return;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> mapped;
    // The lock covers only the lookup of the mapping and is released before the event is queued.
    // If it is not obtained, mapped stays empty and no event is sent. The cast relies on the
    // is_vst3 test above.
    if (const std::optional<PluginInstanceLock> lock = PluginInstanceLock::try_lock(**instrument)) {
        mapped = static_cast<Vst3Instance&>(lock->instance()).param_midi_cc(id);
    }
    if (!mapped) return;
    // A value of 0.5 goes out as controller value 64.
    queue_live_midi_event(*app.track_runtimes[track].state,
                          midi_control_change(mapped->first, mapped->second, controller_value(value)));
}

}  // namespace

void pick_up_editor_edit(DawApp& app, std::size_t track) {
    // The instance comes from the selected track but the value is stored in `track`, so callers
    // must pass the selected track.
    const std::optional<SharedPluginInstance> instrument = selected_engine_track(app);
    if (!instrument || !is_vst3(*instrument)) return;
    const std::optional<ReportedParamEdit> edit = try_take_shared_reported_edit(*instrument);
    if (!edit || track >= app.project.tracks.size()) return;
    // As the frame's pull of editor edits: the plug-in already has the value,
    // and parameters the host set come back here too, so no change is marked.
    std::vector<StoredParam>& params = app.project.tracks[track].instrument_params;
    for (StoredParam& param : params) {
        if (param.id != edit->id) continue;
        // A parameter without a value, such as an unnamed one cleared by fit_values_to_names,
        // keeps none, and the search ends here without touching last_param_edit.
        if (!param.value) return;
        param.value = static_cast<float>(edit->value);
        app.parameters.last_param_edit = ParamEditValue{edit->id, *param.value};
        return;
    }
}

void prepare_instrument_params(DawApp& app, std::size_t track) {
    // The list is renewed from the plug-in first, so that the editor's edit is looked up among
    // current ids. Fitting comes last and also covers a list that no live instrument has renewed.
    refresh_clap(app);
    ensure_live(app);
    pick_up_editor_edit(app, track);
    if (track < app.project.tracks.size()) fit_values_to_names(app.project.tracks[track].instrument_params);
}

void apply_param_row_change(DawApp& app, std::size_t track, std::size_t row, float value,
                            ParametersRequests& requests) {
    if (track >= app.project.tracks.size() || row >= app.project.tracks[track].instrument_params.size()) return;
    const std::optional<std::uint32_t> id = app.project.tracks[track].instrument_params[row].id;
    app.parameters.last_param_edit = ParamEditValue{id.value_or(kNoParamId), value};
    // In a drag from 0.2 over 0.3 to 0.4, storing 0.3 takes the snapshot and sets the flag, and
    // storing 0.4 goes without. Holding at 0.2 beforehand changes nothing, so the flag stays clear
    // and the snapshot is still to come.
    const UndoStep undo = app.parameters.row_gesture_undo_taken ? UndoStep::NoSnapshot : UndoStep::Snapshot;
    if (store_value(app, undo, track, row, value)) app.parameters.row_gesture_undo_taken = true;
    if (!id) return;
    if (track < app.track_runtimes.size()) {
        // The value is already stored at this point; a refusal skips only the sending and the
        // recording.
        if (changes_disabled(app, track)) {
            app.status_text = kParamChangesDisabled;
            return;
        }
        mirror_as_controller(app, track, *id, value);
        queue_param_change(app, track, AutomationTarget::instrument(), *id, value);
    }
    // Also reached when the track has no runtime, so recording does not depend on a live plug-in.
    record_automation(app, *id, value, requests);
}

void end_param_row_gesture(DawApp& app) { app.parameters.row_gesture_undo_taken = false; }

void apply_program_choice(DawApp& app, std::size_t track, std::size_t row, std::uint8_t program,
                          ParametersRequests& requests) {
    if (track >= app.project.tracks.size() || row >= app.project.tracks[track].instrument_params.size()) return;
    const float value = value_from_program(program);
    // A combo choice is complete in one call, so it takes its own snapshot and leaves the row
    // gesture's flag alone.
    store_value(app, UndoStep::Snapshot, track, row, value);
    const std::optional<std::uint32_t> id = app.project.tracks[track].instrument_params[row].id;
    if (!id) return;
    queue_param_change(app, track, AutomationTarget::instrument(), *id, value);
    record_automation(app, *id, value, requests);
}

void randomize_params(DawApp& app, std::size_t track, std::uint64_t seed) {
    // Checked before anything is stored, so unlike a row change a refused Randomize leaves the
    // project as it was.
    if (changes_disabled(app, track)) {
        app.status_text = kParamChangesDisabled;
        return;
    }
    if (track >= app.project.tracks.size()) return;
    const std::vector<float> values = xorshift_values(seed, count_values(app.project.tracks[track].instrument_params));
    // Values fill the list from its start, so the i-th value is the i-th
    // parameter's.
    edit_project(app, UndoStep::Snapshot, EngineChange::none(), [&](ProjectState& project) {
        std::vector<StoredParam>& params = project.tracks[track].instrument_params;
        for (std::size_t i = 0; i < values.size() && i < params.size(); ++i) params[i].value = values[i];
        // With no values to replace, the edit reports no change.
        return !values.empty();
    });
    const std::vector<StoredParam>& params = app.project.tracks[track].instrument_params;
    // Sending follows the edit and uses the same values by the same index, so the plug-in receives
    // what was stored; parameters without an id are passed over.
    for (std::size_t i = 0; i < values.size() && i < params.size(); ++i) {
        if (params[i].id) queue_param_change(app, track, AutomationTarget::instrument(), *params[i].id, values[i]);
    }
}

}  // namespace velmora
