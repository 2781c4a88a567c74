#pragma once
// A whole song as the live output callback plays it: many tracks, each
// playing for the song's full length, with real plug-ins. The output
// callback benchmark times its blocks and a real-time test checks them.
//
// Four kinds of track take turns: the built-in sampler playing a decoded
// tone, audio clips of a loop laid end to end, and the test synth as VST3
// and as CLAP. Every track ends in the test gain effect, VST3 and CLAP in
// turn. Each instrument plays an eighth-note line over a three-note chord
// held through each bar, so a few voices sound at every moment.

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/live/engine_tables.h"
#include "app/live/output_callback_env.h"
#include "app/live/plugin_warm_up.h"
#include "app/mix/live_track_exchange.h"
#include "app/mix/project_clip_schedule.h"
#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"

namespace velmora::testing {

struct LiveSongShape {
    std::size_t tracks = 32;
    float beats = 600.0f;  // 5 minutes at the tempo
    float tempo = 120.0f;
    std::uint32_t sample_rate = 48000;
    std::size_t frames = 128;  // per device block
    std::size_t channels = 2;
};

enum class LiveTrackKind { Sampler, AudioClips, Vst3Synth, ClapSynth };

inline LiveTrackKind live_track_kind(std::size_t index) { return static_cast<LiveTrackKind>(index % 4); }

struct LiveSong {
    LiveSongShape shape;
    std::shared_ptr<EngineHandles> engine = std::make_shared<EngineHandles>();
    std::vector<Track> tracks;
    std::vector<TrackRuntime> runtimes;
    // Why the song could not be built; empty when it was.
    std::string error;

    double samples_per_beat() const { return shape.sample_rate * 60.0 / shape.tempo; }
    std::uint64_t length_samples() const {
        return static_cast<std::uint64_t>(static_cast<double>(shape.beats) * samples_per_beat());
    }
};

namespace live_song_detail {

inline constexpr const char* kToneKey = "tone.wav";
inline constexpr const char* kLoopKey = "loop.wav";
inline constexpr float kLoopBeats = 4.0f;

// A sine of `seconds` fading by exp(-fade * t), each further channel a
// little higher, as a decoder would hand it over.
inline SharedAudio fading_tone(std::uint32_t rate, float seconds, float hz, std::uint16_t channels, float fade) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = channels;
    audio->sample_rate = rate;
    const auto frames = static_cast<std::size_t>(seconds * static_cast<float>(rate));
    audio->samples.resize(frames * channels);
    for (std::size_t n = 0; n < frames; ++n) {
        const float t = static_cast<float>(n) / static_cast<float>(rate);
        for (std::size_t c = 0; c < channels; ++c) {
            const float channel_hz = hz * (1.0f + 0.01f * static_cast<float>(c));
            audio->samples[n * channels + c] =
                0.3f * std::sin(2.0f * std::numbers::pi_v<float> * channel_hz * t) * std::exp(-t * fade);
        }
    }
    return audio;
}

// An eighth-note line, each note held most of its step, over a chord held
// through each bar; keys and velocities move with the step and the track.
inline std::vector<PianoRollNote> line_over_chords(std::size_t index, float beats) {
    std::vector<PianoRollNote> notes;
    const int shift = static_cast<int>(index % 12);
    for (int bar = 0; bar < static_cast<int>(beats / 4.0f); ++bar) {
        for (const int interval : {0, 4, 7}) {
            notes.push_back(new_piano_roll_note(static_cast<float>(bar) * 4.0f, 3.5f,
                                                static_cast<std::uint8_t>(48 + shift + interval), 80));
        }
    }
    for (int step = 0; step < static_cast<int>(beats * 2.0f); ++step) {
        const int key = 60 + (step * 5 + shift * 7) % 24;
        notes.push_back(new_piano_roll_note(static_cast<float>(step) * 0.5f, 0.45f, static_cast<std::uint8_t>(key),
                                            static_cast<std::uint8_t>(70 + (step * 13) % 57)));
    }
    return notes;
}

inline std::vector<Clip> loop_clips(std::size_t index, float beats, float tempo) {
    std::vector<Clip> clips;
    for (float start = 0.0f; start < beats; start += kLoopBeats) {
        Clip clip;
        clip.id = index * 1000 + clips.size() + 1;
        clip.track = index;
        clip.start_beats = start;
        clip.length_beats = kLoopBeats;
        clip.name = "loop";
        clip.audio_path = kLoopKey;
        clip.audio_source_beats = kLoopBeats;
        clip.audio_bpm = tempo;
        clips.push_back(clip);
    }
    return clips;
}

template <class Loaded>
std::optional<SharedPluginInstance> shared_or_error(Loaded loaded, std::string& error) {
    if (!loaded.ok()) {
        if (error.empty()) error = loaded.error();
        return std::nullopt;
    }
    return SharedPluginInstance(std::move(*loaded));
}

// A stereo test plug-in in one format: an instrument without inputs, or an
// effect with two.
struct TestPluginFiles {
    const char* vst3_path;
    const char* clap_path;
    const char* clap_id;
    std::size_t inputs;
};

inline constexpr TestPluginFiles kTestSynth{VELMORA_TEST_SYNTH_VST3, VELMORA_TEST_SYNTH_CLAP, "org.velmora.tests.synth",
                                            0};
inline constexpr TestPluginFiles kTestGain{VELMORA_TEST_GAIN_VST3, VELMORA_TEST_GAIN_CLAP, "org.velmora.tests.gain", 2};

inline std::optional<SharedPluginInstance> load_test_plugin(const TestPluginFiles& files, bool vst3,
                                                            const LiveSongShape& shape, std::string& error) {
    if (vst3) {
        return shared_or_error(Vst3Instance::load(files.vst3_path, shape.sample_rate, shape.frames, 2, files.inputs),
                               error);
    }
    return shared_or_error(
        ClapInstance::load(files.clap_path, files.clap_id, shape.sample_rate, shape.frames, files.inputs, 2), error);
}

inline Track song_track(std::size_t index, const LiveSongShape& shape) {
    Track track;
    track.name = "Track " + std::to_string(index + 1);
    track.level = 0.3f;
    const bool vst3_effect = index % 2 == 0;
    track.effects = {EffectSlot{vst3_effect ? kTestGain.vst3_path : kTestGain.clap_path,
                                vst3_effect ? std::nullopt : std::optional<std::string>(kTestGain.clap_id),
                                false,
                                {},
                                {}}};
    switch (live_track_kind(index)) {
        case LiveTrackKind::Sampler: {
            track.instrument_path = "native:quillsynth";
            QuillSynthState sampler = default_quillsynth_state();
            sampler.mode = QuillSynthMode::Layer;
            sampler.samples = {{kToneKey, "tone", 60, 1, 0, 0, 1, {0, 0, 0}}};
            track.quillsynth = sampler;
            track.midi_notes = line_over_chords(index, shape.beats);
            break;
        }
        case LiveTrackKind::AudioClips:
            track.clips = loop_clips(index, shape.beats, shape.tempo);
            break;
        case LiveTrackKind::Vst3Synth:
            track.instrument_path = kTestSynth.vst3_path;
            track.midi_notes = line_over_chords(index, shape.beats);
            break;
        case LiveTrackKind::ClapSynth:
            track.instrument_path = kTestSynth.clap_path;
            track.midi_notes = line_over_chords(index, shape.beats);
            break;
    }
    return track;
}

}  // namespace live_song_detail

