#pragma once
// The plug-in picker apart from its drawing: which slot it fills, what the
// window reports after a frame, and which scanned entries it lists under
// which heading for a search text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/plugin_entry.h"

namespace velmora {

// The slot being filled: the track's instrument, or a new effect at the end
// of its chain. The track is held by its engine handle's key as well as its
// index, so a track removed or moved while the picker is open is noticed
// rather than another track getting the plug-in.
struct PickerTarget {
    enum class Kind { Instrument, Effect };
    Kind kind = Kind::Instrument;
    std::size_t track = 0;
    std::optional<std::uint64_t> track_key;

    bool operator==(const PickerTarget&) const = default;
};

// What one frame of the picker's window gave: "Refresh" pressed, an entry
// clicked (a copy, as the list may be replaced).
struct PluginPickerChoice {
    bool refresh = false;
    std::optional<PluginEntry> chosen;
};

// One heading of the list and its entries, as indices into the scanned list.
struct PluginPickerGroup {
    PluginSource source = PluginSource::Native;
    std::vector<std::size_t> entries;
};

// Native, then Bundled, then System; a source with nothing to list has no
// group. Entries keep the list's order; an instrument-only entry is listed
// only when an instrument is chosen; a search keeps entries whose name or
// path contains it, ignoring letter case.
std::vector<PluginPickerGroup> plugin_picker_groups(const std::vector<PluginEntry>& list, std::string_view search,
                                                    bool instrument_mode);

}  // namespace velmora
