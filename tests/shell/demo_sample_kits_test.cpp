// The demo project's sample kits: the files the build writes, the demo's
// tracks playing them on the built-in sampler, and the demo rendered through
// them, in the process and by the real executable.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/logging.h"
#include "app/model/plugin_path_kinds.h"
#include "app/render/render_file_names.h"
#include "app/shell/daw_app.h"
#include "app/shell/demo_project.h"
#include "app/shell/demo_sample_kits.h"
#include "render/sound_file.h"
#include "shell/child_process.h"
#include "support/temp_folder.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/export/render_commands.h"
#include "app/project_commands/project_folder_save_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_sound_file;
using testing::SoundFile;

const fs::path kSourceRoot = fs::path(VELMORA_SOURCE_DIR);
const fs::path kKits = kSourceRoot / "assets" / "sample_kits";

bool is_drum(KitSound sound) { return sound <= KitSound::OpenHat; }

double key_hz(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

// How strongly `hz` sounds in `count` samples from `first` on (Hann window).
double strength_at(const std::vector<float>& samples, std::size_t first, std::size_t count, double hz) {
    double re = 0.0;
    double im = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / count);
        const double angle = 2.0 * M_PI * hz * n / 48000.0;
        re += window * samples[first + n] * std::cos(angle);
        im -= window * samples[first + n] * std::sin(angle);
    }
    return std::hypot(re, im);
}

// The key, within an octave either side of `near`, that sounds strongest
// over the first second after the attack. Short windows, summed: detuned
// voices beat, and any one window may fall where a partial beats away.
int strongest_key(const std::vector<float>& samples, int near) {
    constexpr std::size_t kAttack = 2400;
    constexpr std::size_t kWindow = 4800;
    int best = near;
    double best_strength = -1.0;
    for (int key = std::max(near - 12, 0); key <= std::min(near + 12, 127); ++key) {
        double strength = 0.0;
        for (std::size_t first = kAttack; first + kWindow <= std::min<std::size_t>(samples.size(), 48000);
             first += kWindow) {
            strength += strength_at(samples, first, kWindow, key_hz(key));
        }
        if (strength > best_strength) {
            best_strength = strength;
            best = key;
        }
    }
    return best;
}

float rms_of(const std::vector<float>& samples, std::size_t first, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = first; i < first + count && i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(count, 1))));
}

TEST(DemoSampleKits, EachDemoTrackHasAFolderHoldingExactlyItsKitInScanOrder) {
    std::uintmax_t total_bytes = 0;
    ASSERT_EQ(kDemoKits.size(), demo_tracks(kKits).size());
    for (const DemoKit& kit : kDemoKits) {
        SCOPED_TRACE(std::string(kit.name));
        const fs::path folder = kKits / kit.name;
        ASSERT_TRUE(fs::is_directory(folder));

        // A folder scan lists the files in byte order of their paths; the
        // sampler's sample order (which a sequence follows) is the same.
        std::vector<std::string> listed;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            EXPECT_TRUE(entry.is_regular_file()) << entry.path();
            listed.push_back(entry.path().filename().string());
            total_bytes += entry.file_size();
        }
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected;
        for (const DemoKitSample& sample : kit.samples) expected.emplace_back(sample.file_name);
        EXPECT_EQ(listed, expected);
    }
    EXPECT_LT(total_bytes, 4u << 20);
}

