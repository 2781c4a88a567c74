#pragma once
// One entry of the instrument and effect picker, and the value naming which
// plug-in editor window is meant.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class PluginFormat { Native, Vst3, Clap };

// Where an entry was found; the picker groups its list in this order.
enum class PluginSource { Native, Bundled, System };

// The group heading shown in the picker ("Native", "Bundled", "System").
std::string_view plugin_source_name(PluginSource source);

struct PluginEntry {
    std::string path;  // what a track stores when the entry is chosen
    PluginFormat format = PluginFormat::Native;
    // Picks one plug-in inside a CLAP file holding several; none for VST3,
    // the built-in sampler, and CLAP files whose plug-ins could not be listed.
    std::optional<std::string> clap_id;
    std::string name;  // shown in the picker
    PluginSource source = PluginSource::Native;
    bool instrument_only = false;  // never offered as an effect

    bool operator==(const PluginEntry&) const = default;
};

// The built-in QuillSynth sampler, which is always in the list.
PluginEntry quillsynth_plugin_entry();

// Which editor window is meant: a track's instrument, or one effect slot of a
// track. Built only through the factories, so an instrument target never
// carries a stray slot that would make two equal targets compare unequal.
class PluginEditorTarget {
public:
    enum class Kind { Instrument, Effect };

    static PluginEditorTarget instrument(std::size_t track) { return {Kind::Instrument, track, 0}; }
    static PluginEditorTarget effect(std::size_t track, std::size_t slot) { return {Kind::Effect, track, slot}; }

    Kind kind() const { return kind_; }
    std::size_t track() const { return track_; }
    std::size_t slot() const { return slot_; }  // 0 for an instrument target

    bool operator==(const PluginEditorTarget&) const = default;

private:
    PluginEditorTarget(Kind kind, std::size_t track, std::size_t slot) : kind_(kind), track_(track), slot_(slot) {}

    Kind kind_;
    std::size_t track_;
    std::size_t slot_;
};

// "Instrument(2)" or "Effect(2, 0)", as written in the editor-window log.
std::string to_string(const PluginEditorTarget& target);

// The instrument editor of the selected track; none when no track is selected.
std::optional<PluginEditorTarget> instrument_target(std::optional<std::size_t> selected_track);

}  // namespace velmora
