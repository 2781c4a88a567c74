#include "app/arranger/audio_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>

namespace velmora {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

constexpr sf_count_t kChunkFrames = 4096;
// Room reserved up front from the header's frame count, at most; a bogus
// header must not make us ask for gigabytes before reading anything.
constexpr sf_count_t kMaxReservedSamples = sf_count_t{1} << 26;

enum class SampleKind { Short, Int, Float };

// Reads every frame with `read` (one of the sf_readf_* calls) into `raw`
// chunks and appends them to `out` through `convert`. False on a read error.
template <class Raw, class Read, class Convert>
bool read_all_frames(SNDFILE* file, std::size_t channels, Read read, Convert convert, std::vector<float>& out) {
    std::vector<Raw> raw(static_cast<std::size_t>(kChunkFrames) * channels);
    while (true) {
        const sf_count_t got = read(file, raw.data(), kChunkFrames);
        if (got <= 0) break;
        const std::size_t count = static_cast<std::size_t>(got) * channels;
        for (std::size_t i = 0; i < count; ++i) out.push_back(convert(raw[i]));
    }
    return sf_error(file) == SF_ERR_NO_ERROR;
}

bool read_samples(SNDFILE* file, std::size_t channels, SampleKind kind, std::vector<float>& out) {
    switch (kind) {
        case SampleKind::Short:
            // libsndfile hands 8-bit data left-justified into 16 bits, so 8- and
            // 16-bit files both reach full scale here.
            return read_all_frames<short>(file, channels, sf_readf_short,
                                          [](short s) { return static_cast<float>(s) / 32767.0f; }, out);
        case SampleKind::Int:
            // Left-justified into 32 bits: 24- and 32-bit files reach full scale.
            return read_all_frames<int>(file, channels, sf_readf_int,
                                        [](int s) { return static_cast<float>(s) * 0x1p-31f; }, out);
        case SampleKind::Float:
            return read_all_frames<float>(file, channels, sf_readf_float, [](float s) { return s; }, out);
    }
    return false;
}

bool is_wav_container(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
}

// How a WAV file's samples are read; none for encodings the WAV reader refuses
// (compressed or companded data).
std::optional<SampleKind> wav_sample_kind(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
            return SampleKind::Short;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
            return SampleKind::Int;
        case SF_FORMAT_FLOAT:
            return SampleKind::Float;
        default:
            return std::nullopt;
    }
}

// The formats the general decoder recognises: WAV, FLAC, Ogg Vorbis and MP3.
bool is_general_format(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_OGG) return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
    return is_wav_container(format) || major == SF_FORMAT_FLAC || major == SF_FORMAT_MPEG;
}

std::optional<DecodedAudio> decode(const std::filesystem::path& path) {
    SF_INFO info{};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) return std::nullopt;

    const bool wav_path = is_wav_path(path);
    SampleKind kind = SampleKind::Float;
    if (wav_path) {
        if (!is_wav_container(info.format)) return std::nullopt;
        const auto wav_kind = wav_sample_kind(info.format);
        if (!wav_kind) return std::nullopt;
        kind = *wav_kind;
    } else if (!is_general_format(info.format)) {
        return std::nullopt;
    }
    if (info.channels > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;

    DecodedAudio audio;
    audio.channels = static_cast<std::uint16_t>(std::max(info.channels, 1));
    audio.sample_rate = info.samplerate > 0 ? static_cast<std::uint32_t>(info.samplerate) : 0;
    if (info.frames > 0 && info.frames <= kMaxReservedSamples / audio.channels) {
        audio.samples.reserve(static_cast<std::size_t>(info.frames) * audio.channels);
    }
    if (!read_samples(file.get(), audio.channels, kind, audio.samples)) return std::nullopt;
    // The WAV reader fails the whole file when its data ends early.
    if (wav_path && info.frames >= 0 &&
        audio.samples.size() != static_cast<std::size_t>(info.frames) * audio.channels) {
        return std::nullopt;
    }
    return audio;
}

}  // namespace

bool is_wav_path(const std::filesystem::path& path) {
    // extension() already gives none for a name whose only dot leads it.
    const std::string extension = path.extension().string();
    if (extension.size() != 4) return false;
    const std::string_view wav = ".wav";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != wav[i]) return false;
    }
    return true;
}

std::optional<DecodedAudio> decode_audio_file(const std::filesystem::path& path) {
    try {
        return decode(path);
    } catch (const std::exception&) {
        // Out of memory for a huge file: the file is simply not decoded.
        return std::nullopt;
    }
}

SharedAudio load_audio_file(const std::filesystem::path& path) {
    auto audio = decode_audio_file(path);
    if (!audio || audio->channels == 0 || audio->sample_rate == 0) return nullptr;
    return std::make_shared<const DecodedAudio>(std::move(*audio));
}

}  // namespace velmora
