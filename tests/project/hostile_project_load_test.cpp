// Project folders that a careless or hostile user hands us: files that are
// no files, files too large to read, MIDI files nobody needs, loops that
// would repeat into billions of notes, and memory that runs out. Each load
// ends promptly, and one that fails leaves the open project as it was.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "app/core/file_limits.h"
#include "app/model/midi_file.h"
#include "app/model/note_flattening.h"
#include "app/model/smf.h"
#include "app/model/track_labels.h"
#include "support/hostile_files.h"
#include "support/sanitizer.h"
#include "support/project_fixture.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_folder_load_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

Track track_named(const std::string& name) {
    Track track;
    track.name = name;
    track.instrument_params = params_named(default_param_lane_names());
    return track;
}

ProjectState project_with(std::vector<Track> tracks) {
    ProjectState project;
    project.name = "Song";
    project.tracks = std::move(tracks);
    return project;
}

// A MIDI file with one note at each of the given beats; no beats gives a
// valid file without notes.
void write_notes_file(const fs::path& path, const std::vector<float>& beats) {
    SmfTrack track;
    std::uint32_t previous = 0;
    for (const float beat : beats) {
        const auto tick = static_cast<std::uint32_t>(beat * 480);
        track.events.push_back({tick - previous, SmfChannelMessage{SmfMessageKind::NoteOn, 0, 60, 100}});
        track.events.push_back({240, SmfChannelMessage{SmfMessageKind::NoteOff, 0, 60, 0}});
        previous = tick + 240;
    }
    track.events.push_back({0, SmfMetaEvent{smf_meta_end_of_track, {}}});
    const auto bytes = encode_smf(SmfFile{0, SmfMetricalDivision{480}, {track}});
    ASSERT_TRUE(bytes.ok());
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), static_cast<long>(bytes->size()));
}

std::vector<float> starts(const std::vector<PianoRollNote>& notes) {
    std::vector<float> result;
    for (const auto& note : notes) result.push_back(note.start_beats);
    return result;
}

// Bytes of private writable memory the process already has, which a memory
// limit of RLIMIT_DATA counts.
rlim_t data_in_use() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

class HostileProjectLoad : public testing::ProjectFixture {
protected:
    // The load runs in a child process, so a load that blocks fails the test
    // instead of hanging it; `check` judges the outcome there.
    void expect_load_ends(const fs::path& project, const std::function<bool(const Result<void>&)>& check) {
        const auto outcome = testing::run_in_child_within(temp_.path(), [&] {
            const Result<void> loaded = load_project_folder(*app, project.string());
            if (check(loaded)) return true;
            std::fprintf(stderr, "%s\n", loaded.ok() ? "loaded" : loaded.error().c_str());
            return false;
        });
        ASSERT_TRUE(outcome.has_value()) << "the load of " << project << " blocked";
        EXPECT_TRUE(outcome->exited_with(0)) << outcome->stderr_text;
    }

    void expect_open_project_untouched() {
        EXPECT_EQ(app->project.name, "Open Song");
        EXPECT_EQ(app->project.tracks, open_tracks);
        EXPECT_EQ(app->project_path, "/open");
    }

    void open_a_project() {
        app->project.name = "Open Song";
        app->project.tracks = {track_named("Open")};
        app->project_path = "/open";
        open_tracks = app->project.tracks;
    }

    std::vector<Track> open_tracks;
};

