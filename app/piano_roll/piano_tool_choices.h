#pragma once
// The choices of the piano roll's tools panel and their captions.

#include <array>
#include <string_view>

#include "app/piano_roll/piano_roll_state.h"

namespace velmora {

struct GridChoice {
    float beats;
    std::string_view label;
};

// Note length and snap step, shortest first.
inline constexpr std::array<GridChoice, 6> GRID_CHOICES{{
    {0.03125f, "1/32"},
    {0.0625f, "1/16"},
    {0.125f, "1/8"},
    {0.25f, "1/4"},
    {0.5f, "1/2"},
    {1.0f, "1"},
}};

// The caption of the first choice within float precision of `beats`;
// "1/4" for a value no choice has (one restored from elsewhere, say), which
// the field keeps all the same.
std::string_view grid_choice_label(float beats);

inline constexpr std::array<PianoTool, 2> kPianoTools{PianoTool::Draw, PianoTool::Select};
std::string_view piano_tool_label(PianoTool tool);

inline constexpr std::array<PianoLaneMode, 5> kPianoLaneModes{
    PianoLaneMode::Velocity, PianoLaneMode::Pan, PianoLaneMode::Cutoff, PianoLaneMode::Resonance,
    PianoLaneMode::MidiCc};
std::string_view piano_lane_mode_label(PianoLaneMode mode);

}  // namespace velmora
