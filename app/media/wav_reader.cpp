/*
 * Parses a WAV header chunk by chunk, then serves the samples in order from the same stream. open
 * leaves the stream at the first data byte, and the read methods continue from there, sharing one
 * position and one byte buffer, so mixing them moves through the same samples. Each read caps its
 * request at what the header still promises, has read_sample_bytes fetch the raw bytes, and then
 * converts them or hands them out as they are.
 */
#include "app/media/wav_reader.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/core/regular_file.h"

namespace velmora {

namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatFloat = 0x0003;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kPlainFmtBytes = 16;
constexpr std::size_t kExtensibleFmtBytes = 40;
// Bytes 2..15 of every KSDATAFORMAT_SUBTYPE GUID; bytes 0..1 carry the format tag.
constexpr std::array<unsigned char, 14> kSubtypeGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t u16_at(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t u32_at(const unsigned char* bytes) {
    // Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

bool read_exact(std::FILE* file, void* into, std::size_t count) {
    return std::fread(into, 1, count, file) == count;
}

bool skip(std::FILE* file, std::uint64_t count) {
    // Seeking past the end of a file succeeds, so a chunk that is cut short shows up at the next
    // read, not here.
    return count == 0 || fseeko(file, static_cast<off_t>(count), SEEK_CUR) == 0;
}

// The format a "fmt " chunk describes; none for anything we do not read.
std::optional<WavFileFormat> spec_of_fmt(const std::vector<unsigned char>& fmt) {
    if (fmt.size() < kPlainFmtBytes) return std::nullopt;
    std::uint16_t tag = u16_at(&fmt[0]);
    const std::uint16_t channels = u16_at(&fmt[2]);
    const std::uint32_t rate = u32_at(&fmt[4]);
    const std::uint16_t block_align = u16_at(&fmt[12]);
    const std::uint16_t bits = u16_at(&fmt[14]);
    std::uint16_t valid_bits = bits;

    if (tag == kFormatExtensible) {
        // The extension's own length, at offset 16, must cover the 22 bytes (40 - 18) read below.
        if (fmt.size() < kExtensibleFmtBytes || u16_at(&fmt[16]) < kExtensibleFmtBytes - 18) return std::nullopt;
        valid_bits = u16_at(&fmt[18]);
        // The first two subtype bytes are a format tag only when the rest of the GUID matches, so
        // the tag is replaced after this test.
        if (!std::equal(kSubtypeGuidTail.begin(), kSubtypeGuidTail.end(), fmt.begin() + 26)) return std::nullopt;
        tag = u16_at(&fmt[24]);
        // A valid width of 0 means "all of it" in files from some writers.
        if (valid_bits == 0) valid_bits = bits;
    }
    if (channels == 0 || block_align == 0 || block_align % channels != 0) return std::nullopt;
    // A block holds one sample of each channel: 6 bytes for 2 channels means 3-byte containers.
    const std::uint32_t container_bytes = block_align / channels;
    if (container_bytes < 1 || container_bytes > 4) return std::nullopt;
    // 20 valid bits in a 24-bit container pass; 24 valid bits declared in a 16-bit sample do not.
    if (valid_bits == 0 || valid_bits > bits || bits > container_bytes * 8) return std::nullopt;

    WavFileFormat wav;
    wav.channels = channels;
    wav.sample_rate = rate;
    wav.container_bits = static_cast<std::uint16_t>(container_bytes * 8);
    if (tag == kFormatPcm) {
        wav.format = WavSampleFormat::Int;
    } else if (tag == kFormatFloat && bits == 32 && container_bytes == 4) {
        wav.format = WavSampleFormat::Float;
    } else {
        return std::nullopt;
    }
    return wav;
}

}  // namespace

Result<WavReader> WavReader::open(const std::filesystem::path& path) {
    auto opened = open_regular_file(path);
    if (!opened) return fail(opened.error());
    WavReader reader;
    // On failure fdopen leaves the descriptor open and still owned by `opened`, so ownership is
    // given up only after the null check; keeping it longer would close the descriptor twice.
    reader.file_.reset(::fdopen(opened->fd.get(), "rb"));
    std::FILE* file = reader.file_.get();
    if (file == nullptr) return fail(std::system_category().message(errno));
    opened->fd.release();  // the stream closes it now

    constexpr const char* kEndsEarly = "the WAV header ends early";
    unsigned char riff[12];
    if (!read_exact(file, riff, sizeof riff)) return fail(kEndsEarly);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return fail("not a RIFF WAVE file");
    }

    // Chunks in file order until the data chunk; the format must come first.
    std::optional<WavFileFormat> wav;
    while (true) {
        unsigned char header[8];
        if (!read_exact(file, header, sizeof header)) return fail(wav ? "the WAV file has no data chunk" : kEndsEarly);
        const std::uint32_t size = u32_at(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // Large enough for every layout we read; a longer chunk's tail is skipped.
            std::vector<unsigned char> fmt(std::min<std::uint32_t>(size, 64));
            if (!read_exact(file, fmt.data(), fmt.size())) return fail(kEndsEarly);
            wav = spec_of_fmt(fmt);
            if (!wav) return fail("a WAV sample format we do not read");
            // Chunks are padded to an even length that the size field leaves out: for a size of
            // 71, 64 bytes are read and 71 - 64 + 1 = 8 skipped.
            if (!skip(file, std::uint64_t{size} - fmt.size() + (size & 1u))) return fail(kEndsEarly);
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!wav) return fail("the WAV data comes before its format");
            // Set before the division below, because bytes_per_sample takes its width from
            // format_.
            reader.format_ = *wav;
            const std::uint64_t samples = size / reader.bytes_per_sample();
            // Drops a trailing partial frame: 10 bytes of 16-bit stereo are 5 samples, of which 4
            // are kept.
            reader.sample_count_ = samples - samples % wav->channels;
            // Widened to 64 bits so that adding the pad byte to the largest 32-bit size cannot
            // wrap to 0.
            return reader;
        } else if (!skip(file, std::uint64_t{size} + (size & 1u))) {
            return fail(kEndsEarly);
        }
    }
}

