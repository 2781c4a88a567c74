#pragma once
// Several audio clips of one track rendered into one new WAV file, as they
// sound together on the timeline, for a clip that plays that file instead.
//
// The file's name comes from a clip name, which may hold anything: it is made
// safe as one file name, and the file is always a new one, never opened
// through an existing entry (a file, or a link to somewhere else).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/result.h"
#include "app/media/audio_cache.h"
#include "app/media/clip_audio_path.h"
#include "app/mix/scheduled_audio_clip.h"
#include "app/model/clip.h"

namespace velmora {

// Each merge decodes its files through a cache of its own this size.
inline constexpr std::uint64_t kMergeCacheBytes = kAppCacheBytes;
inline constexpr std::uint64_t kMergeCacheEntries = kAppCacheEntries;

// The shortest span a merge covers, and the shortest clip it makes.
inline constexpr float kMinMergeSpanBeats = 0.001f;
inline constexpr float kMinMergedClipBeats = 0.25f;

// Frames rendered and written at a time.
inline constexpr std::uint64_t kMergeBlockFrames = 65536;

struct AudioMergeSource {
    ScheduledAudioClip clip;  // placed from the merge's start
    SharedAudio audio;
};

// What a merge renders: from the earliest clip's start (not before beat 0)
// to the latest end, at the rate, with as many channels as the widest file.
struct AudioMergePlan {
    float start_beats = 0.0f;
    float span_beats = 0.0f;
    std::uint32_t sample_rate = 1;
    std::uint64_t frames = 1;
    std::uint16_t channels = 1;
    std::vector<AudioMergeSource> sources;
};

// Decodes the clips' files (in start order) and places the clips. Errors:
// "No clips selected", "Missing audio file for <clip name>", "Unsupported
// audio file: <path>", and a span longer than one WAV file can hold, refused
// before anything of that length is allocated or written.
Result<AudioMergePlan> plan_audio_merge(std::span<const Clip> clips, const ClipAudioFolder& folder, float tempo_bpm,
                                        std::uint32_t sample_rate, std::optional<std::uint8_t> project_key);

// "<first clip's name, trimmed>_merged" ("Merged_merged" for a blank name),
// made safe as one file name.
std::string merged_file_base(std::string_view first_clip_name);

struct MergedAudioFile {
    std::filesystem::path path;
    std::string file_name;
};

// Renders the plan into a 32-bit float WAV file in the folder (made when
// missing): "<base>.wav", or "<base>_2.wav", "<base>_3.wav", ... when an
// entry of that name exists. A file that could not be written whole is
// removed. Errors: the system's text.
Result<MergedAudioFile> write_merged_audio(const AudioMergePlan& plan, const std::filesystem::path& folder,
                                           std::string_view base);

// The audio clip that plays the merged file "audio/<file name>" over the
// plan's span, named "<first clip's name> Merged" ("Merged" for a blank
// name), every other field at its default.
Clip merged_audio_clip(std::uint64_t id, std::size_t track, const AudioMergePlan& plan,
                       std::string_view first_clip_name, std::string_view file_name);

}  // namespace velmora
