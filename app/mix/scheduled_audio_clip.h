#pragma once
// An audio clip placed on the sample timeline, for the engine and render jobs.

#include <cstdint>
#include <memory>
#include <string>

#include "app/model/clip.h"

namespace velmora {

struct ScheduledAudioClip {
    std::shared_ptr<const std::string> path;  // shared, never copied on the audio side
    std::uint64_t clip_id = 0;
    std::size_t track_index = 0;
    std::uint64_t start_sample = 0;
    std::uint64_t length_samples = 1;
    std::uint64_t offset_samples = 0;  // timeline samples skipped at the clip's start
    float gain = 1.0f;
    float time_factor = 1.0f;
    float pitch_semitones = 0.0f;
    AudioStretchMode stretch_mode = AudioStretchMode::Stretch;
    float formant_scale = 1.0f;
};

inline ScheduledAudioClip clone_scheduled_audio_clip(const ScheduledAudioClip& clip) { return clip; }

}  // namespace velmora
