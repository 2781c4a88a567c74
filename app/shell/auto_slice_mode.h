#pragma once
// The ways the arrangement can be sliced for the clip launcher: by the
// song's sections, or on a fixed grid of bars or phrases.

#include <cstdint>
#include <string_view>

namespace velmora {

enum class AutoSliceMode : std::uint8_t { SmartSections, ByBar, ByPhrase };

constexpr std::string_view auto_slice_mode_name(AutoSliceMode mode) {
    switch (mode) {
        case AutoSliceMode::SmartSections: return "Smart Sections";
        case AutoSliceMode::ByBar: return "By Bar";
        case AutoSliceMode::ByPhrase: return "By Phrase";
    }
    return "Smart Sections";
}

// The grid a fixed slicing cuts on: a bar of 4 beats or a phrase of 16.
constexpr float auto_slice_mode_beats(AutoSliceMode mode) {
    switch (mode) {
        case AutoSliceMode::SmartSections: return 16.0f;
        case AutoSliceMode::ByBar: return 4.0f;
        case AutoSliceMode::ByPhrase: return 16.0f;
    }
    return 16.0f;
}

constexpr bool auto_slice_mode_eq(AutoSliceMode a, AutoSliceMode b) { return a == b; }

}  // namespace velmora