// A FIFO blocked the open forever; /dev/zero and a huge file read until
// memory ran out. Each now fails at once with a text naming the file.
TEST_F(HostileProjectLoad, FilesThatAreNoFilesOrTooLargeFailTheLoadAtOnce) {
    Track bass = track_named("Bass");
    bass.clips = {midi_clip(4, 0, 4)};  // no notes: its MIDI file is needed
    const auto fifo = [](const fs::path& file) { testing::make_fifo(file); };
    const auto dev_zero = [](const fs::path& file) { testing::link_to_dev_zero(file); };
    const auto sparse = [](std::uint64_t bytes) {
        return [bytes](const fs::path& file) { testing::make_sparse_file(file, bytes); };
    };
    struct Case {
        std::string name;
        std::string file;  // in the project folder
        std::function<void(const fs::path&)> make;
        std::string error_after_path;
    };
    const Case cases[] = {
        {"project FIFO", "project.json", fifo, " is not a regular file"},
        {"project on /dev/zero", "project.json", dev_zero, " is not a regular file"},
        {"project too large", "project.json", sparse(kMaxJsonFileBytes + 1), " is larger than the limit of 256 MiB"},
        {"clip MIDI FIFO", "midi/01_Bass_clip4.mid", fifo, " is not a regular file"},
        {"clip MIDI on /dev/zero", "midi/01_Bass_clip4.mid", dev_zero, " is not a regular file"},
        {"clip MIDI too large", "midi/01_Bass_clip4.mid", sparse(kMaxMidiFileBytes + 1),
         " is larger than the limit of 64 MiB"},
    };
    open_a_project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path project = folder(c.name);
        write_project(project, project_with({bass}));
        const fs::path spoilt = project / c.file;
        fs::create_directories(spoilt.parent_path());
        fs::remove(spoilt);
        c.make(spoilt);
        expect_load_ends(project, [&](const Result<void>& loaded) {
            return !loaded.ok() && loaded.error() == spoilt.string() + c.error_after_path;
        });
    }
    expect_open_project_untouched();
}

// A clip whose notes are in the project file needs no MIDI file; damaged
// files that no clip needs (or a FIFO among them) no longer refuse the
// project.
TEST_F(HostileProjectLoad, MidiFilesAreReadOnlyForClipsThatNeedThem) {
    Track bass = track_named("Bass");
    bass.clips = {midi_clip(3, 0, 4, {new_piano_roll_note(1.0f, 0.5f, 64, 90)}), midi_clip(4, 4, 4)};
    write_project(folder("song"), project_with({bass}));
    write_notes_file(folder("song/midi/01_Bass_clip4.mid"), {0.0f, 2.0f});  // the one file needed
    write_text(folder("song/midi/01_Bass_clip3.mid"), "MThd garbage");       // its clip holds notes
    write_text(folder("song/midi/01_Bass_clip99.mid"), "MThd garbage");      // no such clip
    write_text(folder("song/midi/01_Bass.mid"), "MThd garbage");             // the track is served
    testing::make_fifo(folder("song/midi/01_Bass_clip5.mid"));

    expect_load_ends(folder("song"), [&](const Result<void>& loaded) {
        return loaded.ok() && starts(app->project.tracks[0].midi_notes) == std::vector<float>{1.0f, 4.0f, 6.0f};
    });

    // A damaged file that a clip does need still refuses the project.
    write_text(folder("song/midi/01_Bass_clip4.mid"), "MThd garbage");
    const auto refused = load_project_folder(*app, folder("song").string());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind("midi parse error: ", 0), 0u) << refused.error();
}

// Which file fills which clip is as before files were read on demand: the
// later clip file with notes, the file named like the clip, and the track's
// file for every clip of a track that nothing else served.
TEST_F(HostileProjectLoad, FilesReadOnDemandFillTheSameClips) {
    Track bass = track_named("Bass");
    bass.clips = {midi_clip(3, 8, 4), midi_clip(5, 0, 4)};
    bass.clips[1].name = "01 Verse";
    Track keys = track_named("Keys");
    keys.clips = {midi_clip(6, 0, 4), midi_clip(7, 4, 4)};
    write_project(folder("song"), project_with({bass, keys}));
    write_notes_file(folder("song/midi/01_A_clip3.mid"), {1.0f});
    write_notes_file(folder("song/midi/01_B_clip3.mid"), {});  // later, but without notes
    write_notes_file(folder("song/midi/01_Verse.mid"), {2.0f});
    write_notes_file(folder("song/midi/02_Keys.mid"), {3.0f});
    write_notes_file(folder("song/midi/02_Later.mid"), {0.5f});  // the first track file wins

    ASSERT_TRUE(load_project_folder(*app, folder("song").string()).ok());
    const auto& clips_of = [&](std::size_t t) -> const std::vector<Clip>& { return app->project.tracks[t].clips; };
    EXPECT_EQ(starts(clips_of(0)[0].midi_notes), (std::vector<float>{9.0f}));
    EXPECT_EQ(starts(clips_of(0)[1].midi_notes), (std::vector<float>{2.0f}));
    EXPECT_EQ(starts(clips_of(1)[0].midi_notes), (std::vector<float>{3.0f}));
    EXPECT_EQ(starts(clips_of(1)[1].midi_notes), (std::vector<float>{3.0f}));
}

