// Merging audio clips into a new WAV file in the project's audio folder: the
// file read back with libsndfile, its name made safe and never written over
// an existing entry, spans too long for a WAV file refused, and failures
// leaving the clips as they were.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>

#include "app/media/audio_path_key.h"
#include "arranger/clip_commands_fixture.h"
#include "support/sound_writer.h"
#include "app/arranger/clip_merge_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::audio;

constexpr int kRate = 8000;  // at 120 beats a minute, 4000 frames a beat

struct ReadBack {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples;
};

// Uses EXPECT and an early return because ASSERT needs a void function. A file that does not open
// yields zero channels and no samples, so callers check those before indexing.
ReadBack read_wav(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return {};
    ReadBack back{info.channels, info.samplerate, info.format, {}};
    // sf_readf_float counts frames, not single values, so the buffer needs frames times channels
    // floats.
    back.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, back.samples.data(), info.frames);
    sf_close(file);
    return back;
}

// The project lives in a song subfolder of the temporary folder, which lets a test put files
// beside the project and check that a merge does not touch them.
class AudioMerge : public testing::ClipCommandsTest {
protected:
    void SetUp() override {
        // Clip paths such as audio/a.wav are relative to this folder.
        app.project_path = folder().string();
        app.settings.sample_rate = kRate;
        fs::create_directories(folder() / "audio");
        // One beat of a mono 0.25 and one beat of a stereo (0.5, -0.5).
        testing::write_floats(folder() / "audio/a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kRate,
                              std::vector<float>(4000, 0.25f));
        std::vector<float> stereo;
        for (int i = 0; i < 4000; ++i) stereo.insert(stereo.end(), {0.5f, -0.5f});
        testing::write_floats(folder() / "audio/b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, stereo);
    }

    fs::path folder() const { return temp.path() / "song"; }

    // "Take" from beat 1 to 2 and the stereo clip from beat 3 to 4.
    void use_two_takes(float second_start = 3, std::string first_name = "Take") {
        // Track 0 stays empty, so a merged clip placed on the first track instead of its sources'
        // track would be noticed.
        use_tracks({testing::track_of({}),
                    testing::track_of({audio(1, 1, 1, "audio/a.wav", first_name),
                                       audio(2, second_start, 1, "audio/b.wav", "Other")})});
        app.selected_clips = {1, 2};
    }

    std::vector<std::string> audio_folder_names() const {
        std::vector<std::string> names;
        // Directory order is unspecified, hence the sort below. Every entry is listed, so a
        // leftover partial file would show up too.
        for (const auto& entry : fs::directory_iterator(folder() / "audio")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AudioMerge, RendersTheClipsAsTheySoundIntoANewFileAndPlaysIt) {
    use_two_takes();
    play_with_stale_schedule();

    merge_selected_clips(app);

    EXPECT_EQ(app.status_text, "Merged 2 clip(s)");
    EXPECT_TRUE(app.dirty);
    // Both sources are gone and the new clip has the next id. This must be an ASSERT because clip
    // 3 is dereferenced right after.
    ASSERT_EQ(clip_ids(1), (std::vector<std::uint64_t>{3}));
    const Clip& merged = *clip_with(3);
    EXPECT_EQ(merged.name, "Take Merged");
    EXPECT_EQ(merged.audio_path, std::optional<std::string>("audio/Take_merged.wav"));
    EXPECT_EQ(merged.track, 1u);
    EXPECT_EQ(merged.start_beats, 1.0f);
    // From the start of the first clip at beat 1 to the end of the second at beat 4, gap included.
    EXPECT_EQ(merged.length_beats, 3.0f);
    EXPECT_EQ(merged.audio_source_beats, std::optional<float>(3.0f));
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{3}));
    EXPECT_EQ(app.selected_track, std::optional<std::size_t>(1));

    const ReadBack wav = read_wav(folder() / "audio/Take_merged.wav");
    // The mask strips the container bits and leaves the sample encoding.
    EXPECT_EQ(wav.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    EXPECT_EQ(wav.rate, kRate);
    ASSERT_EQ(wav.channels, 2);
    // Three beats of 4000 frames are 12000 frames, with two floats in each.
    ASSERT_EQ(wav.samples.size(), 2u * 12000);
    const auto frame = [&](std::size_t i) { return std::pair{wav.samples[2 * i], wav.samples[2 * i + 1]}; };
    EXPECT_EQ(frame(0), (std::pair{0.25f, 0.25f}));     // the mono take on both channels
    EXPECT_EQ(frame(3999), (std::pair{0.25f, 0.25f}));
    EXPECT_EQ(frame(4000), (std::pair{0.0f, 0.0f}));    // the gap
    EXPECT_EQ(frame(7999), (std::pair{0.0f, 0.0f}));
    // Beat 3 is two beats after the merged start, so the second clip begins at frame 2 * 4000.
    EXPECT_EQ(frame(8000), (std::pair{0.5f, -0.5f}));
    EXPECT_EQ(frame(11999), (std::pair{0.5f, -0.5f}));

    // The engine plays the new clip, its audio already decoded.
    EXPECT_EQ(scheduled_ids(), (std::vector<std::uint64_t>{3}));
    const std::string key = audio_path_key(*resolve_clip_audio_path(app, merged));
    EXPECT_NE(app.engine->audio_cache.lock()->get(key), nullptr);
    app.live.playing = false;
}

TEST_F(AudioMerge, ATakenNameGetsTheNextNumberAndALinkThereIsNeverFollowed) {
    const fs::path victim = temp.path() / "victim.wav";
    testing::write_text(victim, "keep");
    fs::create_symlink(victim, folder() / "audio/Take_merged.wav");
    // This link dangles. A check that follows links would call the name free, and writing through
    // it would create nowhere.wav outside the project.
    fs::create_symlink(temp.path() / "nowhere.wav", folder() / "audio/Take_merged_2.wav");
    use_two_takes();

    merge_selected_clips(app);

    // The plain name and _2 are both taken by links, so numbering moves on to _3.
    EXPECT_EQ(clip_with(3)->audio_path, std::optional<std::string>("audio/Take_merged_3.wav"));
    EXPECT_EQ(testing::read_text(victim), "keep");
    EXPECT_FALSE(fs::exists(temp.path() / "nowhere.wav"));
    EXPECT_EQ(read_wav(folder() / "audio/Take_merged_3.wav").channels, 2);
}

TEST_F(AudioMerge, TheFileNameFromTheClipNameIsOneSafeNameOfAtMostAHundredBytes) {
    // Combines a parent folder step, a slash, two control bytes and more than 200 bytes of length
    // in one clip name.
    use_two_takes(3, "../In\x01tro\x1b/" + std::string(200, 'x'));

    merge_selected_clips(app);

    ASSERT_EQ(app.status_text, "Merged 2 clip(s)");
    const std::string path = *clip_with(3)->audio_path;
    ASSERT_EQ(path.rfind("audio/", 0), 0u);
    const std::string name = path.substr(6);
    EXPECT_EQ(name.find('/'), std::string::npos);
    // Taking unsigned char keeps bytes of 0x80 and above, as in UTF-8 text, from comparing as
    // negative and so as control characters.
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }));
    // 100 bytes for the stem and 4 for the extension.
    EXPECT_LE(name.size(), 100u + 4u);
    EXPECT_EQ(name.substr(name.size() - 4), ".wav");
    EXPECT_TRUE(fs::is_regular_file(folder() / "audio" / name));
}

