/*
 * Answers how long a file lasts by one of two routes chosen from its name. A WAV name is measured
 * from the header, while any other file is decoded whole, which costs far more time and memory. A
 * failure on either route comes back as an empty optional, which the beats conversion passes on.
 */
#include "app/media/audio_duration.h"

#include <algorithm>
#include <cmath>

#include "app/media/audio_decode.h"
#include "app/media/wav_reader.h"

namespace velmora {

std::optional<float> wav_duration_secs(const std::filesystem::path& path) {
    if (!is_wav_path(path)) return std::nullopt;
    const auto reader = WavReader::open(path);
    if (!reader) return std::nullopt;
    const WavFileFormat& wav = reader->file_format();
    if (wav.sample_rate == 0) return std::nullopt;
    // Integer division drops a partial last frame: 88201 samples in 2 channels count as 44100
    // frames, 1 second at 44100 Hz.
    const auto frames = static_cast<float>(reader->sample_count() / std::max<std::uint16_t>(wav.channels, 1));
    return std::fmax(frames / static_cast<float>(wav.sample_rate), 0.0f);
}

std::optional<float> audio_file_duration_secs(const std::filesystem::path& path) {
    if (is_wav_path(path)) return wav_duration_secs(path);
    const auto audio = decode_audio_file(path);
    if (!audio || audio->channels == 0 || audio->sample_rate == 0) return std::nullopt;
    const float seconds = static_cast<float>(audio->samples.size()) / static_cast<float>(audio->channels) /
                          static_cast<float>(audio->sample_rate);
    return std::fmax(seconds, 0.0f);
}

std::optional<float> audio_file_beats(const std::filesystem::path& path, float tempo_bpm) {
    const auto seconds = audio_file_duration_secs(path);
    if (!seconds) return std::nullopt;
    return seconds_to_beats(*seconds, tempo_bpm);
}

float seconds_to_beats(float seconds, float tempo_bpm) {
    // For example, 2 seconds at 120 give 2 * 120 / 60 = 4 beats. fmax prefers a number over NaN,
    // so a NaN tempo counts as 1.
    return std::fmax(seconds * std::fmax(tempo_bpm, 1.0f) / 60.0f, 0.0f);
}

}  // namespace velmora
