#include "app/model/project_length.h"

#include <cmath>

namespace velmora {

float project_end_beats(const ProjectState& project) {
    // fmax keeps the other value when one is not a number.
    float end = 0.0f;
    for (const Track& track : project.tracks) {
        for (const Clip& clip : track.clips) end = std::fmax(end, clip.start_beats + clip.length_beats);
        for (const PianoRollNote& note : track.midi_notes) end = std::fmax(end, note.start_beats + note.length_beats);
    }
    return end;
}

}  // namespace velmora
