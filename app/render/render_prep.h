#pragma once
// What a render does before its first block: reset the built-in sampler,
// load the render's own plug-in instances, set their stored values, silence
// them and run them through silent blocks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugins/plugin_instance.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/core/result.h"

namespace velmora {

// A job track with the instances the render loaded for it. `effects` holds
// one slot per effect of the job track; a slot is empty where the effect is
// built in or did not load, so bypass flags, stored values and automation
// keep addressing the effect they were made for.
struct PreparedTrack {
    RenderTrack track;
    std::unique_ptr<PluginInstance> instrument;
    std::vector<std::unique_ptr<PluginInstance>> effects;
};

// One plug-in for the render. A "native:" path gives no instance (success
// with none); a file outside the plug-in folders, a CLAP file without a
// plug-in or a failed load gives the reason.
Result<std::unique_ptr<PluginInstance>> load_render_plugin(std::string_view path,
                                                           const std::optional<std::string>& clap_id,
                                                           double sample_rate, std::size_t max_block,
                                                           std::size_t channels, bool effect);

// Every job track in order, with its instances when it is audible. Each
// plug-in that fails to load is logged as a warning naming its track; the
// render goes on without it.
std::vector<PreparedTrack> instantiate_render_plugins(const RenderJob& job, std::size_t channels);

// The instrument's stored state when there is any, else its stored
// parameter values; each effect's stored parameter values.
void restore_render_plugins(PreparedTrack& prepared);

// Control changes 120 and 123 and note-offs of every key, channel by channel.
std::vector<MidiEvent> render_panic_events();

// Both run every instance once per block with silent input and throw the
// output away; results are ignored. `transport` tells the plug-ins the
// render's rate and tempo.
void send_render_panic(std::span<PreparedTrack> tracks, std::size_t channels, std::size_t block_frames,
                       const BlockTransport& transport);
void preroll_plugins(std::span<PreparedTrack> tracks, std::size_t channels, std::size_t block_frames,
                     std::size_t blocks, const BlockTransport& transport);

// Clears the voices of every QuillSynth track and reseeds its generator, so
// each render of a project makes the same random voice choices.
void reset_sampler_voices_for_render(const RenderJob& job, std::vector<TrackRuntime>& runtimes);

// Where a job track's engine handles are: its project index, else its place.
std::size_t render_runtime_index(const RenderTrack& track, std::size_t position);

}  // namespace velmora
