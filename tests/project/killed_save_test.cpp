// A save killed at any moment: a child process saves two projects into one
// folder in turn and is killed (SIGKILL) at random moments; the folder must
// load as one of the two every time, and the next save must leave no
// unfinished file behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/core/unfinished_writes.h"
#include "app/model/json_codec.h"
#include "app/model/note_flattening.h"
#include "app/project/project_folder_read.h"
#include "app/shell/daw_app.h"
#include "support/sanitizer.h"
#include "support/temp_folder.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_folder_save_commands.h"
#include "app/project_commands/project_save_commands.h"

extern char** environ;

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

std::vector<PianoRollNote> scale(int count, float first_beat, std::uint8_t first_key) {
    std::vector<PianoRollNote> notes;
    for (int i = 0; i < count; ++i) {
        notes.push_back(new_piano_roll_note(first_beat + 0.25f * static_cast<float>(i), 0.25f,
                                            static_cast<std::uint8_t>(first_key + i), 100));
    }
    return notes;
}

Clip midi_clip(std::uint64_t id, std::uint64_t track, float start, float length, std::vector<PianoRollNote> notes) {
    return new_midi_clip(id, track, start, length, "", std::move(notes));
}

Track track_named(std::string name, std::vector<Clip> clips) {
    Track track;
    track.name = std::move(name);
    track.level = 0.8f;
    track.clips = std::move(clips);
    track.midi_notes = flatten_track_notes(track);
    return track;
}

// Two projects that a save cut short could mix: a clip that holds notes in
// one and is empty in the other (both ways round), a renamed track whose
// clip file changes its name, a track whose notes lie outside its clip (so a
// track-notes file is written) and that has no clips at all in the other, and
// an audio clip whose file Save As copies.
ProjectState project_a() {
    ProjectState project;
    project.name = "Song A";
    project.tempo_bpm = 120.0f;
    Clip take;
    take.id = 5;
    take.track = 3;
    take.length_beats = 8;
    take.audio_path = "audio/take.wav";
    project.tracks = {track_named("Bass", {midi_clip(1, 0, 0, 4, scale(16, 0, 40)), midi_clip(2, 0, 4, 4, {})}),
                      track_named("Lead", {midi_clip(3, 1, 0, 8, scale(8, 0, 60))}),
                      track_named("Pad", {midi_clip(4, 2, 0, 2, scale(4, 6, 50))}), track_named("Vocals", {take})};
    return project;
}

ProjectState project_b() {
    ProjectState project = project_a();
    project.name = "Song B";
    project.artist = "Someone";
    project.tempo_bpm = 97.5f;
    project.project_key = 3;
    project.tracks[0] = track_named("Bass", {midi_clip(1, 0, 0, 4, {}), midi_clip(2, 0, 4, 4, scale(3, 4, 45))});
    project.tracks[1] = track_named("Lead Two", {midi_clip(3, 1, 0, 8, scale(5, 1, 70))});
    project.tracks[2] = track_named("Pad", {});
    return project;
}

