// Arming the shared recording state at a start and taking its material out
// at the stop.

#include <algorithm>
#include <cmath>

#include "app/live/sample_position.h"
#include "app/shell/daw_app.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_capture_commands.h"

namespace velmora {

float current_beat(const DawApp& app) {
    if (!app.live.playing) return std::fmax(app.cursor_beat, 0.0f);
    return playhead_samples_to_beats(app.engine->playhead_samples.load(std::memory_order_relaxed),
                                     static_cast<float>(engine_sample_rate(app)), app.project.tempo_bpm);
}

void arm_recording_capture(DawApp& app, std::size_t track, float start_beat) {
    const RecordingStart start{track,
                               start_beat,
                               engine_sample_rate(app),
                               app.live.record_audio,
                               app.live.record_midi,
                               app.live.record_automation,
                               app.live.record_performance};
    arm_recording(*app.engine->recording_state.lock(), start);
}

RecordedMaterial take_recorded_material(DawApp& app) {
    const float end_beat = current_beat(app);
    auto state = app.engine->recording_state.lock();
    // Under the lock with the rest, so no kind of material outlasts another.
    if (app.live.audio_take) app.live.audio_take->capture().armed.store(false, std::memory_order_relaxed);
    return disarm_recording(*state, end_beat);
}

}  // namespace velmora
