/*
 * Saves the two parameter values as a short text blob and restores them from one. save formats the
 * instance's values and pushes them through write_all; load collects the stream with read_all,
 * checks it with parse_blob and only then stores both values. A stream that cannot be read or
 * parsed therefore leaves the instance as it was.
 */
#include <optional>
#include <string>
#include <string_view>

#include "clap_extensions.h"
#include "clap_instance.h"
#include "clap_params.h"
#include "probe_log.h"
#include "probe_text.h"

namespace velmora::probe {
namespace {

// The blob: a first line naming the probe, then "volume:<v>" and "hidden:<v>".
constexpr std::string_view kStateHeader = "velmora-probe-clap";
// Far more than a blob of ours; a longer stream is not ours.
constexpr std::size_t kMaxStateBytes = 4096;

// Volume 1 and Hidden 0 give the lines "velmora-probe-clap", "volume:1" and "hidden:0". The last
// one needs its newline too, because parse_blob rejects an unterminated line.
std::string state_blob(const Instance& instance) {
    return std::string(kStateHeader) + "\n" + tagged_value("volume", instance.volume.load()) + "\n" +
           tagged_value("hidden", instance.hidden.load()) + "\n";
}

struct StateValues {
    double volume;
    double hidden;
};

// Uses clamping as the range test: a valid value comes back unchanged, while 3 for Volume becomes
// 2 and is rejected. NaN is rejected as well, as it never equals anything.
std::optional<double> in_range(std::optional<double> value, clap_id id) {
    if (!value || clamp_to_range(id, *value) != *value) return std::nullopt;
    return value;
}

std::optional<StateValues> parse_blob(std::string_view blob) {
    std::string_view lines[3];
    for (std::string_view& line : lines) {
        const std::size_t end = blob.find('\n');
        // A missing newline means a truncated blob.
        if (end == std::string_view::npos) return std::nullopt;
        line = blob.substr(0, end);
        blob.remove_prefix(end + 1);
    }
    // Bytes after the third newline are refused, so a blob with an added line does not load.
    if (!blob.empty() || lines[0] != kStateHeader) return std::nullopt;
    const std::optional<double> volume = in_range(parse_tagged_value(lines[1], "volume"), kVolumeParam);
    const std::optional<double> hidden = in_range(parse_tagged_value(lines[2], "hidden"), kHiddenParam);
    // One bad value rejects both; there is no partial restore.
    if (!volume || !hidden) return std::nullopt;
    return StateValues{*volume, *hidden};
}

bool write_all(const clap_ostream_t* stream, std::string_view bytes, std::size_t& written) {
    // Set before the null check, so a failed save without a stream logs zero bytes.
    written = 0;
    if (stream == nullptr || stream->write == nullptr) return false;
    while (written < bytes.size()) {
        // The host may take fewer bytes than offered, so the rest is offered again from where it
        // stopped.
        const int64_t count = stream->write(stream, bytes.data() + written, bytes.size() - written);
        // Zero counts as failure, or the loop would never end. A count above the offer would push
        // written past the end and make the subtraction wrap.
        if (count <= 0 || static_cast<uint64_t>(count) > bytes.size() - written) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Reads to the end of the stream; none on a read error or an oversized stream.
std::optional<std::string> read_all(const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr) return std::nullopt;
    std::string bytes;
    char chunk[256];
    while (true) {
        const int64_t count = stream->read(stream, chunk, sizeof chunk);
        // Zero marks the end of the stream, the only successful way out of the loop.
        if (count == 0) return bytes;
        // A count larger than the buffer would make append read beyond it.
        if (count < 0 || static_cast<uint64_t>(count) > sizeof chunk) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(count));
        // Checked per chunk, so an endless stream is dropped after at most 4096 + 256 bytes;
        // exactly 4096 still passes.
        if (bytes.size() > kMaxStateBytes) return std::nullopt;
    }
}

bool CLAP_ABI save(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("state.save");
        return false;
    }
    std::size_t written = 0;
    // On failure written holds what the host took before it stopped, and the line reports that.
    const bool ok = write_all(stream, state_blob(*instance), written);
    note(*instance, "state.save",
         format("bytes=%zu volume=%g hidden=%g result=%d", written, instance->volume.load(), instance->hidden.load(),
                ok ? 1 : 0));
    return ok;
}

bool CLAP_ABI load(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("state.load");
        return false;
    }
    const std::optional<std::string> bytes = read_all(stream);
    const std::optional<StateValues> values = bytes ? parse_blob(*bytes) : std::nullopt;
    if (values) {
        instance->volume = values->volume;
        instance->hidden = values->hidden;
    }
    // Separates a failed read, "bytes=error", from a blob that was read but did not parse, which
    // shows its size with result=0.
    std::string details = bytes ? format("bytes=%zu", bytes->size()) : std::string("bytes=error");
    if (values) details += format(" volume=%g hidden=%g", values->volume, values->hidden);
    details += values ? " result=1" : " result=0";
    note(*instance, "state.load", details);
    return values.has_value();
}

}  // namespace

const clap_plugin_state_t kStateExtension = {save, load};

}  // namespace velmora::probe
