#include "app/media/audio_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "app/core/logging.h"
#include "app/core/regular_file.h"
#include "app/media/wav_reader.h"

namespace velmora {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

constexpr std::size_t kChunkSamples = 16384;
constexpr sf_count_t kChunkFrames = 4096;
// Room reserved up front from the header's count, at most; a bogus header
// must not make us ask for gigabytes before reading anything.
constexpr std::uint64_t kMaxReservedSamples = std::uint64_t{1} << 26;

void reserve_for(std::vector<float>& samples, std::uint64_t count, std::uint64_t max_samples) {
    if (max_samples != 0) count = std::min(count, max_samples);
    if (count <= kMaxReservedSamples) samples.reserve(static_cast<std::size_t>(count));
}


bool over_limit(const std::vector<float>& samples, std::uint64_t max_samples) {
    return max_samples != 0 && samples.size() > max_samples;
}

constexpr const char* kDataEndsEarly = "the audio data ends before the length its header gives";

// Every sample of the data chunk, or a failure when any one cannot be read.
// Integer samples are scaled by 2^-(bits - 1) for their container width, so
// every depth reaches full scale at 1.0 (and the most negative value at -1).
Result<DecodedAudio> decode_wav(const std::filesystem::path& path, std::uint64_t max_samples) {
    auto reader = WavReader::open(path);
    if (!reader) return fail(reader.error());
    const WavFileFormat& wav = reader->file_format();

    DecodedAudio audio;
    audio.channels = std::max<std::uint16_t>(wav.channels, 1);
    audio.sample_rate = wav.sample_rate;
    reserve_for(audio.samples, reader->sample_count(), max_samples);

    if (wav.format == WavSampleFormat::Float) {
        std::vector<float> chunk(kChunkSamples);
        while (true) {
            const auto got = reader->read_float_samples(chunk);
            if (!got) return fail(kDataEndsEarly);
            if (*got == 0) break;
            audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
            if (over_limit(audio.samples, max_samples)) return fail(kDecodedOverLimit);
        }
        return audio;
    }

    const float scale = wav_int_sample_scale(wav);
    std::vector<std::int32_t> chunk(kChunkSamples);
    while (true) {
        const auto got = reader->read_int_samples(chunk);
        if (!got) return fail(kDataEndsEarly);
        if (*got == 0) break;
        // One resize per chunk, then a loop the compiler vectorises.
        const std::size_t at = audio.samples.size();
        audio.samples.resize(at + *got);
        float* out = audio.samples.data() + at;
        for (std::size_t i = 0; i < *got; ++i) out[i] = static_cast<float>(chunk[i]) * scale;
        if (over_limit(audio.samples, max_samples)) return fail(kDecodedOverLimit);
    }
    return audio;
}

// The formats the general decoder recognises: WAV, FLAC, Ogg Vorbis and MP3.
bool is_general_format(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_OGG) return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_FLAC || major == SF_FORMAT_MPEG;
}

// Any supported format recognised by content, from a file libsndfile has
// opened; samples as floats with full scale at 1.0 (libsndfile's normalised
// float reading).
Result<DecodedAudio> read_general(const SndfileHandle& file, const SF_INFO& info, std::uint64_t max_samples = 0) {
    if (!file) return fail(sf_strerror(nullptr));
    if (!is_general_format(info.format)) return fail("an audio format we do not read");
    if (info.channels > std::numeric_limits<std::uint16_t>::max()) return fail("too many channels");

    DecodedAudio audio;
    audio.channels = static_cast<std::uint16_t>(std::max(info.channels, 1));
    audio.sample_rate = info.samplerate > 0 ? static_cast<std::uint32_t>(info.samplerate) : 0;
    if (info.frames > 0) {
        reserve_for(audio.samples, static_cast<std::uint64_t>(info.frames) * audio.channels, max_samples);
    }

    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * audio.channels);
    while (true) {
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0) break;
        const auto count = static_cast<std::ptrdiff_t>(got) * audio.channels;
        audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + count);
        if (over_limit(audio.samples, max_samples)) return fail(kDecodedOverLimit);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) return fail(sf_strerror(file.get()));
    return audio;
}

// The decoder reads from a descriptor already known to be a regular file.
Result<DecodedAudio> decode_opened(const RegularFile& opened) {
    SF_INFO info{};
    // Closed before the caller closes the descriptor.
    SndfileHandle file(sf_open_fd(opened.fd.get(), SFM_READ, &info, SF_FALSE));
    return read_general(file, info);
}

Result<DecodedAudio> decode_general(const std::filesystem::path& path, std::uint64_t max_samples) {
    auto opened = open_regular_file(path);
    if (!opened) return fail(opened.error());
    SF_INFO info{};
    SndfileHandle file(sf_open_fd(opened->fd.get(), SFM_READ, &info, SF_FALSE));
    return read_general(file, info, max_samples);
}

