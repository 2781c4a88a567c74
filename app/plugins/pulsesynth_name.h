#pragma once
// Recognises PulseSynth, the one synth whose program parameter follows the
// track's MIDI program.

#include <string_view>

namespace velmora {

// The text, lower-cased, contains "pulsesynth" anywhere (a name or a path).
bool is_pulsesynth_name(std::string_view text);

}  // namespace velmora
