#pragma once
// How a musical key is written: a Camelot code, a traditional note name, or
// both, as the user's key display setting chooses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/settings.h"

namespace velmora {

// "C" .. "B" with sharps only; a minor key ends in "m" ("Am", "F#m").
// Pitch classes from 12 up are read modulo 12.
std::string traditional_key_name(std::uint8_t pitch_class, bool minor);

// The key's code on the Camelot wheel ("8B" for C major, "8A" for A minor).
std::string camelot_key_code(std::uint8_t pitch_class, bool minor);

// "Unknown" without a key. Format "traditional" gives the note name, "both"
// gives "{camelot} / {traditional}"; every other text (compared exactly)
// gives the Camelot code.
std::string format_key_name(std::string_view format, std::optional<std::uint8_t> pitch_class, bool minor);

// format_key_name with the settings' key display format.
std::string format_clip_key(const SettingsState& settings, std::optional<std::uint8_t> pitch_class, bool minor);

}  // namespace velmora
