#pragma once
// How long an audio file lasts, in seconds and in beats.

#include <filesystem>
#include <optional>

namespace velmora {

// From a WAV header alone: the data chunk's frames over the rate. None for
// paths that are not WAV paths, unreadable headers and a rate of 0.
std::optional<float> wav_duration_secs(const std::filesystem::path& path);

// wav_duration_secs for WAV paths; any other file is decoded whole. None when
// the file cannot be measured.
std::optional<float> audio_file_duration_secs(const std::filesystem::path& path);

// The file's length in beats at max(tempo, 1) beats per minute, at least 0.
std::optional<float> audio_file_beats(const std::filesystem::path& path, float tempo_bpm);

// Seconds as beats at max(tempo, 1) beats per minute, at least 0.
float seconds_to_beats(float seconds, float tempo_bpm);

}  // namespace velmora