// Clips this far apart span more frames than a WAV file can hold: the merge
// refuses before rendering, where it used to try to allocate the whole span.
TEST_F(AudioMerge, ASpanBeyondTheWavLimitIsRefusedAndChangesNothing) {
    // A billion beats at 4000 frames are 4e12 frames, or 3.2e13 bytes as stereo floats, while a
    // WAV size field has 32 bits and ends near 4.3e9.
    use_two_takes(1e9f);
    const ProjectState before = app.project;

    merge_selected_clips(app);

    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(app.status_text.rfind("Audio merge failed: Merged audio too long", 0), 0u) << app.status_text;
    EXPECT_EQ(app.project, before);
    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(audio_folder_names(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(AudioMerge, AFileThatDoesNotDecodeIsReportedAndChangesNothing) {
    // Replaces the second clip's source only; the first still decodes, so the merge has to give up
    // on a later clip without keeping anything.
    testing::write_text(folder() / "audio/b.wav", "not audio");
    use_two_takes();
    const ProjectState before = app.project;

    merge_selected_clips(app);

    EXPECT_EQ(app.status_text, "Audio merge failed: Unsupported audio file: " + (folder() / "audio/b.wav").string());
    EXPECT_EQ(app.project, before);
    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(audio_folder_names(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST_F(AudioMerge, ClipsWithoutAFileCannotMerge) {
    use_two_takes();
    app.project.tracks[1].clips[1].audio_path.reset();
    EXPECT_FALSE(can_merge_selected_clips(app));

    // Calls merge_clips directly, past the can_merge_selected_clips check, to show that it reports
    // a missing file itself and names the clip.
    const Result<Clip> merged = merge_clips(app, 1, app.project.tracks[1].clips);
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error(), "Missing audio file for Other");
}

}  // namespace
}  // namespace velmora
