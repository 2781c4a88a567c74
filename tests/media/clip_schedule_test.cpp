// Audio clips on the sample timeline: the live schedule, render schedules
// with their decoded audio, and the clip lengths the arranger draws.

#include "app/mix/project_clip_schedule.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/daw_app.h"
#include "support/sound_writer.h"
#include "support/sandboxed_app.h"
#include "app/clip_audio/audio_clip_lengths_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Turns project clips into sample-based schedules and checks positions, pitch, decoded audio and
// drawn lengths. schedule_audio_clip is tested on its own with plain values; the rest goes through
// a sandboxed app whose project folder is a temporary "Song". There a test writes files with
// write_wav, fills the project with use_tracks(), builds a schedule and flattens it with entries()
// for comparison. Clips point to files by path, so a schedule can be built with no file present,
// and audio is decoded only for renders and preloads.
void write_wav(const fs::path& path, std::size_t frames, int rate) {
    testing::write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, std::vector<short>(2 * frames, 8192));
}

Clip audio_clip(std::uint64_t id, std::string path, float start = 0.0f, float length = 4.0f) {
    Clip clip;
    clip.id = id;
    clip.start_beats = start;
    clip.length_beats = length;
    clip.audio_path = std::move(path);
    return clip;
}

TEST(ScheduleAudioClipTest, PlacesTheClipOnTheSampleTimeline) {
    struct Case {
        const char* what;
        float start, length, offset;
        std::uint64_t start_sample, length_samples, offset_samples;
    };
    // At 120 BPM and 48000 Hz a beat is 24000 samples, so beat 4 is 96000 and half a beat is
    // 12000. Negative starts and offsets are raised to 0 and lengths to at least 1. A clip
    // starting at -2 keeps its full 4 beats, 96000 samples: the part before 0 is not cut off.
    const Case cases[] = {
        {"beat 4, 2 beats, offset half a beat", 4.0f, 2.0f, 0.5f, 96000, 48000, 12000},
        {"no length still takes one sample", 1.0f, 0.0f, 0.0f, 24000, 1, 0},
        {"negative length", 1.0f, -3.0f, 0.0f, 24000, 1, 0},
        {"before the timeline's start", -2.0f, 4.0f, 0.0f, 0, 96000, 0},
        {"negative offset", 0.0f, 1.0f, -1.0f, 0, 24000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clip clip = audio_clip(7, "x.wav", c.start, c.length);
        clip.audio_offset_beats = c.offset;
        const ScheduledAudioClip scheduled = schedule_audio_clip(clip, "/songs/x.wav", 3, 120.0f, 48000, std::nullopt);
        EXPECT_EQ(scheduled.start_sample, c.start_sample);
        EXPECT_EQ(scheduled.length_samples, c.length_samples);
        EXPECT_EQ(scheduled.offset_samples, c.offset_samples);
    }
}

TEST(ScheduleAudioClipTest, CarriesGainPitchTimeFactorAndStretchSettings) {
    Clip clip = audio_clip(42, "x.wav");
    clip.audio_gain = 3.5f;  // not clamped
    clip.audio_pitch_semitones = 12.0f;
    clip.audio_key_source = 0;  // C material in a G project: down 5
    clip.audio_stretch_mode = AudioStretchMode::Speed;
    clip.audio_formant_scale = 0.8f;

    const ScheduledAudioClip scheduled = schedule_audio_clip(clip, "/songs/x.wav", 2, 90.0f, 44100, 7);

    // The path is held by pointer, so it is checked before the next line follows it.
    ASSERT_NE(scheduled.path, nullptr);
    EXPECT_EQ(*scheduled.path, "/songs/x.wav");
    EXPECT_EQ(scheduled.clip_id, 42u);
    EXPECT_EQ(scheduled.track_index, 2u);
    EXPECT_EQ(scheduled.gain, 3.5f);
    // From key 0 to 7 the shorter way is 5 down, not 7 up. Added to the clip's own 12 semitones
    // this leaves 7.
    EXPECT_EQ(scheduled.pitch_semitones, 7.0f);
    // In Speed mode pitch and duration are tied together, so 7 semitones up shortens the clip to
    // 2^(-7/12), about 0.67 of its length.
    EXPECT_FLOAT_EQ(scheduled.time_factor, std::exp2(-7.0f / 12.0f));
    EXPECT_EQ(scheduled.stretch_mode, AudioStretchMode::Speed);
    EXPECT_EQ(scheduled.formant_scale, 0.8f);
}

class ClipSchedule : public testing::SandboxedApp {
protected:
    fs::path song = temp / "Song";

    void SetUp() override {
        fs::create_directories(song);
        // Relative clip paths resolve against this folder, so "a.wav" is expected as Song/a.wav in
        // the schedules.
        app.project_path = song.string();
        // At this tempo a beat is 24000 samples at 48000 Hz and 22050 at 44100 Hz, the figures
        // behind most start positions below.
        app.project.tempo_bpm = 120.0f;
        // With no project key clips are not transposed, unless a test sets one.
        app.project.project_key.reset();
    }

    // Replaces all tracks of the project. Each inner list becomes one track, and an empty list
    // still makes a track and takes up an index.
    void use_tracks(std::vector<std::vector<Clip>> clips_per_track) {
        app.project.tracks.clear();
        for (auto& clips : clips_per_track) {
            Track track;
            track.clips = std::move(clips);
            app.project.tracks.push_back(std::move(track));
        }
    }

    // The part of a scheduled clip that the order and placement tests compare, with the path held
    // by value so that entries compare by text and not by pointer.
    struct Entry {
        std::string path;
        std::uint64_t clip_id;
        std::size_t track;
        std::uint64_t start;

        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry> entries(const std::vector<ScheduledAudioClip>& schedule) {
        std::vector<Entry> out;
        // Follows the path pointer without a check, so each scheduled clip must have a path.
        for (const auto& s : schedule) out.push_back({*s.path, s.clip_id, s.track_index, s.start_sample});
        return out;
    }
};

TEST_F(ClipSchedule, ListsAudioClipsTrackByTrackInClipOrder) {
    Clip midi = audio_clip(9, "ignored.wav");
    // This clip has an audio path as well, so the flag alone has to keep it out of the schedule.
    midi.is_midi = true;
    Clip no_file;
    no_file.id = 8;
    use_tracks({{audio_clip(5, "b.wav", 8.0f), midi, audio_clip(2, "a.wav", 0.0f)},
                {},
                {no_file, audio_clip(1, "/elsewhere/c.wav", 1.0f)}});

    // The files need not exist: the engine finds decoded audio by path.
    const auto schedule = build_audio_clip_schedule(app, 48000);
    // Within a track the order is that of the clip list and not of time: clip 5 at beat 8 comes
    // before clip 2 at beat 0. The empty track still counts, which puts the last clip on track 2,
    // and an absolute path is kept as it is.
    EXPECT_EQ(entries(schedule), (std::vector<Entry>{{(song / "b.wav").string(), 5, 0, 192000},
                                                      {(song / "a.wav").string(), 2, 0, 0},
                                                      {"/elsewhere/c.wav", 1, 2, 24000}}));
}

TEST_F(ClipSchedule, UsesTheProjectTempoAndKey) {
    app.project.tempo_bpm = 60.0f;
    app.project.project_key = 7;
    Clip clip = audio_clip(1, "a.wav", 1.0f);
    clip.audio_key_source = 0;
    use_tracks({{clip}});
    const auto schedule = build_audio_clip_schedule(app, 44100);
    ASSERT_EQ(schedule.size(), 1u);
    // At 60 BPM a beat lasts one second, so beat 1 is sample 44100.
    EXPECT_EQ(schedule[0].start_sample, 44100u);
    EXPECT_EQ(schedule[0].pitch_semitones, -5.0f);
    // The pitch asked for directly must agree with the one the schedule carries.
    EXPECT_EQ(effective_clip_pitch(app, clip), -5.0f);
}

TEST_F(ClipSchedule, RenderSchedulesDecodeEachReadableFileOnceForTheJob) {
    write_wav(song / "loop.wav", 4800, 48000);
    // A folder with a sound file's name exists on disk but cannot be decoded, which is a different
    // failure from the missing file.
    fs::create_directories(song / "folder.wav");  // unreadable as a file
    use_tracks({{audio_clip(1, "loop.wav"), audio_clip(2, "folder.wav")},
                {audio_clip(3, "loop.wav", 4.0f), audio_clip(4, "missing.wav")}});

    const RenderAudioClips render =
        build_render_audio_clips(app.project, clip_audio_folder(app), app.engine->audio_cache, 44100, std::nullopt);

    // Clips whose file cannot be read keep their entries; they are absent only from the decoded
    // audio. Clip 3 starts at beat 4, which is 4 * 22050 = 88200 samples at the job's rate.
    EXPECT_EQ(entries(render.clips), (std::vector<Entry>{{(song / "loop.wav").string(), 1, 0, 0},
                                                          {(song / "folder.wav").string(), 2, 0, 0},
                                                          {(song / "loop.wav").string(), 3, 1, 88200},
                                                          {(song / "missing.wav").string(), 4, 1, 0}}));
    // Four clips name three paths and one is readable. Its audio is stored once although two clips
    // play it.
    ASSERT_EQ(render.audio.size(), 1u);
    const SharedAudio& loop = render.audio.at((song / "loop.wav").string());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->channels, 2);
    // The audio keeps the file's own rate although the job runs at 44100, so building the schedule
    // does not resample.
    EXPECT_EQ(loop->sample_rate, 48000u);
    // 4800 stereo frames are 9600 samples, each 8192 / 32768 = 0.25.
    EXPECT_EQ(loop->samples, std::vector<float>(2 * 4800, 0.25f));
    // A file the cache does not hold is decoded for the job alone.
    EXPECT_EQ(app.engine->audio_cache.lock()->entry_count(), 0u);
}

// Before a render the preload decodes every clip's file into the shared
// cache; the mix job and each stem then hold that same decoded audio instead
// of decoding the files again into copies of their own.
TEST_F(ClipSchedule, RenderSchedulesShareTheAudioThePreloadDecoded) {
    write_wav(song / "loop.wav", 4800, 48000);
    write_wav(song / "hit.wav", 480, 44100);
    use_tracks({{audio_clip(1, "loop.wav")}, {audio_clip(2, "hit.wav"), audio_clip(3, "loop.wav", 4.0f)}});
    // Has to run before the schedules are built, because they look in the cache and do not add to
    // it.
    preload_clip_audio(app, app.engine->audio_cache);
    const auto cached = [&](const fs::path& path) { return app.engine->audio_cache.lock()->get(path.string()); };
    ASSERT_NE(cached(song / "loop.wav"), nullptr);

    const RenderAudioClips mix =
        build_render_audio_clips(app.project, clip_audio_folder(app), app.engine->audio_cache, 44100, std::nullopt);
    // The last argument picks one track by index. Track 1 holds both files, so the stem needs the
    // loop as well.
    const RenderAudioClips stem =
        build_render_audio_clips(app.project, clip_audio_folder(app), app.engine->audio_cache, 44100, 1);

    EXPECT_EQ(mix.audio.at((song / "loop.wav").string()), cached(song / "loop.wav"));
    EXPECT_EQ(mix.audio.at((song / "hit.wav").string()), cached(song / "hit.wav"));
    EXPECT_EQ(stem.audio.at((song / "loop.wav").string()), cached(song / "loop.wav"));
    // Three clips share two files, and building two schedules added no further entries.
    EXPECT_EQ(app.engine->audio_cache.lock()->entry_count(), 2u);
}

TEST_F(ClipSchedule, AStemScheduleHoldsOneTrackAsTrackZero) {
    write_wav(song / "d.wav", 480, 48000);
    use_tracks({{audio_clip(1, "a.wav")},
                {audio_clip(2, "b.wav")},
                {audio_clip(3, "c.wav")},
                {audio_clip(4, "d.wav", 2.0f), audio_clip(5, "d.wav", 6.0f)}});

    const RenderAudioClips stem =
        build_render_audio_clips(app.project, clip_audio_folder(app), app.engine->audio_cache, 48000, 3);

    // The chosen track is renumbered to 0, but its clips keep their place in the song: beats 2 and
    // 6 are samples 48000 and 144000.
    EXPECT_EQ(entries(stem.clips), (std::vector<Entry>{{(song / "d.wav").string(), 4, 0, 48000},
                                                        {(song / "d.wav").string(), 5, 0, 144000}}));
    EXPECT_EQ(stem.audio.size(), 1u);
    // The project has four tracks, so index 9 matches none and gives an empty schedule instead of
    // an error.
    EXPECT_TRUE(
        build_render_audio_clips(app.project, clip_audio_folder(app), app.engine->audio_cache, 48000, 9).clips.empty());
}

TEST_F(ClipSchedule, RefreshReplacesTheEngineScheduleOnlyWhilePlaying) {
    use_tracks({{audio_clip(1, "a.wav", 1.0f)}});
    // The refresh is given no rate of its own, so the expected start below depends on this
    // setting.
    app.settings.sample_rate = 44100;
    ScheduledAudioClip old;
    // An id no project clip uses, to show whether the old schedule is still in place.
    old.clip_id = 99;
    app.engine->clip_schedule.set({old});

    app.live.playing = false;
    refresh_engine_audio_clips(app);
    ASSERT_EQ(app.engine->clip_schedule.get().size(), 1u);
    EXPECT_EQ(app.engine->clip_schedule.get()[0].clip_id, 99u);

    app.live.playing = true;
    refresh_engine_audio_clips(app);
    app.live.playing = false;
    // Beat 1 at 120 BPM and 44100 Hz is 22050. The marker clip is gone, so the schedule is
    // replaced and not added to.
    EXPECT_EQ(entries(app.engine->clip_schedule.get()),
              (std::vector<Entry>{{(song / "a.wav").string(), 1, 0, 22050}}));
    // Refreshing loads no audio.
    EXPECT_EQ(app.engine->audio_cache.lock()->entry_count(), 0u);
}

TEST_F(ClipSchedule, ClipLengthsComeFromTheFileElseTheStoredSourceLength) {
    write_wav(song / "two-seconds.wav", 96000, 48000);
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::optional<float> source_beats;
        float tempo;
        std::optional<float> beats;
    };
    // Two seconds at 120 BPM are 4 beats, and the stored 99 loses to the file. Tempo 0 counts as 1
    // BPM, which makes 2/60 of a beat. The stored length is used only when the file gives none,
    // and a stored 0 is lifted to 0.001.
    const Case cases[] = {
        {"file at 120 BPM", "two-seconds.wav", 99.0f, 120.0f, 4.0f},
        {"file at tempo 0, taken as 1", "two-seconds.wav", std::nullopt, 0.0f, 2.0f / 60.0f},
        {"missing file, stored length", "missing.wav", 3.0f, 120.0f, 3.0f},
        {"stored length of 0", "missing.wav", 0.0f, 120.0f, 0.001f},
        {"no file at all, stored length", std::nullopt, 5.0f, 120.0f, 5.0f},
        {"nothing known", "missing.wav", std::nullopt, 120.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.project.tempo_bpm = c.tempo;
        Clip clip;
        clip.audio_path = c.file;
        clip.audio_source_beats = c.source_beats;
        const auto beats = clip_audio_beats(app, clip);
        // Asserted before the values are compared, so the expected optional is read only when it
        // holds one.
        ASSERT_EQ(beats.has_value(), c.beats.has_value());
        if (beats) {
            EXPECT_FLOAT_EQ(*beats, *c.beats);
        }
    }
}

TEST_F(ClipSchedule, SourceSpanStretchesTheFileByTheTimeFactor) {
    write_wav(song / "two-seconds.wav", 96000, 48000);
    Clip slow = audio_clip(1, "two-seconds.wav");
    slow.audio_time_mul = 2.0f;
    // The file's 4 beats at 120 BPM, doubled by the time multiplier.
    EXPECT_EQ(clip_source_span_beats(app, slow), std::optional<float>(8.0f));

    Clip octave_up = audio_clip(2, "two-seconds.wav");
    octave_up.audio_stretch_mode = AudioStretchMode::Speed;
    octave_up.audio_pitch_semitones = 12.0f;
    // An octave up in Speed mode plays twice as fast, so 4 beats shrink to 2.
    EXPECT_EQ(clip_source_span_beats(app, octave_up), std::optional<float>(2.0f));

    // Neither a file nor a stored source length, so there is no span to report.
    EXPECT_FALSE(clip_source_span_beats(app, audio_clip(3, "missing.wav")));

    Clip midi;
    midi.is_midi = true;
    midi.length_beats = 8.0f;
    midi.midi_source_beats = 2.0f;
    // A MIDI clip answers with its own source length of 2 beats, not the 8 beats it occupies.
    EXPECT_EQ(clip_source_span_beats(app, midi), std::optional<float>(2.0f));
}

}  // namespace
}  // namespace velmora
