// Feeds arbitrary bytes, as a ".wav" file, to our WAV reader and to the
// decoder that scales its samples. Beyond crashes and memory faults it checks
// that the two agree: the decoder gives audio exactly when the reader
// delivers every sample its header counts, and then as many samples, integer
// ones within full scale.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/media/audio_decode.h"
#include "app/media/wav_reader.h"
#include "support/temp_folder.h"
#include "fuzz/fuzz_harness.h"

namespace {

using velmora::fuzzing::check;

// Smaller than the decoder's chunk, so the two read in different steps.
constexpr std::size_t kReadSamples = 1000;

// The samples the reader delivers before its end, none when a read fails.
template <class Sample, class Read>
std::optional<std::uint64_t> read_to_end(velmora::WavReader& reader, Read read) {
    std::vector<Sample> chunk(kReadSamples);
    std::uint64_t total = 0;
    while (true) {
        const std::optional<std::size_t> got = read(reader, chunk);
        if (!got) return std::nullopt;
        check(*got <= chunk.size());
        if (*got == 0) return total;
        total += *got;
        check(total <= reader.sample_count());
    }
}

std::optional<std::uint64_t> read_all(velmora::WavReader& reader) {
    const velmora::WavFileFormat& format = reader.file_format();
    check(format.channels >= 1 && reader.sample_count() % format.channels == 0);
    check(format.container_bits == 8 || format.container_bits == 16 || format.container_bits == 24 ||
          format.container_bits == 32);
    if (format.format == velmora::WavSampleFormat::Float) {
        std::vector<std::int32_t> wrong_kind(1);
        check(!reader.read_int_samples(wrong_kind));
        return read_to_end<float>(reader, [](velmora::WavReader& r, std::vector<float>& out) {
            return r.read_float_samples(out);
        });
    }
    std::vector<float> wrong_kind(1);
    check(!reader.read_float_samples(wrong_kind));
    return read_to_end<std::int32_t>(reader, [](velmora::WavReader& r, std::vector<std::int32_t>& out) {
        return r.read_int_samples(out);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velmora::testing::TempFolder scratch;
    static const std::filesystem::path path = scratch / "input.wav";
    velmora::fuzzing::write_input_file(path, data, size);

    std::optional<std::uint64_t> samples;
    bool is_float = false;
    if (auto reader = velmora::WavReader::open(path)) {
        is_float = reader->file_format().format == velmora::WavSampleFormat::Float;
        samples = read_all(*reader);
    }

    const velmora::Result<velmora::DecodedAudio> audio = velmora::decode_audio_file(path);
    check(static_cast<bool>(audio) == samples.has_value());
    if (!audio) return 0;
    check(audio->samples.size() == *samples && audio->samples.size() % audio->channels == 0);
    if (!is_float) {
        // A 32-bit sample's largest value, 1 - 2^-31, rounds to 1 as a float.
        for (const float sample : audio->samples) check(sample >= -1.0f && sample <= 1.0f);
    }
    return 0;
}