// The files of unfinished writes where a save makes them.
std::vector<std::string> unfinished_files(const fs::path& project_folder) {
    std::vector<std::string> found;
    for (const fs::path& folder : {project_folder, project_folder / "midi"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (is_temporary_name(name)) found.push_back((folder / name).string());
        }
    }
    return found;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The loader's view of a folder, as text so that a difference shows.
std::string loaded_text(const fs::path& folder) {
    auto loaded = read_project_folder(folder);
    if (!loaded) return "load failed: " + loaded.error();
    return json::to_json(loaded->project);
}

// The child process and its savers (see save_loop_child.cpp); ended at the
// end of its scope at the latest.
class SaveLoop {
public:
    SaveLoop(const std::vector<std::string>& arguments, const fs::path& log) {
        int commands[2];
        int signals[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(signals, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        commands_ = commands[1];
        signals_ = signals[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, commands[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, signals[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all = {VELMORA_SAVE_LOOP_CHILD};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(commands[0]);
        ::close(signals[1]);
        if (spawned != 0) throw std::runtime_error("posix_spawn failed");
    }
    SaveLoop(const SaveLoop&) = delete;
    SaveLoop& operator=(const SaveLoop&) = delete;
    ~SaveLoop() {
        ::close(commands_);  // the child kills its saver and ends
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(signals_);
    }

    // A saver that saves A first ('a') or B first ('b').
    void start(char first) { send(first); }

    // The next byte from the savers or the child; 0 when it ended or stayed
    // silent.
    char next_signal() {
        pollfd ready{signals_, POLLIN, 0};
        if (::poll(&ready, 1, 20000) != 1) return 0;
        char byte = 0;
        return ::read(signals_, &byte, 1) == 1 ? byte : 0;
    }

    // SIGKILL for the saver; true when that is what ended it.
    bool kill_saver() {
        send('k');
        for (;;) {
            const char answer = next_signal();
            if (answer != 'r' && answer != 's') return answer == 'K';
        }
    }

private:
    void send(char command) {
        if (::write(commands_, &command, 1) != 1) throw std::runtime_error("the save loop is gone");
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int signals_ = -1;
};

TEST(KilledSave, ReloadsAsTheProjectBeforeOrAfterAndTheNextSaveLeavesNothingUnfinished) {
    // In memory where there is such a folder: surviving a kill needs no
    // flush to the disk, and flushes to a busy disk would allow few rounds.
    std::error_code error;
    const bool in_memory = fs::is_directory("/dev/shm", error);
    std::optional<ScopedEnv> temporary_root;
    if (in_memory) temporary_root.emplace("TMPDIR", "/dev/shm");
    TempFolder temp;
    ScopedEnv appdata("APPDATA", (temp / "appdata").string());
    ScopedEnv home("HOME", (temp / "home").string());
    const fs::path folder_a = temp / "a";
    const fs::path folder_b = temp / "b";
    const fs::path target = temp / "target";
    const fs::path log = temp / "child.log";

    // The two projects as the real save writes and the real loader reads
    // them; A's audio file is large enough for kills to land in its copy.
    std::string audio(1 << 20, '\0');
    std::mt19937 random(std::random_device{}());
    for (char& byte : audio) byte = static_cast<char>(random());
    {
        DawApp app;
        app.project = project_a();
        ASSERT_TRUE(save_project_to_folder(app, folder_a.string()).ok());
        app.project = project_b();
        ASSERT_TRUE(save_project_to_folder(app, folder_b.string()).ok());
    }
    testing::write_text(folder_a / "audio/take.wav", audio);
    const std::string expected_a = loaded_text(folder_a);
    const std::string expected_b = loaded_text(folder_b);
    ASSERT_NE(expected_a, expected_b);

    SaveLoop loop({target.string(), folder_a.string(), folder_b.string()}, log);
    // A first saver puts a project in the target and measures one save.
    const int calibration_saves = 20;
    loop.start('a');
    ASSERT_EQ(loop.next_signal(), 'r') << testing::read_text(log);
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < calibration_saves; ++i) ASSERT_EQ(loop.next_signal(), 's') << testing::read_text(log);
    const auto per_save = (std::chrono::steady_clock::now() - started) / calibration_saves;
    ASSERT_TRUE(loop.kill_saver()) << testing::read_text(log);
    ASSERT_TRUE(loaded_text(target) == expected_a || loaded_text(target) == expected_b);

    // The sanitizer build saves a few times slower.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(testing::kUnderAddressSanitizer ? 60 : 20);
    int rounds = 0;
    int loaded_a = 0;
    int loaded_b = 0;
    int left_unfinished = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        // Save As then copies the audio file again in this round.
        fs::remove(target / "audio/take.wav");
        loop.start(random() % 2 ? 'a' : 'b');
        ASSERT_EQ(loop.next_signal(), 'r') << testing::read_text(log);
        // Anywhere in the first saves: both directions, every step. The
        // measured saves found the audio file in place, while each round's
        // first save copies it again, so the range reaches further than two.
        std::this_thread::sleep_for(std::uniform_int_distribution<long long>(0, 4 * per_save.count())(random) *
                                    decltype(per_save)(1));
        ASSERT_TRUE(loop.kill_saver()) << testing::read_text(log);

        const std::string loaded = loaded_text(target);
        ASSERT_TRUE(loaded == expected_a || loaded == expected_b)
            << "round " << rounds << " loaded a project that was never saved:\n"
            << loaded;
        (loaded == expected_a ? loaded_a : loaded_b) += 1;
        const fs::path copied = target / "audio/take.wav";
        if (fs::exists(copied)) {
            const std::string copy = file_bytes(copied);
            ASSERT_TRUE(copy == audio) << "round " << rounds << ": a partial copy of " << copy.size() << " bytes";
        }
        if (!unfinished_files(target).empty()) ++left_unfinished;

        DawApp next;
        ASSERT_TRUE(load_project_folder(next, target.string()).ok());
        ASSERT_TRUE(save_project_command(next).ok()) << next.status_text;
        EXPECT_EQ(unfinished_files(target), std::vector<std::string>{}) << "round " << rounds;
        ASSERT_EQ(loaded_text(target), loaded) << "round " << rounds;
    }
    // Kills that never met a save half done would prove nothing; the
    // sanitizer build, slower still under a loaded machine, gets fewer.
    EXPECT_GE(rounds, testing::kUnderAddressSanitizer ? 30 : 100);
    EXPECT_GT(loaded_a, 0);
    EXPECT_GT(loaded_b, 0);
    EXPECT_GT(left_unfinished, 0);
}

}  // namespace
}  // namespace velmora
