/*
 * Feeds float blocks to a libFLAC stream encoder whose output comes back through callbacks into a
 * temporary file. Opening configures the encoder, creates the file and starts the stream; writing
 * converts and encodes; finishing flushes the encoder and then commits the file. The encoder, the
 * file and the last file error live together in one heap object, whose address libFLAC holds for
 * as long as the encoder runs. A callback can only return a status code, so the error text is kept
 * there for the method that called into libFLAC.
 */
#include "app/render/flac_sink.h"

#include <FLAC/format.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/render/output_file.h"

namespace velmora {

namespace {

constexpr unsigned kChannels = 2;
constexpr unsigned kBitsPerSample = 16;
constexpr std::size_t kMinBlockFrames = 32;
constexpr std::size_t kMaxBlockFrames = 32767;

// Lets the handle free the encoder on every early return, including those before the stream is
// initialized.
struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
using EncoderHandle = std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter>;

}  // namespace

// Must not be copied or relocated once the stream is initialized, because the callbacks receive
// its raw address as their client pointer.
struct FlacSink::State {
    // Declared before the encoder, so the encoder (which writes into the
    // file from its callbacks) goes first.
    OutputFile file;
    EncoderHandle encoder;
    std::size_t block_frames = kMinBlockFrames;
    std::optional<std::string> io_error;  // the system's text of a failed write, seek or tell
    std::vector<FLAC__int32> samples;     // reused for every block

    explicit State(OutputFile output) : file(std::move(output)) {}

    // Why the encoder stopped: the file's own error when there was one.
    std::string failure(const char* prefix) const {
        if (io_error) return *io_error;
        return std::string(prefix) + FLAC__stream_encoder_get_resolved_state_string(encoder.get());
    }

    // Runs inside libFLAC calls, during initialization, encoding and finishing. The file's error
    // is stored before the fatal status is returned, so that failure() can prefer it over the
    // encoder's generic state text.
    static FLAC__StreamEncoderWriteStatus on_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                   size_t bytes, uint32_t, uint32_t, void* client) {
        auto& self = *static_cast<State*>(client);
        if (auto written = self.file.write(std::span(buffer, bytes)); !written) {
            self.io_error = written.error();
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    // Needed for finishing: the encoder jumps back to the metadata at the start of the file to
    // fill in totals that were unknown when it was first written.
    static FLAC__StreamEncoderSeekStatus on_seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
        auto& self = *static_cast<State*>(client);
        if (auto moved = self.file.seek(offset); !moved) {
            self.io_error = moved.error();
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        }
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus on_tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
        auto& self = *static_cast<State*>(client);
        auto position = self.file.tell();
        if (!position) {
            self.io_error = position.error();
            return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        }
        *offset = *position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }
};

std::size_t flac_block_frames(std::size_t block_frames) {
    return std::clamp(block_frames, kMinBlockFrames, kMaxBlockFrames);
}

std::int32_t flac_sample(float x) {
    // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
    // caught first. For ordinary values the fraction is dropped: 0.5 gives 16383.5 and becomes
    // 16383, and -0.5 becomes -16383.
    if (std::isnan(x)) return 0;
    return static_cast<std::int32_t>(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
}

// The constructors, the move assignment and the destructor are defined here because State is
// incomplete in the header, and unique_ptr needs the full type to delete it. A moved-from sink has
// no state, so its other methods must not be called.
FlacSink::FlacSink(std::unique_ptr<State> state) : state_(std::move(state)) {}
FlacSink::FlacSink(FlacSink&&) noexcept = default;
FlacSink& FlacSink::operator=(FlacSink&&) noexcept = default;
FlacSink::~FlacSink() = default;

std::size_t FlacSink::block_frames() const { return state_->block_frames; }

Result<FlacSink> FlacSink::open(const std::filesystem::path& target, std::uint32_t sample_rate,
                                std::size_t block_frames) {
    // Checked before anything is created, so a refused rate leaves no file behind.
    if (sample_rate == 0 || sample_rate > kFlacMaxSampleRate) {
        return fail("FLAC stream info error: sample rate " + std::to_string(sample_rate) + " Hz is outside 1.." +
                    std::to_string(kFlacMaxSampleRate) + " Hz");
    }
    EncoderHandle encoder(FLAC__stream_encoder_new());
    if (!encoder) return fail("FLAC config error: out of memory");
    // The limited size fits 32 bits, and the same value is stored in the state, so block_frames()
    // reports what the encoder uses rather than what was asked for. A request for 65536 frames
    // gives 32767.
    const auto frames = static_cast<std::uint32_t>(flac_block_frames(block_frames));
    FLAC__stream_encoder_set_channels(encoder.get(), kChannels);
    FLAC__stream_encoder_set_bits_per_sample(encoder.get(), kBitsPerSample);
    FLAC__stream_encoder_set_sample_rate(encoder.get(), sample_rate);
    FLAC__stream_encoder_set_blocksize(encoder.get(), frames);
    // libFLAC refuses block sizes and rates outside the streamable subset
    // unless told the stream need not be one; the format itself allows them.
    const bool subset = FLAC__format_blocksize_is_subset(frames, sample_rate) &&
                        FLAC__format_sample_rate_is_subset(sample_rate);
    FLAC__stream_encoder_set_streamable_subset(encoder.get(), subset);

    // The encoder's settings are made before this point because libFLAC accepts them only until
    // the stream is initialized.
    auto file = OutputFile::create(target);
    if (!file) return fail(file.error());
    auto state = std::make_unique<State>(std::move(*file));
    state->block_frames = frames;
    // The encoder has to be in the state before initialization, which already calls the write
    // callback with the state's address.
    state->encoder = std::move(encoder);
    // Writes the stream marker and the metadata at once.
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        state->encoder.get(), &State::on_write, &State::on_seek, &State::on_tell, nullptr, state.get());
    // A failed header write also ends up here, and then the file's own error says more than the
    // encoder's status.
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        if (state->io_error) return fail(*state->io_error);
        return fail(std::string("FLAC config error: ") + FLAC__StreamEncoderInitStatusString[status]);
    }
    return FlacSink(std::move(state));
}

Result<void> FlacSink::write(std::span<const float> interleaved) {
    State& s = *state_;
    // An odd count would leave a left sample without its right one and swap the channels of all
    // that follows.
    if (interleaved.size() % kChannels != 0) return fail("FLAC block ends with an incomplete frame");
    s.samples.resize(interleaved.size());
    std::transform(interleaved.begin(), interleaved.end(), s.samples.begin(), flac_sample);
    // libFLAC counts samples per channel here: 1024 interleaved values are 512 frames. The count
    // need not match the FLAC block size, as the encoder collects samples until a block is full.
    const auto frames = static_cast<uint32_t>(interleaved.size() / kChannels);
    if (!FLAC__stream_encoder_process_interleaved(s.encoder.get(), s.samples.data(), frames)) {
        return fail(s.failure("FLAC frame encode failed: "));
    }
    return {};
}

// Call it once, after the last write. The commit comes after the encoder has finished, since
// finishing still writes to the file; a failure on the way leaves the target as it was.
Result<void> FlacSink::finish() {
    State& s = *state_;
    // Encodes the short last block and rewrites STREAMINFO in place.
    if (!FLAC__stream_encoder_finish(s.encoder.get())) return fail(s.failure("FLAC frame encode failed: "));
    return s.file.commit();
}

}  // namespace velmora
