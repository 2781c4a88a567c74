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

namespace velmora {

void DawApp::apply_track_plugin_params(std::size_t track_index) {
    if (track_index >= project.tracks.size()) return;
    Track& track = project.tracks[track_index];
    if (!track.midi_program || !track.instrument_path) return;
    if (has_plugin_state(track.plugin_state_component, track.plugin_state_controller)) return;
    if (!is_pulsesynth_name(*track.instrument_path)) return;
    const std::optional<std::size_t> program_index = program_param_index(track);
    if (!program_index || *program_index >= track.param_ids.size()) return;

    std::vector<float> values = track.param_values;
    if (values.size() != track.param_ids.size()) values.resize(track.param_ids.size(), 0.0f);
    const double program_value = std::clamp(static_cast<double>(*track.midi_program) / 127.0, 0.0, 1.0);
    values[*program_index] = static_cast<float>(program_value);

    const TrackRuntime* runtime = track_index < track_runtimes.size() ? &track_runtimes[track_index] : nullptr;
    if (runtime && runtime->instrument) {
        const SharedPluginInstance& instrument = *runtime->instrument;
        set_shared_plugin_param(instrument, track.param_ids[*program_index], program_value);
        // What the plug-in made of it, and of every other parameter; a CLAP
        // instance tells no values, so only the program entry changes.
        for (std::size_t j = 0; j < track.param_ids.size(); ++j) {
            if (auto current = shared_plugin_param_value(instrument, track.param_ids[j])) {
                values[j] = static_cast<float>(*current);
            }
        }
    }
    track.param_values = std::move(values);
}

}  // namespace velmora
