// PulseSynth picks its patch with a program parameter rather than by MIDI
// program change, so a track's MIDI program is set on that parameter of the
// live instrument. A stored state already holds the patch the user chose and
// wins over the program.

#include <algorithm>
#include <utility>

#include "app/plugins/plugin_states.h"
#include "app/live/stored_params.h"
#include "app/plugins/pulsesynth_name.h"
#include "app/shell/daw_app.h"
#include "app/live_plugins/track_plugin_params_commands.h"

namespace velmora {

void apply_track_plugin_params(DawApp& app, std::size_t track_index) {
    if (track_index >= app.project.tracks.size()) return;
    Track& track = app.project.tracks[track_index];
    if (!track.midi_program || !track.instrument_path) return;
    if (has_plugin_state(track.plugin_state_component, track.plugin_state_controller)) return;
    if (!is_pulsesynth_name(*track.instrument_path)) return;
    const std::optional<std::size_t> program_index = program_param_index(track);
    std::vector<StoredParam>& params = track.instrument_params;
    if (!program_index || !params[*program_index].id) return;

    fit_values_to_ids(params);
    const double program_value = std::clamp(static_cast<double>(*track.midi_program) / 127.0, 0.0, 1.0);
    params[*program_index].value = static_cast<float>(program_value);

    const TrackRuntime* runtime = track_index < app.track_runtimes.size() ? &app.track_runtimes[track_index] : nullptr;
    if (runtime && runtime->instrument) {
        const SharedPluginInstance& instrument = *runtime->instrument;
        set_shared_plugin_param(instrument, *params[*program_index].id, program_value);
        // What the plug-in made of it, and of every other parameter; a CLAP
        // instance tells no values, so only the program entry changes.
        read_values_from_instance(params, instrument);
    }
}

}  // namespace velmora
