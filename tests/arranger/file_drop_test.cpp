// Files dropped on the arranger: copies land in the project's audio folder
// under free names (made exclusively, never through a link), become clips
// where they were dropped as long as their audio really lasts, and a whole
// drop is one undo step once the background import is done; files without
// playable audio or too large for memory are refused by name and copied
// nowhere; MIDI files are offered for import at their beat.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/core/file_io.h"
#include "app/media/audio_path_key.h"
#include "app/model/midi_file.h"
#include "app/model/piano_roll_note.h"
#include "support/clip_fixtures.h"
#include "support/empty_project.h"
#include "support/hostile_files.h"
#include "support/sandboxed_app.h"
#include "support/sound_writer.h"
#include "support/wait_until.h"
#include "app/arranger/file_drop_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::optional<std::string>>;

class FileDropTest : public testing::SandboxedApp {
protected:
    FileDropTest() {
        testing::make_project_empty(app);
        for (int t = 0; t < 3; ++t) {
            Track track;
            track.name = "Track " + std::to_string(t + 1);
            app.project.tracks.push_back(track);
        }
        sync_tracks_to_engine(app);
        app.project.tempo_bpm = 120.0f;
        app.project_path = (temp / "project").string();
        mark_clean(app);
        fs::create_directories(temp / "drops");
    }

    // A stereo 16-bit WAV of the given frames at 44.1 kHz.
    fs::path wav(const std::string& name, int frames = 88200) {
        const fs::path path = temp / "drops" / name;
        testing::write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                              std::vector<short>(static_cast<std::size_t>(frames) * 2, 1000));
        return path;
    }

    fs::path midi(const std::string& name) {
        const fs::path path = temp / "drops" / name;
        const std::vector<PianoRollNote> notes = {new_piano_roll_note(0.0f, 1.0f, 60, 100),
                                                  new_piano_roll_note(1.0f, 1.0f, 64, 100)};
        EXPECT_TRUE(export_midi_file(path, notes, 480).ok());
        return path;
    }

    fs::path audio_folder() const { return fs::path(app.project_path) / "audio"; }

    // Frames go by until every drop's import is in.
    void finish_imports() {
        ASSERT_TRUE(testing::wait_until([&] {
            poll_file_drops(app);
            return app.arranger_input.file_drops.drops.empty();
        }));
    }

    const std::vector<Clip>& clips(std::size_t track) const { return app.project.tracks.at(track).clips; }
};

TEST_F(FileDropTest, SameFileTwiceGetsTheNextFreeNameAndKeepsItsStemAsClipName) {
    const fs::path kick = wav("Kick 01.wav");
    ASSERT_TRUE(drop_file_on_track(app, 1, 2.0f, kick).ok());
    ASSERT_TRUE(drop_file_on_track(app, 1, 6.0f, kick).ok());

    ASSERT_EQ(clips(1).size(), 2u);
    EXPECT_EQ(clips(1)[0].audio_path, "audio/Kick 01.wav");
    EXPECT_EQ(clips(1)[1].audio_path, "audio/Kick 01_1.wav");
    for (const Clip& clip : clips(1)) {
        EXPECT_EQ(clip.name, "Kick 01");
        EXPECT_EQ(clip.track, 1u);
        EXPECT_FALSE(clip.is_midi);
        EXPECT_FLOAT_EQ(clip.length_beats, 4.0f);
        EXPECT_EQ(clip.audio_source_beats, std::optional<float>(4.0f));
    }
    EXPECT_FLOAT_EQ(clips(1)[0].start_beats, 2.0f);
    EXPECT_TRUE(fs::is_regular_file(audio_folder() / "Kick 01.wav"));
    EXPECT_TRUE(fs::is_regular_file(audio_folder() / "Kick 01_1.wav"));
    EXPECT_EQ(app.selected_clip, clips(1)[1].id);
    EXPECT_EQ(app.selected_track, std::optional<std::size_t>(1));
    // The drop itself leaves undo and the changed mark to its caller.
    EXPECT_TRUE(app.history.undo_stack.empty());
}

TEST_F(FileDropTest, NamesTakenByLinksAreSkippedAndNothingIsWrittenThroughThem) {
    fs::create_directories(audio_folder());
    const fs::path elsewhere = temp / "elsewhere.wav";
    // A dangling link and a link to a real file both hold their names.
    fs::create_symlink(elsewhere, audio_folder() / "Snare.wav");
    fs::create_symlink(temp / "drops", audio_folder() / "Snare_1.wav");

    ASSERT_TRUE(drop_file_on_track(app, 0, 0.0f, wav("Snare.wav")).ok());

    EXPECT_EQ(clips(0).at(0).audio_path, "audio/Snare_2.wav");
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::is_symlink(audio_folder() / "Snare.wav"));
    EXPECT_EQ(fs::file_size(audio_folder() / "Snare_2.wav"), fs::file_size(temp / "drops" / "Snare.wav"));
}

