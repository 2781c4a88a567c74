/*
 * Builds the picker's groups by walking the scanned list once for each source in kSourceOrder; a
 * source missing from that array would not be listed. The groups hold indices into the caller's
 * list, so they are valid only while that list stays unchanged.
 */
#include "app/shell/plugin_picker.h"

#include <array>
#include <string>

#include "app/core/text.h"

namespace velmora {

namespace {

constexpr std::array<PluginSource, 3> kSourceOrder = {PluginSource::Native, PluginSource::Bundled, PluginSource::System};

// The query must already be lowercased, as plugin_picker_groups does once up front: typing "SYN"
// searches for "syn" and finds "PolySynth".
bool matches(const PluginEntry& entry, const std::string& query) {
    if (query.empty()) return true;
    return ascii_lower(entry.name).find(query) != std::string::npos || ascii_lower(entry.path).find(query) != std::string::npos;
}

}  // namespace

std::vector<PluginPickerGroup> plugin_picker_groups(const std::vector<PluginEntry>& list, std::string_view search,
                                                    bool instrument_mode) {
    const std::string query = ascii_lower(search);
    std::vector<PluginPickerGroup> groups;
    for (const PluginSource source : kSourceOrder) {
        PluginPickerGroup group{source, {}};
        for (std::size_t i = 0; i < list.size(); ++i) {
            const PluginEntry& entry = list[i];
            if (entry.source != source) continue;
            if (entry.instrument_only && !instrument_mode) continue;
            if (matches(entry, query)) group.entries.push_back(i);
        }
        if (!group.entries.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace velmora
