/*
 * Builds a stream's env in two steps: first the handles and track list, then the buffers sized for
 * its blocks. The second step needs the first, since it sizes the mix memory of the list the env
 * holds.
 */
#include "app/live/output_callback_env.h"

#include <utility>

#include "app/mix/live_track_exchange.h"

namespace velmora {

Result<void> check_output_channels(std::size_t channels) {
    if (channels == 0) return fail("Output device has no channels");
    return {};
}

OutputCallbackEnv new_output_callback_env(std::shared_ptr<EngineHandles> engine, std::size_t channels,
                                          float sample_rate) {
    OutputCallbackEnv env;
    env.load_stats = engine->load_stats;
    env.performance_slots = engine->performance_slots;
    env.tracks = engine->live_tracks.get();
    if (!env.tracks) env.tracks = publish_live_tracks(*engine, {}, 0);
    // Moved last: the lines above still read through `engine`.
    env.engine = std::move(engine);
    env.channels = channels;
    env.sample_rate = sample_rate;
    return env;
}

void prepare_output_env(OutputCallbackEnv& env, std::size_t frames, DeviceSampleFormat format) {
    env.block_frames = frames;
    ensure_mix_state(env.tracks->mix, env.tracks->tracks.size(), frames);
    if (format == DeviceSampleFormat::Float32) {
        // Float devices are mixed straight into their own buffer.
        env.scratch = {};
    } else {
        // One float per channel and frame: 512 stereo frames take 1024.
        env.scratch.assign(frames * env.channels, 0.0f);
    }
}

}  // namespace velmora