TEST(DemoSampleKits, SamplesAreShortMonoFilesPitchedAtTheirRootNotes) {
    for (const DemoKit& kit : kDemoKits) {
        for (const DemoKitSample& sample : kit.samples) {
            SCOPED_TRACE(std::string(kit.name) + "/" + std::string(sample.file_name));
            const auto sound = read_sound_file(kKits / kit.name / sample.file_name);
            ASSERT_TRUE(sound);
            EXPECT_EQ(sound->channels, 1);
            EXPECT_EQ(sound->sample_rate, 48000);
            EXPECT_EQ(sound->format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            EXPECT_GE(sound->frames, 4800);
            EXPECT_LE(sound->frames, 5 * 48000);
            EXPECT_GT(testing::peak_of(sound->samples), 0.5f);
            // A voice that reaches the end of its sample stops there: no click.
            EXPECT_LT(std::fabs(sound->samples.back()), 0.001f);
            if (!is_drum(sample.sound)) {
                EXPECT_EQ(strongest_key(sound->samples, sample.root_note), sample.root_note);
            }
        }
    }
}

TEST(DemoSampleKits, TheDemoTracksPlayTheirKitsOnTheSampler) {
    const std::vector<Track> tracks = demo_tracks(kKits);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& track = tracks[i];
        SCOPED_TRACE(track.name);
        const DemoKit& kit = kDemoKits[i];
        EXPECT_EQ(track.name, kit.name);
        EXPECT_EQ(track.instrument_path, std::string(kQuillSynthPath));
        ASSERT_TRUE(track.quillsynth);
        const QuillSynthState& state = *track.quillsynth;
        EXPECT_EQ(state.folder, (kKits / kit.name).string());
        ASSERT_EQ(state.samples.size(), kit.samples.size());
        for (std::size_t s = 0; s < state.samples.size(); ++s) {
            EXPECT_EQ(state.samples[s].path, (kKits / kit.name / kit.samples[s].file_name).string());
            EXPECT_EQ(state.samples[s].name, kit.samples[s].file_name);
            EXPECT_EQ(state.samples[s].root_note, kit.samples[s].root_note);
        }
    }
    // The melody's picks are never moved by more than an octave.
    for (const PianoRollNote& note : demo_melody()) {
        for (const QuillSynthSample& sample : tracks[0].quillsynth->samples) {
            EXPECT_LE(std::abs(int{note.midi_note} - int{sample.root_note}), 12) << sample.name;
        }
    }
}

// The window's application starts in its runtime root: its demo finds the
// kits there, by absolute paths that still hold after a save elsewhere.
TEST(DemoSampleKits, TheApplicationsDemoPlaysTheKitsOfItsRuntimeRoot) {
    testing::TempFolder temp;
    const testing::ScopedEnv appdata("APPDATA", (temp / "appdata").string());
    const testing::ScopedEnv home("HOME", (temp / "home").string());
    const testing::ScopedCwd cwd(kSourceRoot);
    DawApp app;
    sync_tracks_to_engine(app);

    auto cache = app.engine->audio_cache.lock();
    for (const Track& track : app.project.tracks) {
        SCOPED_TRACE(track.name);
        ASSERT_TRUE(track.quillsynth);
        for (const QuillSynthSample& sample : track.quillsynth->samples) {
            EXPECT_TRUE(fs::path(sample.path).is_absolute()) << sample.path;
            EXPECT_TRUE(fs::equivalent(fs::path(sample.path).parent_path(), kKits / track.name)) << sample.path;
            EXPECT_TRUE(cache->get(sample.path)) << sample.path;
        }
    }
}

// The demo rendered with a stem per track, through the one per-track
// pipeline that playback uses.
class DemoRender : public ::testing::Test {
protected:
    DemoRender() {
        app.project = demo_project_state(kKits);
        sync_tracks_to_engine(app);
        app.export_dialog.render_settings.split_tracks = true;
        app.export_dialog.render_settings.render_sample_rate = 48000;
    }

    struct Rendered {
        SoundFile mix;
        std::vector<SoundFile> stems;  // in track order
        std::string warnings;
    };

    Rendered render() {
        std::ostringstream log;
        auto logger = log_target(kLogDawApp);
        logger->sinks().push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
        const Result<void> started = start_render(app, out);
        const Result<void> finished = started ? wait_for_render(app) : started;
        logger->sinks().pop_back();
        EXPECT_TRUE(finished) << finished.error();

        Rendered rendered;
        rendered.warnings = log.str();
        const std::string stem = render_stem_from(app.project.name, "", "");
        if (auto mix = read_sound_file(out / mix_file_name(stem, ExportFormat::Wav))) rendered.mix = *mix;
        for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
            const auto file =
                read_sound_file(out / stem_file_name(stem, i + 1, app.project.tracks[i].name, ExportFormat::Wav));
            rendered.stems.push_back(file.value_or(SoundFile{}));
        }
        return rendered;
    }

    // Every sample of every kit decoded, none missing.
    void expect_every_sample_decoded() {
        auto cache = app.engine->audio_cache.lock();
        for (const Track& track : app.project.tracks) {
            for (const QuillSynthSample& sample : track.quillsynth->samples) {
                EXPECT_TRUE(cache->get(sample.path)) << sample.path;
            }
        }
    }

    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", (temp / "appdata").string()};
    testing::ScopedEnv home{"HOME", (temp / "home").string()};
    testing::ScopedCwd cwd{temp.path()};
    DawApp app;
    fs::path out = temp / "renders";
};