TEST_F(FileDropTest, PlacementAndLengthFollowTheFile) {
    struct Case {
        std::string file;
        int frames;
        float beat;
        std::string copied;
        float start;
        float length;
        std::optional<float> source_beats;
    };
    const std::vector<Case> cases = {
        {"Loop.wav", 88200, -3.0f, "Loop.wav", 0.0f, 4.0f, 4.0f},
        // 0.1 s at 120 BPM: 0.2 beats, shown as the shortest clip.
        {"Blip.wav", 4410, 1.5f, "Blip.wav", 1.5f, 0.25f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(drop_file_on_track(app, 2, c.beat, wav(c.file, c.frames)).ok());
        const Clip& clip = clips(2).back();
        EXPECT_EQ(clip.audio_path, "audio/" + c.copied);
        EXPECT_FLOAT_EQ(clip.start_beats, c.start);
        EXPECT_FLOAT_EQ(clip.length_beats, c.length);
        ASSERT_TRUE(clip.audio_source_beats.has_value());
        EXPECT_NEAR(*clip.audio_source_beats, *c.source_beats, 1e-4);
    }
}

TEST_F(FileDropTest, FileWithoutExtensionIsCopiedAsWavAndMustHoldWav) {
    const fs::path odd = temp / "drops" / "notes";
    ASSERT_TRUE(write_file_atomically(odd, std::string_view("not audio at all")).ok());
    const fs::path loop = temp / "drops" / "loop";
    fs::copy_file(wav("loop.wav"), loop);

    auto refused = drop_file_on_track(app, 0, 1.0f, odd);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind("No playable audio in " + odd.string(), 0), 0u) << refused.error();
    EXPECT_TRUE(fs::is_empty(audio_folder()));

    ASSERT_TRUE(drop_file_on_track(app, 0, 1.0f, loop).ok());
    const Clip& clip = clips(0).at(0);
    EXPECT_EQ(clip.audio_path, "audio/loop.wav");
    EXPECT_EQ(clip.name, "loop");
    EXPECT_FLOAT_EQ(clip.length_beats, 4.0f);
}

TEST_F(FileDropTest, FailuresAddNoClipAndLeaveNoFile) {
    const fs::path kick = wav("Kick.wav");
    // Past the last track: refused before the project folder is made.
    auto past_end = drop_file_on_track(app, 3, 0.0f, kick);
    ASSERT_FALSE(past_end.ok());
    EXPECT_EQ(past_end.error(), "Invalid track for dropped clip");
    EXPECT_FALSE(fs::exists(app.project_path));

    auto missing = drop_file_on_track(app, 0, 0.0f, temp / "drops" / "gone.wav");
    EXPECT_FALSE(missing.ok());
    auto folder = drop_file_on_track(app, 0, 0.0f, temp / "drops");
    EXPECT_FALSE(folder.ok());
    auto bad_name = drop_file_on_track(app, 0, 0.0f, temp / "drops" / "bad\xff.wav");
    ASSERT_FALSE(bad_name.ok());
    EXPECT_EQ(bad_name.error(), "Invalid file name");

    EXPECT_TRUE(clips(0).empty());
    EXPECT_TRUE(fs::is_empty(audio_folder()));
}

TEST_F(FileDropTest, DroppedFilesLandHalfABeatApartAndOneUndoTakesThemAllBack) {
    const Entries entries = {wav("a.wav").string(), wav("b.wav").string(), wav("c.wav").string()};

    drop_files_on_track(app, entries, 2, 4.0f);
    // The files are imported in the background; the clips come with a later frame.
    EXPECT_TRUE(clips(2).empty());
    EXPECT_EQ(app.status_text.rfind("Importing " + *entries[0], 0), 0u) << app.status_text;
    finish_imports();

    ASSERT_EQ(clips(2).size(), 3u);
    EXPECT_FLOAT_EQ(clips(2)[0].start_beats, 4.0f);
    EXPECT_FLOAT_EQ(clips(2)[1].start_beats, 4.5f);
    EXPECT_FLOAT_EQ(clips(2)[2].start_beats, 5.0f);
    EXPECT_EQ(app.status_text, "Added clip: " + *entries[2]);
    EXPECT_TRUE(app.dirty);
    ASSERT_EQ(app.history.undo_stack.size(), 1u);

    undo(app);
    EXPECT_TRUE(clips(2).empty());
}

