#pragma once
// Reading a preset file and putting a plug-in preset into a track's stored
// instrument data: state blobs and parameter values. The live instance is the
// caller's.

#include <filesystem>
#include <string_view>

#include "app/core/result.h"
#include "app/model/preset_file.h"
#include "app/model/track.h"
#include "app/plugins/plugin_instance.h"

namespace velmora {

// The file read and parsed; the I/O or JSON error's text otherwise.
Result<Vst3PresetFile> read_preset_file(const std::filesystem::path& path);

// The preset was made for this instrument: its plug-in name equals the
// instrument's display name, ignoring the case of ASCII letters.
bool preset_fits_instrument(const Vst3PresetFile& preset, std::string_view instrument_path);

struct PresetStates {
    StateBlob component;
    StateBlob controller;
};

// Both state blobs decoded (an empty text is an empty blob); the first
// decoder error otherwise, before anything is stored.
Result<PresetStates> decode_preset_states(const Vst3PresetFile& preset);

// Non-empty blobs replace the track's; the preset's values go onto the
// track's parameters by id when the preset lists ids and values, else by
// normalised name.
void store_preset_in_track(Track& track, const Vst3PresetFile& preset, const PresetStates& states);

}  // namespace velmora