// The song with its engine state and live plug-in instances, as the engine
// holds them once a project is synced and its plug-ins are loaded; its
// decoded audio is already in the engine's cache. On a plug-in that does
// not load, `error` says why.
inline LiveSong make_live_song(const LiveSongShape& shape = {}) {
    namespace detail = live_song_detail;
    LiveSong song;
    song.shape = shape;
    EngineHandles& engine = *song.engine;
    engine.tempo_bits = std::bit_cast<std::uint32_t>(shape.tempo);
    engine.audio_cache.with([&](AudioCache& cache) {
        cache.insert(detail::kToneKey, detail::fading_tone(shape.sample_rate, 1.0f, 261.63f, 1, 1.5f));
        cache.insert(detail::kLoopKey, detail::fading_tone(shape.sample_rate, 2.0f, 110.0f, 2, 1.5f));
    });

    std::vector<ScheduledAudioClip> schedule;
    for (std::size_t index = 0; index < shape.tracks; ++index) {
        song.tracks.push_back(detail::song_track(index, shape));
        const Track& track = song.tracks.back();
        TrackRuntime& runtime = song.runtimes.emplace_back(new_track_runtime(track));
        const LiveTrackKind kind = live_track_kind(index);
        apply_quillsynth_state(runtime, track, kind == LiveTrackKind::Sampler, engine.audio_cache);
        if (kind == LiveTrackKind::Vst3Synth || kind == LiveTrackKind::ClapSynth) {
            runtime.instrument =
                detail::load_test_plugin(detail::kTestSynth, kind == LiveTrackKind::Vst3Synth, shape, song.error);
        }
        runtime.effects = {
            detail::load_test_plugin(detail::kTestGain, !track.effects.front().clap_id, shape, song.error)};
        for (const Clip& clip : track.clips) {
            schedule.push_back(
                schedule_audio_clip(clip, *clip.audio_path, index, shape.tempo, shape.sample_rate, std::nullopt));
        }
    }
    engine.clip_schedule.set(std::move(schedule));
    engine.track_mix_settings.set(track_mix_settings_of(song.tracks));
    engine.meter_slots.with([&](std::vector<TrackMeterSlot>& slots) { fit_meter_slots(slots, song.tracks); });
    return song;
}

// What a playback start does from the top of the song before its stream's
// first block: the tracks' working lists sized for the stream's blocks, the
// plug-ins warmed up, the stream's env made, and the engine told to reset
// every voice and fade in.
inline OutputCallbackEnv start_live_song(LiveSong& song) {
    const LiveSongShape& shape = song.shape;
    const PlaybackBlock block{shape.frames, shape.channels, song.samples_per_beat()};
    for (TrackRuntime& runtime : song.runtimes) prepare_track_playback(runtime, block);
    warm_up_plugins(song.runtimes, shape.channels, shape.frames, 2);
    publish_live_tracks(*song.engine, song.runtimes, shape.frames);
    OutputCallbackEnv env = new_output_callback_env(song.engine, shape.channels, static_cast<float>(shape.sample_rate));
    prepare_output_env(env, shape.frames, DeviceSampleFormat::Float32);
    EngineHandles& engine = *song.engine;
    engine.playhead_samples = 0;
    engine.stop_flag = false;
    engine.song_playing = true;
    engine.restart_flag = true;
    engine.fade_in_flag = true;
    return env;
}

}  // namespace velmora::testing
