#pragma once
// Fixed labels for tracks and their parameter lanes: General MIDI program
// and drum-kit names, and the lane names a track shows before (or without)
// its instrument's own parameter list. The texts end up in project files, so
// they must not change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The General MIDI Level 1 name of the program; numbers above 127 are
// clamped to 127 so a stray byte still gives a label.
std::string_view gm_program_name(std::uint8_t program);

// The General MIDI drum kit selected by this program on the drum channel;
// none for programs that select no named kit.
std::optional<std::string_view> drum_kit_name(std::uint8_t program);

// Lane names for a track without an instrument. Each call returns a new list
// because every track owns and edits its own copy.
std::vector<std::string> default_cc_lane_names();

// Lane names for a track whose instrument's parameter list is not (yet)
// available. A new list on each call, as above.
std::vector<std::string> default_param_lane_names();

}  // namespace velmora
