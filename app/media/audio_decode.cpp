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

void reserve_for(std::vector<float>& samples, std::uint64_t count) {
    if (count <= kMaxReservedSamples) samples.reserve(static_cast<std::size_t>(count));
}

constexpr const char* kDataEndsEarly = "the audio data ends before the length its header gives";

// Every sample of the data chunk, or a failure when any one cannot be read.
// Integer samples are scaled by 2^-(bits - 1) for their container width, so
// every depth reaches full scale at 1.0 (and the most negative value at -1).
Result<DecodedAudio> decode_wav(const std::filesystem::path& path) {
    auto reader = WavReader::open(path);
    if (!reader) return fail(reader.error());
    const WavFileFormat& wav = reader->file_format();

    DecodedAudio audio;
    audio.channels = std::max<std::uint16_t>(wav.channels, 1);
    audio.sample_rate = wav.sample_rate;
    reserve_for(audio.samples, reader->sample_count());

    if (wav.format == WavSampleFormat::Float) {
        std::vector<float> chunk(kChunkSamples);
        while (true) {
            const auto got = reader->read_float_samples(chunk);
            if (!got) return fail(kDataEndsEarly);
            if (*got == 0) break;
            audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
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
Result<DecodedAudio> read_general(const SndfileHandle& file, const SF_INFO& info) {
    if (!file) return fail(sf_strerror(nullptr));
    if (!is_general_format(info.format)) return fail("an audio format we do not read");
    if (info.channels > std::numeric_limits<std::uint16_t>::max()) return fail("too many channels");

    DecodedAudio audio;
    audio.channels = static_cast<std::uint16_t>(std::max(info.channels, 1));
    audio.sample_rate = info.samplerate > 0 ? static_cast<std::uint32_t>(info.samplerate) : 0;
    if (info.frames > 0) reserve_for(audio.samples, static_cast<std::uint64_t>(info.frames) * audio.channels);

    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * audio.channels);
    while (true) {
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0) break;
        const auto count = static_cast<std::ptrdiff_t>(got) * audio.channels;
        audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + count);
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

Result<DecodedAudio> decode_general(const std::filesystem::path& path) {
    auto opened = open_regular_file(path);
    if (!opened) return fail(opened.error());
    return decode_opened(*opened);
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

Result<DecodedAudio> decode_audio_file(const std::filesystem::path& path) {
    return decode_catching([&] { return is_wav_path(path) ? decode_wav(path) : decode_general(path); });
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

SharedAudio load_audio_file(const std::filesystem::path& path) {
    auto audio = decode_audio_file(path);
    if (audio && (audio->channels == 0 || audio->sample_rate == 0)) audio = fail("it has no channels or no sample rate");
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
