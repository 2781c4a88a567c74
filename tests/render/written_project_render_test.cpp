// A project folder written by hand or by a generator, rendered from the
// command line: "project.json" alone, its notes held in the clips, no `midi`
// folder and no name. Read back with libsndfile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/model/json_codec.h"
#include "app/model/project.h"
#include "app/render/render_range.h"
#include "app/shell/cli_render.h"
#include "render/render_fixture.h"
#include "render/sound_file.h"
#include "support/folder_names.h"
#include "support/sound_writer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr float kSamplesPerBeat = 24000.0f;  // 48 kHz at 120 bpm

class WrittenProjectRender : public testing::RenderFixture {
protected:
    // A track whose clip loops a source holding a short A4 on its downbeat;
    // its own note list is left empty, as a generator may leave it.
    static Track looping_track(float clip_beats, float source_beats, float note_beats) {
        Track track;
        track.name = "Lead";
        track.level = 1.0f;
        Clip clip;
        clip.id = 1;
        clip.is_midi = true;
        clip.length_beats = clip_beats;
        clip.midi_source_beats = source_beats;
        clip.midi_notes = {new_piano_roll_note(0.0f, note_beats, 69, 127)};
        track.clips = {clip};
        return track;
    }

    // "project.json" with a blank name in folder `name`, and nothing else.
    fs::path write_project(const std::string& name, const Track& track, float tempo) {
        ProjectState project;
        project.name = "  ";
        project.tempo_bpm = tempo;
        project.tracks = {track};
        const fs::path folder = temp_ / name;
        testing::write_text(folder / "project.json", json::to_json(project));
        return folder;
    }

    // Renders the folder to WAV in a fresh output folder and reads back the
    // one file it wrote, which must be named `file_name`.
    std::optional<testing::SoundFile> render(const fs::path& project, const std::string& file_name) {
        const fs::path output = temp_ / "out" / project.filename();
        const Result<void> result = run_cli_render({project.string(), output.string()});
        EXPECT_TRUE(result) << result.error();
        if (!result) return std::nullopt;
        EXPECT_EQ(testing::names_in(output), std::set<std::string>{file_name});
        return testing::read_sound_file(output / file_name);
    }

    // The loudest left sample over frames [first, last).
    static float peak_between(const testing::SoundFile& sound, std::int64_t first, std::int64_t last) {
        float peak = 0.0f;
        for (std::int64_t f = first; f < std::min(last, sound.frames); ++f) {
            peak = std::max(peak, std::fabs(sound.samples[static_cast<std::size_t>(f) * 2]));
        }
        return peak;
    }

    testing::ScopedEnv appdata_{"APPDATA", (temp_ / "appdata").string()};
};

// Every MIDI clip of such a project rendered silent, with the sampler and
// with plug-in instruments alike, and a looping clip fell silent from its
// first repeat. The mix was named "render.wav" instead of after the folder.
TEST_F(WrittenProjectRender, LoopingClipSoundsOnEveryRepeatAndTheMixIsNamedAfterTheFolder) {
    // 20 ms of a full-scale 440 Hz sine: each note ends long before the next.
    std::vector<float> blip(960);
    for (std::size_t i = 0; i < blip.size(); ++i) blip[i] = static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / 48000.0));

    struct Case {
        const char* folder;
        std::string file;
        Track track;
    };
    Track sampler = looping_track(1.0f, 0.25f, 0.1f);
    sampler.quillsynth = default_quillsynth_state();
    QuillSynthSample sample;
    sample.path = "blip.wav";  // beside "project.json"
    sample.root_note = 69;
    sampler.quillsynth->samples = {sample};
    Track vst3 = looping_track(1.0f, 0.25f, 0.1f);
    vst3.instrument_path = install(testing::synth_vst3());
    Track clap = looping_track(1.0f, 0.25f, 0.1f);
    clap.instrument_path = install(testing::synth_clap());
    clap.instrument_clap_id = "org.velmora.tests.synth";

    const Case cases[] = {{"sampler_song", "sampler song.wav", sampler},
                          {"vst3_song", "vst3 song.wav", vst3},
                          {"clap_song", "clap song.wav", clap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path project = write_project(c.folder, c.track, 120.0f);
        testing::write_floats(project / "blip.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, blip);
        const auto sound = render(project, c.file);
        ASSERT_TRUE(sound);
        // One beat of clip and a two-second (four-beat) tail.
        ASSERT_EQ(sound->frames, 5 * 24000);
        const auto quarter = static_cast<std::int64_t>(kSamplesPerBeat / 4.0f);
        for (std::int64_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_GT(peak_between(*sound, k * quarter, k * quarter + 2000), 0.1f);
            EXPECT_LT(peak_between(*sound, k * quarter + 3000, (k + 1) * quarter - 100), 1e-4f);
        }
        // The clip ends after one beat: no repeat past it.
        EXPECT_LT(peak_between(*sound, 4 * quarter + 3000, sound->frames), 1e-4f);
    }
}

// Stored files with a tempo of 0 or below loaded and rendered before; they
// still do, at a tempo of 1 (a beat lasts a minute), and the render ends.
TEST_F(WrittenProjectRender, ATempoOfZeroOrBelowRendersAtOne) {
    // At 1 bpm a beat is 2880000 frames: the clip of 0.015 beats repeats its
    // 0.01-beat source once, at frame 28800; each note lasts 14400 frames.
    const Track track = [&] {
        Track t = looping_track(0.015f, 0.01f, 0.005f);
        t.instrument_path = install(testing::synth_vst3());
        return t;
    }();
    RenderJob at_one;
    at_one.sample_rate = 48000;
    at_one.tempo_bpm = 1.0f;
    at_one.end_beat = 0.25f + 2.0f / 60.0f;  // a quarter beat at least, and the two-second tail
    const std::uint64_t expected_frames = render_range(at_one).total_frames;

    struct Case {
        const char* folder;
        float tempo;
    };
    for (const Case& c : {Case{"still", 0.0f}, Case{"backwards", -120.0f}}) {
        SCOPED_TRACE(c.folder);
        const auto sound = render(write_project(c.folder, track, c.tempo), std::string(c.folder) + ".wav");
        ASSERT_TRUE(sound);
        EXPECT_EQ(static_cast<std::uint64_t>(sound->frames), expected_frames);
        for (const std::int64_t start : {0, 28800}) {
            SCOPED_TRACE(start);
            EXPECT_GT(peak_between(*sound, start, start + 14000), 0.1f);
            EXPECT_LT(peak_between(*sound, start + 14500, start + 28700), 1e-4f);
        }
        EXPECT_LT(peak_between(*sound, 43300, sound->frames), 1e-4f);
    }
}

}  // namespace
}  // namespace velmora
