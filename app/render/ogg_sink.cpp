/*
 * Spools blocks while tracking their peak, then encodes the spool at a gain known only once the
 * last block is in. Pages pass from the encoder to the output file through `write_pages`, called
 * after the headers, after each spool piece and after the end of the stream. Blocks have to be
 * written before `finish`, or they would miss both the gain and the encoding.
 */
#include "app/render/ogg_sink.h"

#include "app/render/ogg_export.h"

namespace velmora {

// The spool's pieces are cut further into the encoder's pieces exactly as a
// mix held in memory is, so both give the same stream.
static_assert(SpoolFile::kPieceValues % kOggPieceValues == 0);

Result<OggSink> OggSink::open(const std::filesystem::path& target, std::uint32_t sample_rate, std::uint32_t kbps) {
    auto serial = random_ogg_serial();
    if (!serial) return fail(serial.error());
    return open(target, sample_rate, kbps, *serial);
}

Result<OggSink> OggSink::open(const std::filesystem::path& target, std::uint32_t sample_rate, std::uint32_t kbps,
                              int serial) {
    auto encoder = open_ogg_encoder(sample_rate, kbps, serial);
    if (!encoder) return fail(encoder.error());
    auto file = OutputFile::create(target);
    if (!file) return fail(file.error());
    auto spool = SpoolFile::create(output_folder_of(target));
    if (!spool) return fail(spool.error());
    OggSink sink(std::move(*file), std::move(*spool), std::move(*encoder));
    if (auto headers = sink.write_pages(); !headers) return fail(headers.error());
    return sink;
}

Result<void> OggSink::write(std::span<const float> block) {
    // The peak carries over from block to block: blocks peaking at 0.4, 1.2 and 0.8 leave 1.2,
    // which `finish` turns into a gain of about 0.79.
    peak_ = ogg_peak(block, peak_);
    return spool_.append(block);
}

Result<void> OggSink::finish() {
    const OggPreGain pre_gain = ogg_pre_gain_for_peak(peak_);
    log_ogg_pre_gain(pre_gain);
    auto encoded = spool_.replay([&](std::span<const float> piece) -> Result<void> {
        if (auto done = encode_ogg_samples(encoder_, piece, pre_gain.gain, pcm_); !done) return done;
        return write_pages();
    });
    if (!encoded) return encoded;
    // Ending the stream can release further pages, so they are written before the commit puts the
    // file in place.
    if (auto ended = encoder_.finish(); !ended) return ended;
    if (auto written = write_pages(); !written) return written;
    return file_.commit();
}

Result<void> OggSink::write_pages() { return file_.write(encoder_.take_bytes()); }

}  // namespace velmora
