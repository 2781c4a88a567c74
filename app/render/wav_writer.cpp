/*
 * Encodes float samples to WAV bytes and writes them behind a header whose sizes are unknown until
 * the end. The writer first stores a header with zero sizes, collects encoded blocks in memory and
 * passes them to the file in larger pieces. It counts every accepted byte, and finish uses that
 * count to overwrite the two size fields before committing the file. The free functions define the
 * layout, and both the limits and the header are computed from the same helpers, so they have to
 * change together.
 */
#include "app/render/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace velmora {

namespace {

// 12 bytes of RIFF and WAVE, 8 + 16 of "fmt " and 8 of "data" heading make 44; the extensible "fmt
// " body has 40 bytes instead of 16, which makes 68.
constexpr std::size_t kPlainHeaderBytes = 44;
constexpr std::size_t kExtensibleHeaderBytes = 68;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The sub-format GUID's tail after its first (little-endian 32-bit) field,
// shared by integer PCM (1) and IEEE float (3).
constexpr std::uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                             0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t bytes_per_sample(const WavOutputFormat& wav) {
    return static_cast<std::uint16_t>((wav.bits_per_sample + 7) / 8);
}

// The bytes of one frame across all channels: stereo at 24 bits takes 3 * 2 = 6.
std::uint16_t block_align(const WavOutputFormat& wav) {
    return static_cast<std::uint16_t>(bytes_per_sample(wav) * wav.channels);
}

// The short PCM body only fits plain mono or stereo of at most 16 bits.
bool uses_extensible_format(const WavOutputFormat& wav) { return wav.channels > 2 || wav.bits_per_sample > 16; }

std::size_t header_bytes(const WavOutputFormat& wav) {
    return uses_extensible_format(wav) ? kExtensibleHeaderBytes : kPlainHeaderBytes;
}

// The data size is the last header field, at offset 40 or 64. A field added after it would break
// the patching in finish.
std::size_t data_size_offset(const WavOutputFormat& wav) { return header_bytes(wav) - 4; }

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A four-letter literal has a fifth, terminating zero byte, which is left out.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// Keeps the frame size above zero, which finish relies on when it takes a remainder by it.
Result<void> check_spec(const WavOutputFormat& wav) {
    if (wav.channels == 0) return fail("WAV needs at least one channel");
    const bool integer_ok = wav.kind == WavSampleKind::Int &&
                            (wav.bits_per_sample == 16 || wav.bits_per_sample == 24 || wav.bits_per_sample == 32);
    const bool float_ok = wav.kind == WavSampleKind::Float && wav.bits_per_sample == 32;
    if (!integer_ok && !float_ok) {
        return fail("Unsupported WAV sample format: " + std::to_string(wav.bits_per_sample) + "-bit " +
                    (wav.kind == WavSampleKind::Float ? "float" : "integer"));
    }
    return {};
}

// Players and editors choke on NaN and infinity; silence is the only sample
// value that says nothing wrong.
float finite_or_silence(float x) { return std::isfinite(x) ? x : 0.0f; }

// The samples as little-endian bytes at `out`, bytes_per_sample(wav) each.
void encode_samples(std::uint8_t* out, const WavOutputFormat& wav, std::span<const float> samples) {
    // In this case the float's bytes in memory already have the file's order.
    if (wav.kind == WavSampleKind::Float && std::endian::native == std::endian::little) {
        // The common export: a plain copy the compiler vectorises.
        for (const float x : samples) {
            const float y = finite_or_silence(x);
            std::memcpy(out, &y, sizeof y);
            out += sizeof y;
        }
        return;
    }
    // The general path puts each value in 32 bits and emits its lowest bytes first. A 24-bit -2 is
    // 0xFFFFFFFE and is stored as FE FF FF, so the sign survives the dropped top byte.
    const std::size_t width = bytes_per_sample(wav);
    for (const float x : samples) {
        const auto value = wav.kind == WavSampleKind::Float
                               ? std::bit_cast<std::uint32_t>(finite_or_silence(x))
                               : static_cast<std::uint32_t>(float_to_int_sample(x, wav.bits_per_sample));
        for (std::size_t k = 0; k < width; ++k) out[k] = static_cast<std::uint8_t>(value >> (8 * k));
        out += width;
    }
}

}  // namespace

WavOutputFormat wav_output_format(std::uint32_t sample_rate, std::uint16_t channels, WavBitDepth depth) {
    return WavOutputFormat{channels, sample_rate, wav_depth_bits(depth),
                   wav_depth_is_int(depth) ? WavSampleKind::Int : WavSampleKind::Float};
}

// At 16 bits full is 32768 and peak 32767: 0.5 gives 16383.5, rounded to 16384, and -1.0 gives
// -32767. At 0 bits peak is 0, so the result is 0.
std::int64_t float_to_int_sample(float x, std::uint32_t bits) {
    const std::uint32_t b = bits == 0 ? 0 : std::min<std::uint32_t>(bits, 32) - 1;
    const std::int64_t full = std::int64_t{1} << b;
    const std::int64_t peak = full - 1;
    // The product is a 32-bit float, so 32-bit samples carry 24 significant bits.
    const float y = std::round(std::clamp(x, -1.0f, 1.0f) * static_cast<float>(peak));
    std::int64_t value = 0;
    if (std::isnan(y)) {
        value = 0;
    } else if (y >= 0x1p63f) {
        value = std::numeric_limits<std::int64_t>::max();
    } else if (y < -0x1p63f) {
        value = std::numeric_limits<std::int64_t>::min();
    } else {
        value = static_cast<std::int64_t>(y);
    }
    // Needed at 32 bits, where peak 2147483647 becomes 2147483648 as a float: an input of 1.0
    // lands one above the range and is brought back here.
    return std::clamp(value, -full, peak);
}