TEST_F(DemoRender, TheMelodySoundsFromItsFirstBeatToItsLast) {
    const Rendered rendered = render();
    EXPECT_EQ(rendered.warnings.find("could not be decoded"), std::string::npos) << rendered.warnings;
    expect_every_sample_decoded();

    ASSERT_EQ(rendered.mix.channels, 2);
    ASSERT_EQ(rendered.stems.size(), 6u);
    // Only the first track has notes; the others keep their empty clips.
    EXPECT_GT(testing::peak_of(rendered.stems[0].samples), 0.1f);
    for (std::size_t i = 1; i < rendered.stems.size(); ++i) {
        EXPECT_EQ(testing::peak_of(rendered.stems[i].samples), 0.0f) << app.project.tracks[i].name;
    }
    // Each second of the 64 beats (two beats at 120 bpm) is heard.
    const std::size_t one_second = 2 * 48000;  // interleaved stereo
    for (std::size_t s = 0; s < 32; ++s) {
        EXPECT_GT(rms_of(rendered.mix.samples, s * one_second, one_second), 0.01f) << "second " << s;
    }
}

// Notes on every track at its kit's root keys: each kit sounds on its stem.
TEST_F(DemoRender, EveryKitSoundsOnItsOwnTrack) {
    for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
        std::vector<PianoRollNote> notes;
        float beat = 0.0f;
        for (const DemoKitSample& sample : kDemoKits[i].samples) {
            notes.push_back(new_piano_roll_note(beat, 1.0f, sample.root_note, 100));
            beat += 1.0f;
        }
        Track& track = app.project.tracks[i];
        track.clips = {new_midi_clip(i + 1, i, 0.0f, 8.0f, track.name, notes)};
    }
    sync_tracks_to_engine(app);

    const Rendered rendered = render();
    EXPECT_EQ(rendered.warnings.find("could not be decoded"), std::string::npos) << rendered.warnings;
    expect_every_sample_decoded();
    ASSERT_EQ(rendered.stems.size(), 6u);
    for (std::size_t i = 0; i < rendered.stems.size(); ++i) {
        SCOPED_TRACE(app.project.tracks[i].name);
        EXPECT_EQ(rendered.stems[i].channels, 2);
        EXPECT_GT(testing::peak_of(rendered.stems[i].samples), 0.1f);
    }
    EXPECT_GT(testing::peak_of(rendered.mix.samples), 0.1f);
}

// The saved demo, rendered by the real executable from the command line.
TEST_F(DemoRender, TheSavedDemoRendersFromTheCommandLineWithoutMissingSamples) {
    ASSERT_TRUE(save_project_to_folder(app, (temp / "Demo").string()));
    testing::make_runtime_root(temp.path());

    const testing::ChildOutcome outcome = testing::run_in_child(
        temp.path(), testing::exec_body(VELMORA_EXECUTABLE, {"render", (temp / "Demo").string(), "cli"},
                                        {{"DISPLAY", std::nullopt}, {"SPDLOG_LEVEL", std::nullopt}}));
    ASSERT_TRUE(outcome.exited_with(0)) << outcome.wait_status << "\n" << outcome.stderr_text;
    EXPECT_EQ(outcome.stderr_text.find("could not be decoded"), std::string::npos) << outcome.stderr_text;

    const auto mix = read_sound_file(temp / "cli" / "Velmora Demo.wav");
    ASSERT_TRUE(mix);
    EXPECT_GT(testing::peak_of(mix->samples), 0.1f);
}

}  // namespace
}  // namespace velmora
