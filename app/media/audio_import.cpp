/*
 * Imports one audio file in a fixed order: estimate its size, decode it, check the result, then
 * copy the file. The estimate and the decoder's own sample limit back each other up, since a
 * header may give no count or too small a one. Copying comes last, so a source that is refused
 * leaves the folder untouched. The decoded samples are handed back with the copy's name, which
 * spares the caller a second decode.
 */
#include "app/media/audio_import.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "app/core/numbered_copy.h"
#include "app/media/audio_decode.h"

namespace velmora {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

std::string mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / static_cast<double>(kMiB));
    return text;
}

Failure too_large(const std::filesystem::path& source, std::optional<std::uint64_t> needed_bytes,
                  std::uint64_t limit) {
    std::string text = "Audio too large to load: " + source.string() + " (";
    // The size is left out when decoding itself ran past the limit, because the full length is
    // unknown then.
    if (needed_bytes) text += mebibytes(*needed_bytes) + " decoded, ";
    return fail(text + "limit " + mebibytes(limit) + ")");
}

Failure no_audio(const std::filesystem::path& source, const std::string& reason) {
    return fail("No playable audio in " + source.string() + ": " + reason);
}

std::uint64_t bytes_of_samples(std::uint64_t samples) {
    // Saturates instead of wrapping: a wrapped product could come out small and slip under the
    // limit.
    constexpr std::uint64_t most = UINT64_MAX / sizeof(float);
    return samples > most ? UINT64_MAX : samples * sizeof(float);
}

}  // namespace

Result<ImportedAudio> import_audio_file(const AudioImportRequest& request, const ImportProgress& progress) {
    const std::uint64_t limit = request.max_decoded_bytes;
    // Any limit at all allows some samples; 0 is no limit.
    const std::uint64_t max_samples = limit == 0 ? 0 : std::max<std::uint64_t>(limit / sizeof(float), 1);
    // The copy's name decides how the project will read it.
    const AudioReading reading = audio_reading_for(numbered_file_name(request.base, request.extension, 0));
    // A file without a usable bound goes on to decoding, where max_samples stops it instead. With
    // a limit of 400 bytes, a bound of 101 samples needs 404 and is refused here.
    if (limit != 0) {
        const std::optional<std::uint64_t> bound = audio_sample_bound(request.source, reading);
        const std::optional<std::uint64_t> needed = bound ? std::optional(bytes_of_samples(*bound)) : std::nullopt;
        if (needed && *needed > limit) return too_large(request.source, needed, limit);
    }
    // The last chance to stop before the decode, which makes no progress calls and so runs to its
    // end.
    if (progress && !progress(ImportStage::Decoding, 0.0f)) return fail(kCopyStopped);
    Result<DecodedAudio> decoded = decode_audio_within(request.source, reading, max_samples);
    if (!decoded) {
        // The over-limit failure is recognised by its text, so the decoder has to report it with
        // this same constant.
        if (limit != 0 && decoded.error() == kDecodedOverLimit) return too_large(request.source, std::nullopt, limit);
        return no_audio(request.source, decoded.error());
    }
    if (decoded->channels == 0 || decoded->sample_rate == 0) {
        return no_audio(request.source, "it has no channels or no sample rate");
    }
    // Must follow the zero-channel check above, as it divides by the channel count.
    const std::uint64_t frames = decoded->samples.size() / decoded->channels;
    if (frames == 0) return no_audio(request.source, "it holds no samples");

    const CopyProgress copy_progress = [&](std::uint64_t copied, std::uint64_t total) {
        if (!progress) return true;
        // An empty total counts as finished, which avoids dividing 0 by 0.
        const float done = total == 0 ? 1.0f : static_cast<float>(copied) / static_cast<float>(total);
        return progress(ImportStage::Copying, done);
    };
    Result<std::string> copied =
        copy_to_numbered_file(request.source, request.folder, request.base, request.extension, copy_progress);
    if (!copied) return fail(copied.error());

    ImportedAudio imported;
    imported.file_name = std::move(*copied);
    // Read from decoded before the next line moves its contents away.
    imported.seconds = static_cast<double>(frames) / static_cast<double>(decoded->sample_rate);
    imported.audio = std::make_shared<const DecodedAudio>(std::move(*decoded));
    return imported;
}

std::uint64_t default_import_memory_limit(std::uint64_t cache_budget) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    // Stays at the maximum when the system does not report its memory, so then only the cache
    // budget limits an import.
    std::uint64_t quarter = UINT64_MAX;
    if (pages > 0 && page_size > 0) {
        // Dividing first keeps the product from overflowing, at the cost of at most three pages.
        // 4194304 pages of 4096 bytes give 4 GiB.
        quarter = static_cast<std::uint64_t>(pages) / 4 * static_cast<std::uint64_t>(page_size);
    }
    return cache_budget == 0 ? quarter : std::min(quarter, cache_budget);
}

}  // namespace velmora
