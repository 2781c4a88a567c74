#include "app/live/output_callback_env.h"

#include <utility>

namespace velmora {

Result<void> check_output_channels(std::size_t channels) {
    if (channels == 0) return fail("Output device has no channels");
    return {};
}

OutputCallbackEnv new_output_callback_env(std::shared_ptr<EngineHandles> engine,
                                          const std::vector<TrackRuntime>& tracks, std::size_t channels,
                                          float sample_rate) {
    OutputCallbackEnv env;
    env.load_stats = engine->load_stats;
    env.performance_slots = engine->performance_slots;
    env.engine = std::move(engine);
    env.track_runtimes = tracks;
    env.channels = channels;
    env.sample_rate = sample_rate;
    return env;
}

void prepare_output_env(OutputCallbackEnv& env, std::size_t frames, DeviceSampleFormat format) {
    env.block_frames = frames;
    env.mix_state = new_mix_state(env.track_runtimes.size(), frames);
    if (format == DeviceSampleFormat::Float32) {
        env.scratch = {};
    } else {
        env.scratch.assign(frames * env.channels, 0.0f);
    }
}

}  // namespace velmora