TEST_F(FileDropTest, MidiIsOfferedOnceAndEntriesKeepTheirPlaces) {
    // An entry that is not a file and an unsupported file still count for
    // the offsets of the entries after them.
    const Entries entries = {midi("song.mid").string(), std::nullopt, midi("other.MIDI").string(),
                             (temp / "drops" / "readme.txt").string(), wav("hit.WAV").string()};

    drop_files_on_track(app, entries, 0, 8.0f);
    finish_imports();

    ASSERT_TRUE(app.midi_files.midi_import.has_value());
    EXPECT_TRUE(app.midi_files.show_import_midi);
    EXPECT_EQ(app.midi_files.midi_import->path, *entries[0]);
    EXPECT_EQ(app.midi_files.midi_import->append_at_beat, std::optional<float>(8.0f));
    ASSERT_EQ(clips(0).size(), 1u);
    EXPECT_FLOAT_EQ(clips(0)[0].start_beats, 10.0f);

    // The offered file adds its notes at the drop beat.
    const std::size_t before = app.project.tracks.size();
    apply_midi_import(app);
    ASSERT_EQ(app.project.tracks.size(), before + 1);
    const std::vector<PianoRollNote>& notes = app.project.tracks.back().midi_notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_FLOAT_EQ(notes[0].start_beats, 8.0f);
    EXPECT_EQ(notes[1].midi_note, 64);
}

TEST_F(FileDropTest, DropOfNothingUsableChangesNothing) {
    drop_files_on_track(app, Entries{(temp / "drops" / "a.txt").string(), std::nullopt}, 0, 0.0f);
    EXPECT_TRUE(app.history.undo_stack.empty());
    EXPECT_FALSE(app.dirty);

    // A failing audio drop reports why and leaves no undo entry behind.
    testing::make_project_empty(app);
    drop_files_on_track(app, Entries{wav("k.wav").string()}, 0, 0.0f);
    EXPECT_EQ(app.status_text, "Drop import failed: Invalid track for dropped clip");
    EXPECT_TRUE(app.history.undo_stack.empty());
}

TEST_F(FileDropTest, RefusedFilesAreNamedInTheStatusAndCopiedNowhere) {
    const fs::path in = temp / "drops";
    testing::write_claiming_wav(in / "lying.wav", {.data_bytes = 0xFFFFFFF0u}, std::vector<std::uint8_t>(88200, 1));
    testing::write_claiming_wav(in / "wide.wav", {.channels = 65535, .sample_rate = 0, .data_bytes = std::nullopt},
                                std::vector<std::uint8_t>(4096, 1));
    std::ofstream(in / "empty.wav").close();
    // 88200 stereo frames: 705600 bytes decoded.
    const fs::path big = wav("big.wav");
    app.arranger_input.file_drops.memory_limit_bytes = 700000;

    for (const fs::path& file : {in / "lying.wav", in / "wide.wav", in / "empty.wav", big}) {
        SCOPED_TRACE(file.filename().string());
        drop_files_on_track(app, Entries{file.string()}, 1, 0.0f);
        finish_imports();
        EXPECT_NE(app.status_text.find(file.string()), std::string::npos) << app.status_text;
        EXPECT_EQ(app.status_text.rfind("Drop import failed: ", 0), 0u) << app.status_text;
    }
    EXPECT_EQ(app.status_text, "Drop import failed: Audio too large to load: " + big.string() +
                                   " (0.7 MiB decoded, limit 0.7 MiB)");
    EXPECT_TRUE(clips(1).empty());
    EXPECT_TRUE(fs::is_empty(audio_folder()));
    EXPECT_TRUE(app.history.undo_stack.empty());
    EXPECT_FALSE(app.dirty);
}

TEST_F(FileDropTest, ImportShowsItsProgressAndHandsTheDecodedAudioToTheEngine) {
    // 16 MiB of 16-bit stereo data, mostly holes on disk: long enough to
    // be seen under way.
    const fs::path long_file = temp / "drops" / "Long.wav";
    testing::write_claiming_wav(long_file, {.channels = 2, .data_bytes = 16u << 20}, {});
    fs::resize_file(long_file, 44 + (16u << 20));

    drop_files_on_track(app, Entries{long_file.string()}, 0, 2.0f);
    bool progress_seen = false;
    ASSERT_TRUE(testing::wait_until([&] {
        poll_file_drops(app);
        progress_seen = progress_seen || app.status_text.rfind("Importing " + long_file.string() + ": ", 0) == 0;
        return app.arranger_input.file_drops.drops.empty();
    }));

    EXPECT_TRUE(progress_seen);
    EXPECT_EQ(app.status_text, "Added clip: " + long_file.string());
    ASSERT_EQ(clips(0).size(), 1u);
    // 4194304 frames at 44.1 kHz and 120 BPM.
    EXPECT_NEAR(clips(0)[0].length_beats, 4194304.0f / 44100.0f * 2.0f, 1e-2);
    EXPECT_EQ(fs::file_size(audio_folder() / "Long.wav"), fs::file_size(long_file));
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_TRUE(app.dirty);
    // Playback finds the audio in the cache without decoding the copy again.
    const auto resolved = resolve_clip_audio_path(app, clips(0)[0]);
    ASSERT_TRUE(resolved.has_value());
    const SharedAudio cached = app.engine->audio_cache.lock()->get(audio_path_key(*resolved));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->samples.size(), std::size_t{8u << 20});
}