// A count of 0 reads nothing and succeeds, which is how the end of the data comes out as 0 samples
// instead of a failure. samples_read_ moves only after a complete read.
bool WavReader::read_sample_bytes(std::size_t count) {
    bytes_.resize(count * bytes_per_sample());
    if (!read_exact(file_.get(), bytes_.data(), bytes_.size())) return false;
    samples_read_ += count;
    return true;
}

std::optional<std::size_t> WavReader::read_int_samples(std::span<std::int32_t> out) {
    if (format_.format != WavSampleFormat::Int) return std::nullopt;
    // samples_read_ never passes sample_count_, because every read is capped this way, so the
    // subtraction cannot wrap.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), sample_count_ - samples_read_));
    if (!read_sample_bytes(count)) return std::nullopt;
    const unsigned char* bytes = bytes_.data();
    switch (format_.container_bits) {
        case 8:
            for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int32_t>(bytes[i]) - 128;
            break;
        case 16:
            // The cast brings back the sign: stored bytes FF FF read as 65535 and become -1.
            for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>(u16_at(bytes + 2 * i));
            break;
        case 24:
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned char* b = bytes + 3 * i;
                // Shift the top byte into place, then sign-extend from bit 23.
                const std::uint32_t raw = b[0] | (b[1] << 8) | (static_cast<std::uint32_t>(b[2]) << 16);
                // Bytes 00 00 80 give raw 0x800000; shifted up it is 0x80000000, and the signed
                // shift down copies the top bit, giving -8388608.
                out[i] = static_cast<std::int32_t>(raw << 8) >> 8;
            }
            break;
        default:
            // Only 32 bits are left here, as spec_of_fmt admits containers of 1 to 4 bytes.
            for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int32_t>(u32_at(bytes + 4 * i));
            break;
    }
    return count;
}

// Works for integer and float files alike, since the bytes are not interpreted; the span points
// into bytes_, which the next read overwrites.
std::optional<std::span<const unsigned char>> WavReader::read_stored_samples(std::size_t max_samples) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(max_samples, sample_count_ - samples_read_));
    if (!read_sample_bytes(count)) return std::nullopt;
    return std::span<const unsigned char>(bytes_);
}

std::optional<std::size_t> WavReader::read_float_samples(std::span<float> out) {
    if (format_.format != WavSampleFormat::Float) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), sample_count_ - samples_read_));
    if (!read_sample_bytes(count)) return std::nullopt;
    // Assembling the integer first makes the result independent of the host's byte order; the
    // stride of 4 holds because float is accepted only at 32 bits.
    for (std::size_t i = 0; i < count; ++i) out[i] = std::bit_cast<float>(u32_at(bytes_.data() + 4 * i));
    return count;
}

}  // namespace velmora