std::vector<std::uint8_t> wav_header(const WavOutputFormat& wav, std::uint32_t data_bytes) {
    const bool extensible = uses_extensible_format(wav);
    const std::uint16_t align = block_align(wav);
    std::vector<std::uint8_t> out;
    out.reserve(header_bytes(wav));
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, so 1000 data bytes behind a 44-byte
    // header give 1036.
    put_u32(out, static_cast<std::uint32_t>(header_bytes(wav) - 8 + data_bytes));
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, extensible ? 40 : 16);
    put_u16(out, extensible ? kFormatExtensible : kFormatPcm);
    put_u16(out, wav.channels);
    put_u32(out, wav.sample_rate);
    // Bytes per second: 48000 Hz stereo float gives 48000 * 8 = 384000.
    put_u32(out, wav.sample_rate * align);
    put_u16(out, align);
    if (extensible) {
        // The extensible body tells the container size from the valid bits. The 22 counts the
        // bytes that follow it: 2 for valid bits, 4 for the speaker mask and 16 for the sub-format
        // GUID.
        put_u16(out, static_cast<std::uint16_t>(bytes_per_sample(wav) * 8));
        put_u16(out, 22);
        put_u16(out, wav.bits_per_sample);
        // Sets one mask bit per channel from the lowest up: 2 channels give 3, 6 give 0x3F.
        // Channels beyond 18 get no bit.
        const unsigned speakers = std::min<unsigned>(wav.channels, 18);
        put_u32(out, static_cast<std::uint32_t>((std::uint64_t{1} << speakers) - 1));
        put_u32(out, wav.kind == WavSampleKind::Float ? 3 : 1);
        out.insert(out.end(), std::begin(kSubFormatTail), std::end(kSubFormatTail));
    } else {
        put_u16(out, wav.bits_per_sample);
    }
    put_tag(out, "data");
    put_u32(out, data_bytes);
    return out;
}

void append_wav_samples(std::vector<std::uint8_t>& out, const WavOutputFormat& wav, std::span<const float> samples) {
    const std::size_t held = out.size();
    out.resize(held + samples.size() * bytes_per_sample(wav));
    encode_samples(out.data() + held, wav, samples);
}

// The header's share of the RIFF size is taken off first, then the rest is cut to whole frames.
// For 16-bit stereo, 4294967295 - 36 = 4294967259, and dropping the remainder of 3 leaves
// 4294967256. The lower bound of 1 avoids a division by zero for a format with no channels, since
// no check has run here.
std::uint64_t wav_max_data_bytes(const WavOutputFormat& wav) {
    const std::uint64_t room = std::uint64_t{0xFFFFFFFF} - (header_bytes(wav) - 8);
    const std::uint64_t align = std::max<std::uint16_t>(block_align(wav), 1);
    return room - room % align;
}

std::uint64_t wav_max_frames(const WavOutputFormat& wav) {
    return wav_max_data_bytes(wav) / std::max<std::uint16_t>(block_align(wav), 1);
}

Result<WavWriter> WavWriter::create(const std::filesystem::path& target, const WavOutputFormat& wav) {
    // Checked before the file exists, so a refused format creates nothing.
    if (auto valid = check_spec(wav); !valid) return fail(valid.error());
    auto file = OutputFile::create(target);
    if (!file) return fail(file.error());
    if (auto written = file->write(wav_header(wav, 0)); !written) return fail(written.error());
    return WavWriter(std::move(*file), wav);
}

Result<void> WavWriter::write(std::span<const float> interleaved) {
    // The count so far never passes the limit, so the subtraction below cannot wrap. A refused
    // block changes neither the count nor the buffer.
    const std::uint64_t bytes = std::uint64_t{interleaved.size()} * bytes_per_sample(format_);
    // Past this the 32-bit size fields would wrap and describe a short file.
    if (bytes > wav_max_data_bytes(format_) - data_bytes_) return fail("WAV file would exceed its 4 GiB size limit");
    append_wav_samples(encoded_, format_, interleaved);
    // Includes bytes still waiting in the buffer, so the limit holds for what the file will
    // become.
    data_bytes_ += bytes;
    // Blocks are small; the file gets them in larger pieces.
    if (encoded_.size() >= kFlushBytes) return flush();
    return {};
}

Result<void> WavWriter::flush() {
    if (encoded_.empty()) return {};
    Result<void> written = file_.write(encoded_);
    encoded_.clear();
    return written;
}

Result<void> WavWriter::finish() {
    // A single write may end inside a frame; only the total has to be whole.
    if (data_bytes_ % block_align(format_) != 0) return fail("WAV data ends with an incomplete frame");
    // The waiting samples must go out before the seeks, which move the write position back into
    // the header.
    if (auto flushed = flush(); !flushed) return flushed;
    // The whole header is rebuilt, but only its two size fields are written. The cast loses
    // nothing, because write kept the count within 32 bits.
    const std::vector<std::uint8_t> header = wav_header(format_, static_cast<std::uint32_t>(data_bytes_));
    const auto field = [&](std::size_t offset) { return std::span(header).subspan(offset, 4); };
    if (auto moved = file_.seek(4); !moved) return moved;
    if (auto written = file_.write(field(4)); !written) return written;
    if (auto moved = file_.seek(data_size_offset(format_)); !moved) return moved;
    if (auto written = file_.write(field(data_size_offset(format_))); !written) return written;
    // Comes last, so an error in any step above returns before the file is moved into place.
    return file_.commit();
}

}  // namespace velmora
