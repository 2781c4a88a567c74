#pragma once
// The plain values that describe an offline render: the three small choices
// of a render, one frozen track, one output file, and the handle through
// which the render thread reports its progress and result.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/mix/scheduled_audio_clip.h"
#include "app/media/audio_cache.h"
#include "app/model/automation.h"
#include "app/model/effect_slot.h"
#include "app/model/master_comp.h"
#include "app/model/node_route.h"
#include "app/core/result.h"
#include "app/model/piano_roll_note.h"
#include "app/model/stored_param.h"

namespace velmora {

enum class ExportFormat : std::uint8_t { Wav = 0, Ogg = 1, Flac = 2 };

enum class RenderTailMode : std::uint8_t { Wrap = 0, Release = 1 };

enum class WavBitDepth : std::uint8_t { Int16 = 0, Int24 = 1, Int32 = 2, Float32 = 3 };

constexpr bool export_format_eq(ExportFormat a, ExportFormat b) { return a == b; }
constexpr bool wav_depth_eq(WavBitDepth a, WavBitDepth b) { return a == b; }

// "wav", "ogg" or "flac", without the dot.
std::string_view export_format_extension(ExportFormat format);

// The four depths in the order of the export dialog's bit-depth list.
constexpr std::array<WavBitDepth, 4> wav_depth_choices() {
    return {WavBitDepth::Int16, WavBitDepth::Int24, WavBitDepth::Int32, WavBitDepth::Float32};
}
inline std::span<const WavBitDepth> wav_depth_iter(const std::array<WavBitDepth, 4>& choices) { return choices; }
// A view of a temporary list would dangle before the loop over it runs.
std::span<const WavBitDepth> wav_depth_iter(const std::array<WavBitDepth, 4>&&) = delete;

std::string_view wav_depth_label(WavBitDepth depth);
std::uint16_t wav_depth_bits(WavBitDepth depth);
bool wav_depth_is_int(WavBitDepth depth);

// One track frozen for a render: a copyable value without plug-in instances;
// the render loads instances of its own from it.
struct RenderTrack {
    std::optional<std::size_t> track_index;
    std::string name;  // the project track's name, for messages
    std::vector<PianoRollNote> notes;
    std::optional<std::string> instrument_path;  // "native:quillsynth" for the built-in sampler
    std::optional<std::string> instrument_clap_id;
    std::vector<StoredParam> instrument_params;
    std::optional<std::vector<std::uint8_t>> plugin_state_component;
    std::optional<std::vector<std::uint8_t>> plugin_state_controller;
    // The effect chain with its stored parameters, so the render sets them
    // on its own instances as live playback does.
    std::vector<EffectSlot> effects;
    std::vector<AutomationLane> automation_lanes;
    float level = 1.0f;
    bool audible = true;
};

// One output file of a render. Copying a job copies every list; the decoded
// audio itself stays shared through its handles.
struct RenderJob {
    std::filesystem::path output_path;
    std::uint32_t sample_rate = 48000;
    std::size_t block_frames = 64;
    float tempo_bpm = 120.0f;
    float start_beat = 0.0f;
    float end_beat = 0.25f;
    std::uint32_t ogg_kbps = 320;
    WavBitDepth wav_depth = WavBitDepth::Float32;
    RenderTailMode tail_mode = RenderTailMode::Release;
    float tail_seconds = 2.0f;
    std::vector<RenderTrack> tracks;
    std::vector<NodeRouteLink> routes;
    std::vector<ScheduledAudioClip> audio_clips;
    std::map<std::string, SharedAudio> audio_data;  // by clip path text
    MasterCompSettings master;
};

// What the render thread reports: written by the render thread, read by the
// export dialog or the command line. Shared as std::shared_ptr; the counters
// are for display only, so relaxed loads and stores are enough. The result
// is stored under its mutex before `finished` is raised.
struct RenderJobHandle {
    std::atomic<std::uint64_t> done_frames{0};
    std::atomic<std::uint64_t> total_frames{1};  // never 0
    std::atomic<bool> finished{false};
    std::mutex result_mutex;
    std::optional<Result<std::string>> result;  // success carries its text
};

}  // namespace velmora
