#pragma once
// The shared state an output callback hands the mix, for engine tests.

#include <bit>
#include <memory>
#include <vector>

#include "app/mix/block_mix.h"
#include "support/test_plugins.h"

namespace velmora::testing {

struct MixFixture {
    explicit MixFixture(std::size_t channels = 2, float sample_rate = 48000.0f, float tempo = 120.0f)
        : tempo_bits(std::bit_cast<std::uint32_t>(tempo)), channels(channels), sample_rate(sample_rate) {}

    // Adds a track with its engine handles and its mixer strip.
    TrackRuntime& add_track(const Track& track, TrackMixSettings mix = {1.0f, false, false}) {
        tracks.push_back(new_track_runtime(track));
        mix_settings.with([&](auto& list) { list.push_back(mix); });
        return tracks.back();
    }

    void set_mix(std::size_t track, TrackMixSettings mix) {
        mix_settings.with([&](auto& list) { list[track] = mix; });
    }

    MixInputs inputs() {
        return MixInputs{channels,       sample_rate, tempo_bits,       playhead,        loop_start,
                         loop_end,       restart,     song_playing,     tracks,          mix_settings,
                         meter_slots,    routes,      performance_slots, clip_schedule,  audio_cache,
                         false,          smart_suspend, mix_state};
    }

    // Renders one block of `frames` frames; returns whether any track made sound.
    bool run(std::size_t frames) {
        output.assign(frames * channels, 0.0f);
        MixInputs in = inputs();
        return mix_output_block(output, in);
    }

    std::vector<float> track_output(std::size_t track) { return tracks[track].state->output.get(); }

    std::atomic<std::uint32_t> tempo_bits;
    std::atomic<std::uint64_t> playhead{0};
    std::atomic<std::uint64_t> loop_start{0};
    std::atomic<std::uint64_t> loop_end{0};
    std::atomic<bool> restart{false};
    std::atomic<bool> song_playing{true};
    std::vector<TrackRuntime> tracks;
    Locked<std::vector<TrackMixSettings>> mix_settings;
    Locked<std::vector<TrackMeterSlot>> meter_slots;
    Locked<std::vector<NodeRouteLink>> routes;
    Locked<std::vector<SharedPerformanceSlot>> performance_slots;
    Locked<std::vector<ScheduledAudioClip>> clip_schedule;
    Locked<AudioCache> audio_cache{AudioCache(kAppCacheBytes, kAppCacheEntries)};
    bool smart_suspend = false;
    MixState mix_state = new_mix_state(0, 512);
    std::size_t channels;
    float sample_rate;
    std::vector<float> output;
};

// Audio whose every sample is its frame index times `scale` (mono), so a
// test can tell which source frame was read.
inline SharedAudio ramp_audio(std::size_t frames, std::uint32_t rate, float scale = 1.0f) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = 1;
    audio->sample_rate = rate;
    for (std::size_t i = 0; i < frames; ++i) audio->samples.push_back(static_cast<float>(i) * scale);
    return audio;
}

inline SharedAudio constant_audio(std::size_t frames, std::uint32_t rate, float value, std::uint16_t channels = 1) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = channels;
    audio->sample_rate = rate;
    audio->samples.assign(frames * channels, value);
    return audio;
}

}  // namespace velmora::testing
