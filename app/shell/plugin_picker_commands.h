#pragma once
// The plug-in picker's commands: opening it for a slot, and carrying out
// what its window reported.

#include "app/shell/daw_app.h"

namespace velmora {

// Opens the picker for the track's instrument or a new effect, scanning
// the plug-in folders when no list was scanned yet.
void open_plugin_picker(DawApp& app, PickerTarget::Kind kind, std::size_t track);

// The picker's frame result, after its window: a refresh scans again; a
// chosen entry fills the slot; a choice or a closed window (the window's
// open flag cleared) closes the picker.
void apply_plugin_picker_choice(DawApp& app, const PluginPickerChoice& choice);

// Appends the effect to the track's chain (the project changes). While
// playing, the chain is built again at once and heard from the next
// blocks; stopped, the live effects leave the handles and are retired,
// and the next start builds the chain. The number of effects that did
// not load.
std::size_t add_picked_effect(DawApp& app, std::size_t track, const PluginEntry& entry);

// The target's track as it stands now: found by its handle's key when it
// had one, else by index; none when the track is gone.
std::optional<std::size_t> picker_target_track(const DawApp& app, const PickerTarget& target);

}  // namespace velmora
