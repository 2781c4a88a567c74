#include "app/live/synth_soundfont.h"

#include <array>
#include <optional>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSoundFont = "Velmo.sf2";

std::array<fs::path, 4> source_candidates(const fs::path& synths) {
    const fs::path bundle = synths / "RippleSynth" / "RippleSynth.vst3";
    const fs::path binaries = bundle / "Contents" / "x86_64-linux";
    return {synths / "RippleSynth" / kSoundFont, bundle / kSoundFont, binaries / "SF" / kSoundFont,
            binaries / "Resources" / "SF" / kSoundFont};
}

std::array<fs::path, 5> targets(const fs::path& base, const fs::path& synths) {
    const fs::path binaries = synths / "PulseSynth" / "PulseSynth.vst3" / "Contents" / "x86_64-linux";
    return {base / "assets" / kSoundFont, synths / kSoundFont, synths / "PulseSynth" / kSoundFont,
            binaries / "SF" / kSoundFont, binaries / "Resources" / "SF" / kSoundFont};
}

std::optional<fs::path> first_source(const fs::path& synths) {
    for (const fs::path& candidate : source_candidates(synths)) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

// Anything already at the target stays, a link that leads nowhere included:
// writing through it would put the file wherever the link points. A target
// that cannot be looked at counts as taken.
bool occupied(const fs::path& target) {
    std::error_code ec;
    return fs::symlink_status(target, ec).type() != fs::file_type::not_found;
}

// Copied under a temporary name and renamed, so an interrupted copy never
// leaves a cut-off sound font that, being present, would never be replaced.
void copy_into_place(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return;
    fs::path partial = target;
    partial += ".tmp";
    fs::remove(partial, ec);  // a leftover of an earlier interrupted copy (a link is removed, not followed)
    if (!fs::copy_file(source, partial, fs::copy_options::none, ec) || ec) {
        fs::remove(partial, ec);
        return;
    }
    fs::rename(partial, target, ec);
    if (ec) fs::remove(partial, ec);
}

}  // namespace

void ensure_synth_soundfont() {
    std::error_code ec;
    const fs::path base = fs::current_path(ec);
    if (ec || base.empty()) return;
    ensure_synth_soundfont_in(base);
}

void ensure_synth_soundfont_in(const fs::path& base) {
    const fs::path synths = base / "synths";
    std::error_code ec;
    if (!fs::is_directory(synths, ec)) return;
    const std::optional<fs::path> source = first_source(synths);
    if (!source) return;
    for (const fs::path& target : targets(base, synths)) {
        if (!occupied(target)) copy_into_place(*source, target);
    }
}

}  // namespace velmora
