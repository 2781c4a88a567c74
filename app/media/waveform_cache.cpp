/*
 * Computes the waveform pictures a cache lacks and records each outcome with the file's stamp. The
 * lookups by key come first, so the file is neither stamped nor read when both pictures are
 * present.
 */
#include "app/media/waveform_cache.h"

#include <system_error>

#include "app/media/audio_decode.h"

namespace velmora {

FileStamp file_stamp(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A file whose status cannot be read gets the same stamp as a missing one.
    if (error || !std::filesystem::exists(status)) return {};
    FileStamp stamp{.exists = true};
    const auto size = std::filesystem::file_size(path, error);
    if (!error) stamp.size = size;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (!error) stamp.modified = modified;
    return stamp;
}

void fill_waveform_caches(WaveformPictureCache<PeakList>& peaks, WaveformPictureCache<BandList>& bands,
                          const std::filesystem::path& path, const std::string& key) {
    const bool peaks_missing = !peaks.pictures.contains(key);
    const bool bands_missing = !bands.pictures.contains(key);
    if ((!peaks_missing && !bands_missing) || !is_wav_path(path)) return;
    // Stamped before the read: a file that changes while it is read is
    // tried again on the next use.
    const FileStamp stamp = file_stamp(path);
    // Each kind is judged separately, so a failed peak picture does not hold back the bands.
    const WaveformPictureRequest request{.peaks = peaks_missing && !peaks.failed_on(key, stamp),
                                         .bands = bands_missing && !bands.failed_on(key, stamp)};
    if (!request.peaks && !request.bands) return;
    WaveformPictures pictures = compute_waveform_pictures(path, kWaveformPictureWidth, request);
    // Only requested kinds are stored, as an empty result would be recorded as a failure.
    if (request.peaks) peaks.store(key, std::move(pictures.peaks), stamp);
    if (request.bands) bands.store(key, std::move(pictures.bands), stamp);
}

}  // namespace velmora
