// Arming the shared recording state at a start and taking its material out
// at the stop.

#include <algorithm>
#include <cmath>

#include "app/live/sample_position.h"
#include "app/shell/daw_app.h"

namespace velmora {

float DawApp::current_beat() const {
    if (!playing) return std::fmax(cursor_beat, 0.0f);
    return playhead_samples_to_beats(engine->playhead_samples.load(std::memory_order_relaxed),
                                     static_cast<float>(engine_sample_rate()),
                                     project.tempo_bpm);
}

void DawApp::arm_recording_capture(std::size_t track, float start_beat) {
    const RecordingStart start{track,       start_beat,        engine_sample_rate(), record_audio,
                               record_midi, record_automation, record_performance};
    arm_recording(*engine->recording_state.lock(), start);
}

RecordedMaterial DawApp::take_recorded_material() {
    const float end_beat = current_beat();
    auto state = engine->recording_state.lock();
    // Under the lock with the rest, so no kind of material outlasts another.
    if (audio_take) audio_take->capture().armed.store(false, std::memory_order_relaxed);
    return disarm_recording(*state, end_beat);
}

}  // namespace velmora