Clip tiny_loop(std::uint64_t id, const std::string& name) {
    Clip clip;
    clip.id = id;
    clip.name = name;
    clip.is_midi = true;
    clip.length_beats = 1e6f;
    clip.midi_notes = {new_piano_roll_note(0.0f, 0.1f, 60, 100)};
    clip.midi_source_beats = 0.25f;  // 4,000,000 notes over the clip
    return clip;
}

// 50 clips looping a quarter beat over a million beats, a 44 KB project,
// asked for 200 million notes (4.8 GB).
TEST_F(HostileProjectLoad, LoopsThatRepeatPastTheLimitsRefuseTheLoadNamingTheClip) {
    Track one_track = track_named("Loops");
    for (std::uint64_t id = 1; id <= 50; ++id) one_track.clips.push_back(tiny_loop(id, "Loop " + std::to_string(id)));
    std::vector<Track> many_tracks;
    for (std::uint64_t id = 1; id <= 50; ++id) {
        many_tracks.push_back(track_named("Track"));
        many_tracks.back().clips = {tiny_loop(id, "Loop " + std::to_string(id))};
    }
    const std::string track_error =
        "Clip \"Loop 2\" (id 2) on track 1 plays more notes, counting every repeat of its loop, than a track can "
        "hold (4194304)";
    const std::string project_error =
        "Clip \"Loop 3\" (id 3) on track 3 plays more notes, counting every repeat of its loop, than a project can "
        "hold (8388608)";
    open_a_project();
    for (const bool with_midi_folder : {false, true}) {
        SCOPED_TRACE(with_midi_folder ? "with a midi folder" : "without a midi folder");
        const std::string suffix = with_midi_folder ? "_midi" : "";
        write_project(folder("one" + suffix), project_with({one_track}));
        write_project(folder("many" + suffix), project_with(many_tracks));
        if (with_midi_folder) {
            fs::create_directories(folder("one_midi/midi"));
            fs::create_directories(folder("many_midi/midi"));
        }
        EXPECT_LT(fs::file_size(folder("many" + suffix) / "project.json"), 200'000u);
        const auto one = load_project_folder(*app, folder("one" + suffix).string());
        ASSERT_FALSE(one.ok());
        EXPECT_EQ(one.error(), track_error);
        const auto many = load_project_folder(*app, folder("many" + suffix).string());
        ASSERT_FALSE(many.ok());
        EXPECT_EQ(many.error(), project_error);
    }
    expect_open_project_untouched();
}

// Memory that runs out while a project is read (here a large project file,
// under a small memory limit) used to end the program with an uncaught
// exception; the command ends with a status text instead.
TEST_F(HostileProjectLoad, MemoryRunningOutWhileOpeningEndsInAStatusText) {
    if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator aborts where memory runs out";
    open_a_project();
    testing::make_sparse_file(folder("large/project.json"), 200 * kMiB);
    const auto outcome = testing::run_in_child_within(temp_.path(), [&] {
        const rlimit limit{64 * kMiB + data_in_use(), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_DATA, &limit) != 0) return false;
        run_project_action(*app, PendingProjectAction::open_path(folder("large").string()));
        std::fprintf(stderr, "%s\n", app->status_text.c_str());
        return app->status_text == "Open failed: Out of memory" && app->project.name == "Open Song" &&
               app->project.tracks == open_tracks && app->project_path == "/open";
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->exited_with(0)) << outcome->wait_status << " " << outcome->stderr_text;
}

}  // namespace
}  // namespace velmora
