/*
 * Supplies the picker's fixed sampler entry and source headings, and builds and prints editor
 * targets.
 */
#include "app/model/plugin_entry.h"

#include <array>
#include <cstddef>

namespace velmora {

namespace {
// Indexed by the value of PluginSource, so the order must match the enum and a new source needs a
// name here.
constexpr std::array<std::string_view, 3> kSourceNames = {"Native", "Bundled", "System"};
}  // namespace

std::string_view plugin_source_name(PluginSource source) {
    return kSourceNames[static_cast<std::size_t>(source)];
}

PluginEntry quillsynth_plugin_entry() {
    return PluginEntry{
        .path = "native:quillsynth",
        .format = PluginFormat::Native,
        .clap_id = std::nullopt,
        .name = "QuillSynth (Sampler)",
        .source = PluginSource::Native,
        .instrument_only = true,
    };
}

std::string to_string(const PluginEditorTarget& target) {
    switch (target.kind()) {
        case PluginEditorTarget::Kind::Instrument:
            return "Instrument(" + std::to_string(target.track()) + ")";
        case PluginEditorTarget::Kind::Effect:
            return "Effect(" + std::to_string(target.track()) + ", " + std::to_string(target.slot()) + ")";
    }
    // Reached only if kind holds a value outside the enum; both real kinds return above.
    return {};
}

std::optional<PluginEditorTarget> instrument_target(std::optional<std::size_t> selected_track) {
    // Track 0 is a valid selection, so absence is carried by the optional and not by a special
    // index.
    if (!selected_track) return std::nullopt;
    return PluginEditorTarget::instrument(*selected_track);
}

}  // namespace velmora
