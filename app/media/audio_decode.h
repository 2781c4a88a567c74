#pragma once
// Decoding audio files into interleaved 32-bit float samples at the file's
// own rate and channel count.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "app/core/regular_file.h"
#include "app/core/result.h"
#include "app/media/audio_cache.h"

namespace velmora {

// True when the file name's extension is "wav", ignoring ASCII case (a name
// whose only dot leads it has no extension).
bool is_wav_path(const std::filesystem::path& path);

// How a file is read: by our WAV reader (for WAV names) or by content.
enum class AudioReading { Wav, ByContent };
AudioReading audio_reading_for(const std::filesystem::path& name);

// The most samples (all channels together) decoding the file can deliver,
// from its header and, for WAV, its size (a header may claim far more data
// than the file holds); none when the header gives no count. Lets audio too
// large for memory be refused before any of it is decoded.
std::optional<std::uint64_t> audio_sample_bound(const std::filesystem::path& path, AudioReading reading);

// decode_audio_file read the given way, failing with kDecodedOverLimit as
// soon as more than `max_samples` samples arrive (0: no limit), so a header
// that understates its audio cannot take all memory either.
inline constexpr const char* kDecodedOverLimit = "it decodes to more audio than the memory limit allows";
Result<DecodedAudio> decode_audio_within(const std::filesystem::path& path, AudioReading reading,
                                         std::uint64_t max_samples);

// The whole file decoded; fails with the reason when it cannot be opened, is
// not a regular file, is not a format we read, or is damaged (a WAV whose
// data ends early included). WAV paths must hold WAV data, read by our own
// reader: integer samples at full scale 1.0 for every depth, float samples as
// stored. Other paths may hold WAV, FLAC, Ogg Vorbis or MP3, recognised by
// content.
Result<DecodedAudio> decode_audio_file(const std::filesystem::path& path);

// An opened file decoded by its content alone (WAV, FLAC, Ogg Vorbis or MP3),
// whatever its name says; reads from the descriptor's current position.
Result<DecodedAudio> decode_opened_audio(const RegularFile& file);

// Audio held in memory (a sound built into the program), recognised by
// content like decode_audio_file's non-WAV paths.
Result<DecodedAudio> decode_audio_bytes(std::span<const std::uint8_t> bytes);

// decode_audio_file, shared; null also when the file has no channels or a
// sample rate of 0. A file that fails is logged as a warning with the
// reason, once per file and reason, so never call this on the audio thread
// (nor should file reading happen there anyway). With `max_bytes` (4 per
// sample), audio larger than that is refused too, before decoding when the
// header shows it.
SharedAudio load_audio_file(const std::filesystem::path& path, std::uint64_t max_bytes = 0);

}  // namespace velmora
