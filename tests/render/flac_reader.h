#pragma once
// Decodes a FLAC file with libFLAC's own decoder, MD5 checking on, the way
// `flac -t` tests a file: every frame, the STREAMINFO block, the samples.

#include <FLAC/stream_decoder.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

struct DecodedFlac {
    bool decoded = false;     // every frame decoded and, when a signature is present, it matched
    std::string error;        // the decoder's first complaint
    std::optional<FLAC__StreamMetadata_StreamInfo> stream_info;
    std::vector<std::uint32_t> frame_blocksizes;
    std::vector<std::int32_t> samples;  // interleaved

    bool has_md5() const {
        if (!stream_info) return false;
        for (auto byte : stream_info->md5sum) {
            if (byte != 0) return true;
        }
        return false;
    }
};

namespace flac_reader_detail {

inline FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                               const FLAC__int32* const buffer[], void* client) {
    auto& out = *static_cast<DecodedFlac*>(client);
    out.frame_blocksizes.push_back(frame->header.blocksize);
    for (std::uint32_t i = 0; i < frame->header.blocksize; ++i) {
        for (std::uint32_t c = 0; c < frame->header.channels; ++c) out.samples.push_back(buffer[c][i]);
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

inline void on_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        static_cast<DecodedFlac*>(client)->stream_info = metadata->data.stream_info;
    }
}

inline void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client) {
    auto& out = *static_cast<DecodedFlac*>(client);
    if (out.error.empty()) out.error = FLAC__StreamDecoderErrorStatusString[status];
}

}  // namespace flac_reader_detail

inline DecodedFlac decode_flac(const std::filesystem::path& path) {
    DecodedFlac out;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    const auto status = FLAC__stream_decoder_init_file(decoder, path.c_str(), flac_reader_detail::on_write,
                                                       flac_reader_detail::on_metadata,
                                                       flac_reader_detail::on_error, &out);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        out.error = FLAC__StreamDecoderInitStatusString[status];
        FLAC__stream_decoder_delete(decoder);
        return out;
    }
    const bool processed = FLAC__stream_decoder_process_until_end_of_stream(decoder);
    // finish() is where a signature that disagrees with the samples shows.
    const bool signature_ok = FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    if (!signature_ok && out.error.empty()) out.error = "MD5 signature mismatch";
    out.decoded = processed && signature_ok && out.error.empty();
    return out;
}

}  // namespace velmora::testing
