/*
 * Turns 16-bit samples into Ogg pages held in memory. Opening sets up the library states and
 * queues the header pages; each encode call feeds samples to the analysis and drains whatever
 * blocks are complete; finish signals the end and drains the rest. The caller collects pages with
 * take_bytes, and needs one more call after finish to get the last ones.
 */
#include "app/render/vorbis_encoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <string>

namespace velmora {

namespace {

// The encoder hands 16-bit samples to libvorbis in pieces of this many values.
constexpr std::size_t kChunkValues = 4096;

}  // namespace

// Each library state is cleared only when it was initialised, in the reverse
// order of its initialisation.
struct VorbisEncoder::State {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool info_ready = false;
    bool comment_ready = false;
    bool dsp_ready = false;
    bool block_ready = false;
    bool stream_ready = false;
    bool end_of_stream = false;
    int channels = 2;
    std::vector<std::uint8_t> bytes;

    // Also runs when open returns early, where the flags tell how far the setup came.
    ~State() {
        if (stream_ready) ogg_stream_clear(&stream);
        if (block_ready) vorbis_block_clear(&block);
        if (dsp_ready) vorbis_dsp_clear(&dsp);
        if (comment_ready) vorbis_comment_clear(&comment);
        if (info_ready) vorbis_info_clear(&info);
    }

    // The page only points into the stream's own memory, which later libogg calls reuse, so header
    // and body are copied out at once.
    void append(const ogg_page& page) {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    }
};

VorbisEncoder::VorbisEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VorbisEncoder::VorbisEncoder(VorbisEncoder&&) noexcept = default;
VorbisEncoder& VorbisEncoder::operator=(VorbisEncoder&&) noexcept = default;
VorbisEncoder::~VorbisEncoder() = default;

Result<VorbisEncoder> VorbisEncoder::open(int channels, std::uint32_t sample_rate, float quality,
                                          int serial_number) {
    // Checked here because encode divides by the channel count.
    if (channels < 1) return fail("Vorbis encoder init failed: " + std::to_string(OV_EINVAL));
    auto state = std::make_unique<State>();
    state->channels = channels;
    vorbis_info_init(&state->info);
    // Raised before the mode setup, so info is cleared even when the rate or quality is refused.
    state->info_ready = true;
    const int code = vorbis_encode_init_vbr(&state->info, channels, static_cast<long>(sample_rate), quality);
    if (code != 0) return fail("Vorbis encoder init failed: " + std::to_string(code));
    vorbis_comment_init(&state->comment);
    state->comment_ready = true;
    if (int setup = vorbis_analysis_init(&state->dsp, &state->info); setup != 0) {
        return fail("Vorbis encoder init failed: " + std::to_string(setup));
    }
    state->dsp_ready = true;
    vorbis_block_init(&state->dsp, &state->block);
    state->block_ready = true;
    ogg_stream_init(&state->stream, serial_number);
    state->stream_ready = true;

    // The packets identify the stream, carry the comments and hold the codebooks; a decoder needs
    // them in this order before any audio.
    ogg_packet identification{}, comment{}, setup{};
    if (int headers = vorbis_analysis_headerout(&state->dsp, &state->comment, &identification, &comment, &setup);
        headers != 0) {
        return fail("Vorbis encoder init failed: " + std::to_string(headers));
    }
    ogg_stream_packetin(&state->stream, &identification);
    ogg_stream_packetin(&state->stream, &comment);
    ogg_stream_packetin(&state->stream, &setup);
    // Audio starts on a fresh page, as decoders expect.
    ogg_page page{};
    while (ogg_stream_flush(&state->stream, &page) != 0) state->append(page);
    return VorbisEncoder(std::move(state));
}

Result<void> VorbisEncoder::encode(std::span<const std::int16_t> interleaved) {
    const auto channels = static_cast<std::size_t>(state_->channels);
    // Whole frames per chunk, so no frame is split between two chunks.
    const std::size_t chunk_values = std::max(kChunkValues - kChunkValues % channels, channels);
    while (!interleaved.empty()) {
        // For stereo a full chunk is 4096 values, or 2048 frames; for 6 channels it is 4096 - 4 =
        // 4092 values, or 682 frames. Above 4096 channels a chunk is one frame.
        const std::span<const std::int16_t> chunk = interleaved.first(std::min(chunk_values, interleaved.size()));
        interleaved = interleaved.subspan(chunk.size());
        // Rounds down, so callers pass whole frames: 5 stereo values encode as 2 frames and the
        // fifth is not used.
        const std::size_t frames = chunk.size() / channels;
        // Writing 0 frames would end the stream.
        if (frames == 0) continue;
        // libvorbis wants one float array per channel, so the loop below separates the interleaved
        // values and scales them: -32768 becomes -1.0 and 16384 becomes 0.5.
        float** buffer = vorbis_analysis_buffer(&state_->dsp, static_cast<int>(frames));
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t c = 0; c < channels; ++c) buffer[c][f] = chunk[f * channels + c] / 32768.0f;
        }
        // Draining after every chunk keeps the analysis from piling up samples for the whole
        // input.
        int code = vorbis_analysis_wrote(&state_->dsp, static_cast<int>(frames));
        if (code == 0) code = drain();
        if (code != 0) return fail("Vorbis encode failed: " + std::to_string(code));
    }
    return {};
}

Result<void> VorbisEncoder::finish() {
    // A count of 0 tells libvorbis that no more samples follow. The last packet then carries the
    // end-of-stream mark, which makes libogg release a final page that is not full. No encode may
    // come after this.
    int code = vorbis_analysis_wrote(&state_->dsp, 0);
    if (code == 0) code = drain();
    if (code != 0) return fail("Vorbis flush failed: " + std::to_string(code));
    return {};
}

std::vector<std::uint8_t> VorbisEncoder::take_bytes() {
    std::vector<std::uint8_t> bytes;
    bytes.swap(state_->bytes);
    return bytes;
}

// Moves everything that is ready through three stages: analysis blocks become packets, packets
// enter the Ogg stream, and full pages are copied to the byte buffer. Samples short of a block and
// packets short of a page stay in the library states for the next call.
int VorbisEncoder::drain() {
    State& s = *state_;
    int ready = 0;
    while ((ready = vorbis_analysis_blockout(&s.dsp, &s.block)) == 1) {
        // No packet is asked for here, because the bitrate manager takes the block and hands out
        // the packets below.
        if (int code = vorbis_analysis(&s.block, nullptr); code != 0) return code;
        if (int code = vorbis_bitrate_addblock(&s.block); code != 0) return code;
        ogg_packet packet{};
        int flushed = 0;
        while ((flushed = vorbis_bitrate_flushpacket(&s.dsp, &packet)) == 1) {
            if (int code = ogg_stream_packetin(&s.stream, &packet); code != 0) return code;
            ogg_page page{};
            // Once the page with the end mark is out, no further page may follow it.
            while (!s.end_of_stream && ogg_stream_pageout(&s.stream, &page) != 0) {
                s.append(page);
                if (ogg_page_eos(&page) != 0) s.end_of_stream = true;
            }
        }
        if (flushed < 0) return flushed;
    }
    // Here ready is 0 when more samples are needed, or a negative error code.
    return ready < 0 ? ready : 0;
}

}  // namespace velmora
