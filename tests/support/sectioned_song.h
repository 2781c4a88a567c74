#pragma once
// A small song with two sections: eight bars in which a bass loop and a
// drum part repeat every bar, then four bars of a verse whose notes change
// every beat. The drum part runs through both sections as one clip.

#include <vector>

#include "app/model/track.h"
#include "support/clip_fixtures.h"

namespace velmora::testing {

inline std::vector<Track> sectioned_song() {
    std::vector<PianoRollNote> bass;
    std::vector<PianoRollNote> drums;
    std::vector<PianoRollNote> verse;
    for (int beat = 0; beat < 48; ++beat) {
        const auto at = static_cast<float>(beat);
        if (beat < 32 && beat % 4 == 0) bass.push_back(note(at, 2, 36));
        drums.push_back(note(at, 0.25f, 42));
        if (beat >= 32) verse.push_back(note(at, 0.5f, static_cast<std::uint8_t>(60 + beat - 32)));
    }
    return {
        track_of({midi(1, 0, 32, bass, "Bass"), midi(2, 32, 16, verse, "Verse")}, 0),
        track_of({midi(3, 0, 48, drums, "Drums")}, 1),
    };
}

}  // namespace velmora::testing