// The samples the general decoder may deliver by the header's count; none
// when the header gives no usable count.
std::optional<std::uint64_t> general_sample_bound(const std::filesystem::path& path) {
    auto opened = open_regular_file(path);
    if (!opened) return std::nullopt;
    SF_INFO info{};
    SndfileHandle file(sf_open_fd(opened->fd.get(), SFM_READ, &info, SF_FALSE));
    if (!file || info.frames <= 0 || info.frames == SF_COUNT_MAX || info.channels <= 0) return std::nullopt;
    const auto frames = static_cast<std::uint64_t>(info.frames);
    const auto channels = static_cast<std::uint64_t>(info.channels);
    return frames > std::numeric_limits<std::uint64_t>::max() / channels ? std::numeric_limits<std::uint64_t>::max()
                                                                          : frames * channels;
}

// A WAV holds no more samples than its header counts nor than its bytes
// can carry, whatever the header claims.
std::optional<std::uint64_t> wav_sample_bound(const std::filesystem::path& path) {
    auto reader = WavReader::open(path);
    if (!reader) return std::nullopt;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) return reader->sample_count();
    const std::uint64_t sample_bytes = std::max<std::uint16_t>(reader->file_format().container_bits / 8u, 1);
    return std::min<std::uint64_t>(reader->sample_count(), bytes / sample_bytes);
}

// Decoding failures that throw become failures with their text.
template <class Decode>
Result<DecodedAudio> decode_catching(Decode decode) {
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        // A huge file: it is simply not decoded.
        return fail("not enough memory to decode it");
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

// Bytes in memory as libsndfile's virtual file.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

SF_VIRTUAL_IO memory_file_io() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        auto* file = static_cast<MemoryFile*>(user);
        const auto size = static_cast<sf_count_t>(file->bytes.size());
        const sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? size : 0;
        file->position = std::clamp<sf_count_t>(base + offset, 0, size);
        return file->position;
    };
    io.read = [](void* out, sf_count_t count, void* user) {
        auto* file = static_cast<MemoryFile*>(user);
        const auto size = static_cast<sf_count_t>(file->bytes.size());
        const sf_count_t taken = std::clamp<sf_count_t>(count, 0, size - file->position);
        std::copy_n(file->bytes.data() + file->position, taken, static_cast<std::uint8_t*>(out));
        file->position += taken;
        return taken;
    };
    io.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
    io.tell = [](void* user) { return static_cast<MemoryFile*>(user)->position; };
    return io;
}

}  // namespace

Result<DecodedAudio> decode_audio_bytes(std::span<const std::uint8_t> bytes) {
    MemoryFile memory{bytes};
    SF_VIRTUAL_IO io = memory_file_io();
    SF_INFO info{};
    SndfileHandle file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    return read_general(file, info);
}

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

AudioReading audio_reading_for(const std::filesystem::path& name) {
    return is_wav_path(name) ? AudioReading::Wav : AudioReading::ByContent;
}

std::optional<std::uint64_t> audio_sample_bound(const std::filesystem::path& path, AudioReading reading) {
    return reading == AudioReading::Wav ? wav_sample_bound(path) : general_sample_bound(path);
}

Result<DecodedAudio> decode_audio_within(const std::filesystem::path& path, AudioReading reading,
                                         std::uint64_t max_samples) {
    return decode_catching([&] {
        return reading == AudioReading::Wav ? decode_wav(path, max_samples) : decode_general(path, max_samples);
    });
}

Result<DecodedAudio> decode_audio_file(const std::filesystem::path& path) {
    return decode_audio_within(path, audio_reading_for(path), 0);
}

Result<DecodedAudio> decode_opened_audio(const RegularFile& file) {
    return decode_catching([&] { return decode_opened(file); });
}

namespace {

// Each file's failure is told once: the window tries a failing file again
// at every sync of its track, a render at each step that needs it.
bool first_report_of(const std::filesystem::path& path, const std::string& reason) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> reported;
    std::lock_guard lock(mutex);
    return reported.emplace(path.string(), reason).second;
}

}  // namespace

SharedAudio load_audio_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    const std::uint64_t max_samples = max_bytes / sizeof(float);
    const AudioReading reading = audio_reading_for(path);
    Result<DecodedAudio> audio = fail(kDecodedOverLimit);
    const std::optional<std::uint64_t> bound = max_samples != 0 ? audio_sample_bound(path, reading) : std::nullopt;
    if (!bound || *bound <= max_samples) audio = decode_audio_within(path, reading, max_samples);
    if (audio && (audio->channels == 0 || audio->sample_rate == 0)) {
        audio = fail("it has no channels or no sample rate");
    }
    if (!audio) {
        // Whatever plays the file plays silence in its place; the log says why.
        if (first_report_of(path, audio.error())) {
            log_target(kLogDawApp)->warn("Audio file {} could not be decoded and stays silent: {}", path.string(),
                                         audio.error());
        }
        return nullptr;
    }
    return std::make_shared<const DecodedAudio>(std::move(*audio));
}

}  // namespace velmora
