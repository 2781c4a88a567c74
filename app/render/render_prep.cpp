/*
 * Builds the plug-in instances a render plays through and brings them, and the built-in sampler,
 * to a known state. Loading turns the job's tracks into PreparedTrack entries, each owning its
 * instances and a copy of its track. Restoring, panic and pre-roll then work on those entries, the
 * last two through one shared silent-block routine. A failed load leaves a null pointer in its
 * place, so each step tests for null before it uses an instance.
 */
#include "app/render/render_prep.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "app/plugins/plugin_states.h"
#include "app/mix/note_events.h"
#include "app/core/text.h"
#include "app/plugins/plugin_loader.h"
#include "app/plugins/plugin_paths.h"
#include "app/model/plugin_path_kinds.h"
#include "app/core/logging.h"

namespace velmora {

namespace {

// Fixed, so that the sampler's generator starts from the same value in each render.
constexpr std::uint64_t kRenderSeed = 0x9e3779b97f4a7c15ull;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

// The track's name as the user sees it; a track without one is known by its
// number in the project.
std::string track_label(const RenderTrack& track, std::size_t position) {
    // A blank name falls back to the runtime index plus one, so index 4 reads as "5".
    if (!is_blank(track.name)) return "\"" + track.name + "\"";
    return std::to_string(render_runtime_index(track, position) + 1);
}

// Turns a failed load into a warning and a null pointer. A native path also yields null, but as a
// success and without a warning, so callers need only test the pointer.
std::unique_ptr<PluginInstance> load_or_warn(const RenderTrack& track, std::size_t position, std::string_view what,
                                             std::string_view path, const std::optional<std::string>& clap_id,
                                             double sample_rate, std::size_t max_block, std::size_t channels,
                                             bool effect) {
    auto loaded = load_render_plugin(path, clap_id, sample_rate, max_block, channels, effect);
    if (!loaded) {
        log_target(kLogRender)->warn("Render: {} \"{}\" of track {} failed to load, rendering without it: {}", what,
                                     path, track_label(track, position), loaded.error());
        return nullptr;
    }
    return std::move(*loaded);
}

// Each stored parameter with both an id and a value.
void set_stored_params(PluginInstance& plugin, const std::vector<StoredParam>& params) {
    for (const StoredParam& param : params) {
        // A parameter with only an id or only a value is skipped, which leaves the plug-in's own
        // setting as it is.
        if (param.id && param.value) plugin.set_param(*param.id, static_cast<double>(*param.value));
    }
}

// Runs every instance of every track once over silence with `events`.
void run_silent_block(std::span<PreparedTrack> tracks, std::size_t channels, std::size_t frames,
                      std::span<const MidiEvent> events, const BlockTransport& transport) {
    // One output buffer serves every instance; 512 frames of 2 channels make 1024 floats. Effects
    // read the constant silence and not the instrument's output, so nothing passes from one
    // instance to the next here.
    std::vector<float> output(frames * channels, 0.0f);
    const std::vector<float> silence(frames * channels, 0.0f);
    for (PreparedTrack& prepared : tracks) {
        if (prepared.instrument) {
            // Cleared before each instance, which would otherwise be handed what the previous one
            // wrote.
            std::fill(output.begin(), output.end(), 0.0f);
            (void)prepared.instrument->process_instrument(output, channels, events, transport);
        }
        for (const std::unique_ptr<PluginInstance>& effect : prepared.effects) {
            if (!effect) continue;
            std::fill(output.begin(), output.end(), 0.0f);
            (void)effect->process_effect(silence, output, channels, events, transport);
        }
    }
}

}  // namespace

std::size_t render_runtime_index(const RenderTrack& track, std::size_t position) {
    // An index of 0 counts as given; only a missing one falls back to the position.
    return track.track_index.value_or(position);
}

// Success does not promise an instance, so callers must check the pointer as well as the result.
// `effect` decides only whether the plug-in gets input channels: an instrument is loaded with
// none.
Result<std::unique_ptr<PluginInstance>> load_render_plugin(std::string_view path,
                                                           const std::optional<std::string>& clap_id,
                                                           double sample_rate, std::size_t max_block,
                                                           std::size_t channels, bool effect) {
    const PluginFormat format = plugin_format_of_path(path);
    if (format == PluginFormat::Native) return std::unique_ptr<PluginInstance>();
    // A project names its plug-ins; a file outside the plug-in folders is
    // never opened.
    const std::optional<std::filesystem::path> location = resolve_plugin_location(path);
    if (!location) return fail("not found in the plug-in folders");
    return load_plugin({.format = format,
                        .location = *location,
                        .clap_id = clap_id,
                        .sample_rate = sample_rate,
                        .max_block = max_block,
                        .input_channels = effect ? channels : 0,
                        .output_channels = channels})
        .instance;
}

std::vector<PreparedTrack> instantiate_render_plugins(const RenderJob& job, std::size_t channels) {
    const double rate = static_cast<double>(job.sample_rate);
    std::vector<PreparedTrack> prepared;
    prepared.reserve(job.tracks.size());
    for (std::size_t i = 0; i < job.tracks.size(); ++i) {
        PreparedTrack entry{job.tracks[i], nullptr, {}};
        // Refers to the entry's own copy, so it must not be used once the entry has been moved
        // into the list.
        const RenderTrack& track = entry.track;
        // An inaudible track keeps its place in the result but has no effect slots at all, not a
        // row of empty ones.
        if (track.audible) {
            if (track.instrument_path) {
                entry.instrument = load_or_warn(track, i, "instrument", *track.instrument_path,
                                                track.instrument_clap_id, rate, job.block_frames, channels, false);
            }
            for (const EffectSlot& slot : track.effects) {
                // Pushed even when null: slot j must stay paired with `track.effects[j]`, or a
                // failed effect would shift the stored values of those behind it.
                entry.effects.push_back(load_or_warn(track, i, "effect", slot.path, slot.clap_id, rate,
                                                     job.block_frames, channels, true));
            }
        }
        prepared.push_back(std::move(entry));
    }
    return prepared;
}

void restore_render_plugins(PreparedTrack& prepared) {
    const RenderTrack& track = prepared.track;
    if (prepared.instrument) {
        // Stored state wins over stored parameters; the two are never both applied.
        if (has_plugin_state(track.plugin_state_component, track.plugin_state_controller)) {
            // When only one half was stored, the other is passed as an empty blob, so both
            // arguments always hold a value.
            const std::optional<StateBlob> component = track.plugin_state_component.value_or(StateBlob{});
            const std::optional<StateBlob> controller = track.plugin_state_controller.value_or(StateBlob{});
            (void)prepared.instrument->restore_state(component, controller);
        } else {
            set_stored_params(*prepared.instrument, track.instrument_params);
        }
    }
    for (std::size_t j = 0; j < prepared.effects.size(); ++j) {
        // Loops over the slots and not over the track's effects, since an inaudible track has
        // effects but no slots.
        if (!prepared.effects[j] || j >= track.effects.size()) continue;
        set_stored_params(*prepared.effects[j], track.effects[j].params);
    }
}

std::vector<MidiEvent> render_panic_events() {
    std::vector<MidiEvent> events;
    events.reserve(2048);
    // Channels count from 0 to 15. The note-offs follow the two controllers, so a plug-in that
    // ignores the controllers is still told to release its keys.
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        events.push_back(midi_control_change(channel, kAllSoundOff, 0));
        events.push_back(midi_control_change(channel, kAllNotesOff, 0));
        append_note_offs_for_every_key(events, channel);
    }
    return events;
}

