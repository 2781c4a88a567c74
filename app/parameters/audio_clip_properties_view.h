#pragma once
// The properties of a selected audio clip in the Parameters view: gain,
// pitch, stretch, formant, time factor and offset, tempo fitting, and the
// analysis rows. The block draws from the clip and returns what the user
// changed; the host applies it after drawing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/model/clip.h"
#include "app/parameters/parameters_requests.h"
#include "app/shell/daw_app.h"
#include "app/shell/track_colors.h"

namespace velmora {

struct AudioClipPropertiesInputs {
    std::size_t track = 0;
    std::size_t clip = 0;
    // The clip's audio file as resolved against the project.
    std::optional<std::filesystem::path> file;
    std::string key_display_format;
    float tempo_bpm = 120.0f;
    bool analysis_pending = false;
    std::optional<Rgba8> track_colour;
};

struct ClipAnalysisRequest {
    std::uint64_t clip_id = 0;
    std::optional<std::filesystem::path> file;
};

struct AudioClipPropertiesResult {
    // The clip with this frame's edits, when the user changed anything.
    std::optional<Clip> edited;
    std::optional<ClipAnalysisRequest> analysis;
    // What a command of the block reports ("Normalize failed: ...").
    std::optional<std::string> status;
    // A slider or drag field of the block is held: its edits in this and
    // the following frames are one gesture.
    bool gesture_held = false;
};

// Draws the block for the clip at (inputs.track, inputs.clip); nothing
// without one. The project is only read: edits go to a copy of the clip
// (the app is taken mutable for the icon textures the buttons rasterise).
AudioClipPropertiesResult draw_audio_clip_properties(DawApp& app, const AudioClipPropertiesInputs& inputs,
                                                     ParametersRequests& requests);

// The analysis rows of the block: key, tempo, fine pitch and the analyze
// button, editing `clip`.
struct AnalysisSectionResult {
    bool analyze_requested = false;
    bool changed = false;
    bool held = false;
};
AnalysisSectionResult draw_analysis_section(Clip& clip, const AudioClipPropertiesInputs& inputs);

}  // namespace velmora
