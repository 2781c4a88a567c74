/*
 * Turns the tools panel's values into captions, by a table search for grid steps and a switch for
 * tools and lane modes, with a fallback caption for values that match nothing.
 */
#include "app/piano_roll/piano_tool_choices.h"

#include <cmath>
#include <limits>

namespace velmora {

std::string_view grid_choice_label(float beats) {
    for (const GridChoice& choice : GRID_CHOICES) {
        // The steps lie at least 0.03125 apart, far more than the tolerance, so no value matches
        // two.
        if (std::fabs(choice.beats - beats) <= std::numeric_limits<float>::epsilon()) return choice.label;
    }
    return "1/4";
}

std::string_view piano_tool_label(PianoTool tool) {
    switch (tool) {
        case PianoTool::Draw: return "Draw";
        case PianoTool::Select: return "Select";
    }
    return "Draw";
}

std::string_view piano_lane_mode_label(PianoLaneMode mode) {
    switch (mode) {
        case PianoLaneMode::Velocity: return "Velocity";
        case PianoLaneMode::Pan: return "Pan";
        case PianoLaneMode::Cutoff: return "Cutoff";
        case PianoLaneMode::Resonance: return "Resonance";
        case PianoLaneMode::MidiCc: return "MIDI CC";
    }
    return "Velocity";
}

}  // namespace velmora