void send_render_panic(std::span<PreparedTrack> tracks, std::size_t channels, std::size_t block_frames,
                       const BlockTransport& transport) {
    if (channels == 0) return;
    // A block size of 0 is raised to 1, so that the events still have a block to travel in. The
    // temporary event list lives until the call returns, which keeps the span onto it valid.
    run_silent_block(tracks, channels, std::max<std::size_t>(block_frames, 1), render_panic_events(), transport);
}

void preroll_plugins(std::span<PreparedTrack> tracks, std::size_t channels, std::size_t block_frames,
                     std::size_t blocks, const BlockTransport& transport) {
    if (channels == 0 || block_frames == 0) return;
    // Instances keep what they build up from one block to the next. Each block gets no events and
    // the same `transport`, so its values do not advance during the pre-roll.
    for (std::size_t b = 0; b < blocks; ++b) run_silent_block(tracks, channels, block_frames, {}, transport);
}

void reset_sampler_voices_for_render(const RenderJob& job, std::vector<TrackRuntime>& runtimes) {
    // A set, so that job tracks sharing a runtime reset it only once.
    std::set<std::size_t> indices;
    for (std::size_t i = 0; i < job.tracks.size(); ++i) {
        const RenderTrack& track = job.tracks[i];
        // A track without an instrument path compares unequal and is left out. Audibility is not
        // asked, so silent tracks are reset too.
        if (track.instrument_path == std::string(kQuillSynthPath)) indices.insert(render_runtime_index(track, i));
    }
    for (const std::size_t index : indices) {
        if (index >= runtimes.size()) continue;
        // The lock is held to the end of this pass, so others taking it never see voices cleared
        // but the generator not yet reseeded.
        auto voices = runtimes[index].state->sampler_voices.lock();
        voices->voices.clear();
        voices->sequence_counter = 0;
        voices->random_state = kRenderSeed;
        voices->has_last_note = false;
    }
}

}  // namespace velmora
