/*
 * Compares a render's frame count with the most its format may hold and, when it is over, builds a
 * message giving both as clock times.
 */
#include "app/render/render_length_limit.h"

#include <algorithm>
#include <string>

#include "app/render/render_range.h"
#include "app/render/sink_for_format.h"

namespace velmora {

namespace {

// Whole seconds as "H:MM:SS"; hours are not limited to a day.
std::string clock_text(std::uint64_t seconds) {
    // 3725 seconds give 1 hour, 2 minutes and 5 seconds, shown as "1:02:05".
    const std::uint64_t minutes = seconds / 60 % 60;
    const std::uint64_t secs = seconds % 60;
    return std::to_string(seconds / 3600) + (minutes < 10 ? ":0" : ":") + std::to_string(minutes) +
           (secs < 10 ? ":0" : ":") + std::to_string(secs);
}

// The render's length rounded up and the limit rounded down, so the two
// never read the same.
std::uint64_t seconds_up(std::uint64_t frames, std::uint32_t rate) { return frames / rate + (frames % rate != 0); }
// At 100 frames per second, a limit of 1050 frames reads as 10 seconds and a render of 1051 as 11.
std::uint64_t seconds_down(std::uint64_t frames, std::uint32_t rate) { return frames / rate; }

std::string format_name(ExportFormat format) {
    std::string name(export_format_extension(format));
    // Works only for lower-case ASCII letters, which is all the extensions contain.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(c - 'a' + 'A'); });
    return name;
}

}  // namespace

Result<void> check_render_length(ExportFormat format, std::uint32_t sample_rate, WavBitDepth depth,
                                 std::uint64_t frames) {
    const std::uint64_t limit = max_render_frames(format, sample_rate, depth);
    // A render of exactly the limit is accepted.
    if (frames <= limit) return {};
    // Both conversions to seconds divide by the rate, so 0 is raised to 1.
    const std::uint32_t rate = std::max<std::uint32_t>(sample_rate, 1);
    const std::string length = "Render too long: " + clock_text(seconds_up(frames, rate)) + " of audio; ";
    const std::string most = clock_text(seconds_down(limit, rate));
    if (format == ExportFormat::Wav) {
        return fail(length + "a WAV file holds at most " + most + " at this sample rate and bit depth (4 GiB)");
    }
    return fail(length + format_name(format) + " renders may last at most " + most);
}

Result<void> check_render_length(ExportFormat format, const RenderJob& job) {
    return check_render_length(format, job.sample_rate, job.wav_depth, render_range(job).total_frames);
}

}  // namespace velmora