TEST_F(FileDropTest, ImportOutlivedByItsProjectLeavesNoCopy) {
    drop_files_on_track(app, Entries{wav("late.wav").string()}, 0, 0.0f);
    reset_project_runtime(app);
    // Imports finish in order: once the next drop is in, the old one's
    // result has come back too.
    drop_files_on_track(app, Entries{wav("next.wav").string()}, 0, 0.0f);
    finish_imports();

    ASSERT_EQ(clips(0).size(), 1u);
    EXPECT_EQ(clips(0)[0].audio_path, "audio/next.wav");
    EXPECT_FALSE(fs::exists(audio_folder() / "late.wav"));
}

// The arranger's drop step against a laid-out frame: rows of 52 points below
// a 24-point ruler, 22 points per beat from x = 160.
class ArrangerDropTest : public FileDropTest {
protected:
    ArrangerDropTest() {
        ArrangerLimitsInput limits;
        limits.canvas = {0.0f, 0.0f, 1000.0f, 600.0f};
        limits.row_count = rows.rows.size();
        frame = layout_arranger_frame(app.arranger_view, limits);
    }
    ArrangerRows rows = build_arranger_rows(app.project.tracks, {});
    ArrangerFrame frame;

    CanvasPoint over(std::size_t row, float beat) const {
        return {frame.origin_x + beat * frame.pixels_per_beat, frame.row_top(row) + 10.0f};
    }
};

TEST_F(ArrangerDropTest, OutsideDropGoesUnderThePointerElseToTheSelectedTrackAtTheCursor) {
    app.selected_track = 0;
    app.cursor_beat = 3.0f;
    app.arranger_input.pending_file_drops = {wav("one.wav").string()};
    handle_arranger_file_drops(app, frame, rows, over(2, 6.0f), false);
    EXPECT_TRUE(app.arranger_input.pending_file_drops.empty());
    finish_imports();
    ASSERT_EQ(clips(2).size(), 1u);
    EXPECT_NEAR(clips(2)[0].start_beats, 6.0f, 1e-4);

    // Pointer outside the canvas, then no pointer at all.
    app.selected_track = 1;
    app.arranger_input.pending_file_drops = {wav("two.wav").string()};
    handle_arranger_file_drops(app, frame, rows, CanvasPoint{1200.0f, 10.0f}, false);
    app.arranger_input.pending_file_drops = {wav("three.wav").string()};
    handle_arranger_file_drops(app, frame, rows, std::nullopt, false);
    finish_imports();
    ASSERT_EQ(clips(1).size(), 2u);
    EXPECT_FLOAT_EQ(clips(1)[0].start_beats, 3.0f);
    EXPECT_FLOAT_EQ(clips(1)[1].start_beats, 3.0f);
}

TEST_F(ArrangerDropTest, SidebarPayloadIsTakenAtReleaseAndDropsOnlyOverTheCanvas) {
    app.browser.browser_drag_payload = BrowserDragPayload{wav("side.wav").string(), false};
    // Still held: nothing happens yet.
    handle_arranger_file_drops(app, frame, rows, over(1, 2.0f), false);
    ASSERT_TRUE(app.browser.browser_drag_payload.has_value());
    // Released over another panel: the payload goes, no clip comes.
    handle_arranger_file_drops(app, frame, rows, CanvasPoint{1200.0f, 100.0f}, true);
    EXPECT_FALSE(app.browser.browser_drag_payload.has_value());
    EXPECT_TRUE(clips(1).empty());
    EXPECT_TRUE(app.history.undo_stack.empty());

    app.browser.browser_drag_payload = BrowserDragPayload{wav("side.wav").string(), false};
    handle_arranger_file_drops(app, frame, rows, over(1, 2.0f), true);
    finish_imports();
    ASSERT_EQ(clips(1).size(), 1u);
    EXPECT_NEAR(clips(1)[0].start_beats, 2.0f, 1e-4);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);

    app.browser.browser_drag_payload = BrowserDragPayload{midi("side.mid").string(), true};
    handle_arranger_file_drops(app, frame, rows, over(0, 5.0f), true);
    ASSERT_TRUE(app.midi_files.midi_import.has_value());
    ASSERT_TRUE(app.midi_files.midi_import->append_at_beat.has_value());
    EXPECT_NEAR(*app.midi_files.midi_import->append_at_beat, 5.0f, 1e-4);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
}

}  // namespace
}  // namespace velmora
