// Audio clip media on a sandboxed application: where clip files resolve, the
// project folder that media goes into, the duration cache and the preload
// into the shared decoded-audio cache.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/media/audio_duration_cache.h"
#include "app/shell/daw_app.h"
#include "support/sound_writer.h"
#include "support/sandboxed_app.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/clip_audio/audio_duration_cache_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// A mono 16-bit WAV of `frames` frames, every sample `value`.
void write_wav(const fs::path& path, std::size_t frames, int rate = 8000, short value = 16384) {
    // Creates the parent folders first, so a test can write straight into a folder such as
    // temp/kit that does not exist yet.
    fs::create_directories(path.parent_path());
    testing::write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, std::vector<short>(frames, value));
}

// The path is stored as given, relative or absolute, and is resolved only when a command looks the
// clip up. The length of 4 beats has no link to the length of the file.
Clip audio_clip(std::uint64_t id, std::string path) {
    Clip clip;
    clip.id = id;
    clip.length_beats = 4.0f;
    clip.audio_path = std::move(path);
    return clip;
}

// Leaves audio_path unset, so this clip gives the preload no file to look for.
Clip midi_clip(std::uint64_t id) {
    Clip clip;
    clip.id = id;
    clip.is_midi = true;
    clip.length_beats = 4.0f;
    return clip;
}

// Fixture that points the music and config folders of the environment into the temporary folder,
// so default folders resolve inside the sandbox. Tests set app.project_path themselves and build
// paths from temp to compare with what the commands return.
class AudioClipMedia : public testing::SandboxedApp {
protected:
    // Members initialise in the order they are declared: music needs temp from the base class, and
    // music_dir and default_folder both read music. Moving music below them would make them read
    // it before it is built.
    fs::path music = temp / "Music";
    ScopedEnv music_dir{"XDG_MUSIC_DIR", music.string()};
    ScopedEnv config_home{"XDG_CONFIG_HOME", (temp / "config").string()};
    // The demo project's folder while it has none of its own.
    fs::path default_folder = music / "Velmora" / "Velmora Demo";

    // Replaces whatever tracks the project has, one new track for each inner list. The lists are
    // taken by value, so their clips can be moved into the tracks.
    void use_tracks(std::vector<std::vector<Clip>> clips_per_track) {
        app.project.tracks.clear();
        for (auto& clips : clips_per_track) {
            Track track;
            track.clips = std::move(clips);
            app.project.tracks.push_back(std::move(track));
        }
    }
};

TEST_F(AudioClipMedia, ClipPathsResolveAgainstTheProjectOrTheDefaultFolder) {
    // This folder is never created: resolving works on the path alone and does not ask whether the
    // folder or the file exists.
    const fs::path songs = temp / "Songs" / "Demo";
    struct Case {
        const char* what;
        std::optional<std::string> audio_path;
        std::string project_path;
        std::optional<fs::path> resolved;
    };
    // Backslashes in a stored path become folder separators and blanks around the project folder
    // are dropped, so "loops\a.wav" gives songs/loops/a.wav. A project path of nothing but blanks
    // counts as none, which sends the relative clip to the default folder. An absolute path
    // ignores the project folder altogether.
    const Case cases[] = {
        {"no file", std::nullopt, songs.string(), std::nullopt},
        {"absolute", "/media/loops/a.wav", songs.string(), fs::path("/media/loops/a.wav")},
        {"absolute without a project folder", "/media/loops/a.wav", "", fs::path("/media/loops/a.wav")},
        {"stored with backslashes, folder with blanks", "loops\\a.wav", "  " + songs.string() + " \t",
         songs / "loops" / "a.wav"},
        {"relative without a project folder", "loops/a.wav", "   ", default_folder / "loops" / "a.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.project_path = c.project_path;
        Clip clip;
        clip.audio_path = c.audio_path;
        EXPECT_EQ(resolve_clip_audio_path(app, clip), c.resolved);
    }
    // The last row resolved into the default folder, so a resolver that also created the folder
    // would be caught here.
    EXPECT_FALSE(fs::exists(default_folder)) << "resolving creates nothing";
}

TEST_F(AudioClipMedia, ARelativeClipPathHasNoFileWhenThereIsNoDefaultFolder) {
    // These override the fixture's values within this test. With neither HOME nor XDG_MUSIC_DIR
    // there is nothing to build a default folder from.
    ScopedEnv no_home("HOME", std::nullopt);
    ScopedEnv no_music("XDG_MUSIC_DIR", std::nullopt);
    app.project_path = "";
    EXPECT_FALSE(resolve_clip_audio_path(app, audio_clip(1, "a.wav")));
    // An absolute path needs no base folder, so it still resolves.
    EXPECT_EQ(resolve_clip_audio_path(app, audio_clip(1, "/abs/a.wav")), fs::path("/abs/a.wav"));
}

TEST_F(AudioClipMedia, EnsureProjectFolderCreatesTheDefaultFolderOnceAndKeepsIt) {
    // Blanks alone count as no project folder, the same rule the clip path resolver follows.
    app.project_path = "  ";
    const auto first = ensure_project_folder(app);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, default_folder);
    EXPECT_TRUE(fs::is_directory(default_folder));
    // The chosen folder is written back to the project, so later calls and relative clip paths use
    // it. The project is still not marked dirty, as taking the default folder does not count as an
    // edit.
    EXPECT_EQ(app.project_path, default_folder.string());
    EXPECT_FALSE(app.dirty);

    // The folder exists by now and is the project's own, so it must be returned as it is and not
    // be passed over for a numbered name.
    const auto second = ensure_project_folder(app);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, default_folder);
    // Counts the entries under Velmora; a second folder such as "Velmora Demo 2" would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(music / "Velmora"), fs::directory_iterator()), 1);
}

TEST_F(AudioClipMedia, EnsureProjectFolderNeverAdoptsAnotherProjectsFolder) {
    // A project.json in the default folder marks it as taken by another project, so the next free
    // name, with " 2" added, is used and the existing file keeps its text.
    testing::write_text(default_folder / "project.json", "{}");
    app.project_path = "";
    const auto folder = ensure_project_folder(app);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, music / "Velmora" / "Velmora Demo 2");
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(app.project_path, folder->string());
    EXPECT_EQ(testing::read_text(default_folder / "project.json"), "{}");
}

TEST_F(AudioClipMedia, EnsureProjectFolderCreatesAChosenFolderWithoutRewritingIt) {
    const fs::path chosen = temp / "deep" / "er" / "Song";
    // The blanks are ignored when the folder is created, but the stored string keeps them: a path
    // that is already set is not rewritten. The missing parents deep and er are created along the
    // way.
    app.project_path = " " + chosen.string() + " ";
    const auto folder = ensure_project_folder(app);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, chosen);
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(app.project_path, " " + chosen.string() + " ");
}

TEST_F(AudioClipMedia, EnsureProjectFolderReportsWhyItFailed) {
    // A regular file stands where a parent folder is needed, so the folder cannot be created. The
    // message then depends on the system, and the test asks just for some text.
    testing::write_text(temp / "a-file", "x");
    app.project_path = (temp / "a-file" / "Song").string();
    const auto blocked = ensure_project_folder(app);
    ASSERT_FALSE(blocked);
    EXPECT_FALSE(blocked.error().empty());

    ScopedEnv no_home("HOME", std::nullopt);
    ScopedEnv no_music("XDG_MUSIC_DIR", std::nullopt);
    app.project_path = "";
    const auto unavailable = ensure_project_folder(app);
    ASSERT_FALSE(unavailable);
    EXPECT_EQ(unavailable.error(), "Default project folder unavailable");
    // A failed call leaves the project path empty, so a later call can try the default folder
    // again.
    EXPECT_EQ(app.project_path, "");
}

TEST(LruOrderTest, TouchMovesAKeyToTheNewestEndOnce) {
    // The order runs from oldest to newest. Both copies of "a" are removed before one is added at
    // the end, which also repairs a list that holds duplicates. A key not in the list, such as
    // "d", is simply added.
    std::vector<std::string> order{"a", "b", "a", "c"};
    touch_lru_order(order, "a");
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
    touch_lru_order(order, "d");
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a", "d"}));
}

TEST(LruOrderTest, TrimDropsTheOldestKeysBeyondTheLimit) {
    std::map<std::string, float> cache{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    // The age order differs from the map's alphabetical order on purpose: with a limit of 2 the
    // oldest keys "c" and "a" go, whereas dropping from the front of the map would remove "a" and
    // "b".
    std::vector<std::string> order{"c", "a", "d", "b"};
    trim_lru_cache(cache, order, 0);  // no limit
    EXPECT_EQ(cache.size(), 4u);

    trim_lru_cache(cache, order, 2);
    EXPECT_EQ(cache, (std::map<std::string, float>{{"b", 2}, {"d", 4}}));
    EXPECT_EQ(order, (std::vector<std::string>{"d", "b"}));

    // Keys the list no longer knows cannot be dropped: trimming stops.
    cache["x"] = 9;
    cache["y"] = 9;
    order.clear();
    trim_lru_cache(cache, order, 1);
    // The cache still holds b, d, x and y although the limit is 1, because the empty order list
    // names no key to drop.
    EXPECT_EQ(cache.size(), 4u);
}

TEST_F(AudioClipMedia, DurationsAreMeasuredOnceAndKeyedByTheResolvedPath) {
    app.project_path = (temp / "Song").string();
    write_wav(temp / "Song" / "a.wav", 4000);
    const Clip clip = audio_clip(1, "a.wav");

    // 4000 frames at 8000 per second are 0.5 seconds.
    EXPECT_EQ(cached_audio_duration_secs(app, clip), std::optional<float>(0.5f));
    // The key is the full path, not the clip's "a.wav", so the same relative name under two
    // project folders cannot share an entry.
    const std::string key = (temp / "Song" / "a.wav").string();
    EXPECT_EQ(app.clip_caches.audio_duration_cache, (std::map<std::string, float>{{key, 0.5f}}));
    EXPECT_EQ(app.clip_caches.audio_duration_order, (std::vector<std::string>{key}));

    // Later look-ups come from the cache, not the file.
    fs::remove(temp / "Song" / "a.wav");
    EXPECT_EQ(cached_audio_duration_secs(app, clip), std::optional<float>(0.5f));
}

TEST_F(AudioClipMedia, AFailedMeasurementIsNeverCached) {
    app.project_path = temp.path().string();
    const Clip clip = audio_clip(1, "late.wav");
    // Neither late.wav nor garbage.flac exists at this point, and the third clip has no path at
    // all. None of them may leave a key in the map or in the order list, which have to stay in
    // step.
    EXPECT_FALSE(cached_audio_duration_secs(app, clip));
    EXPECT_FALSE(cached_audio_duration_secs(app, audio_clip(2, "garbage.flac")));
    Clip no_file;
    EXPECT_FALSE(cached_audio_duration_secs(app, no_file));
    EXPECT_TRUE(app.clip_caches.audio_duration_cache.empty());
    EXPECT_TRUE(app.clip_caches.audio_duration_order.empty());

    write_wav(temp / "late.wav", 8000);
    // The same clip now measures 8000 frames at 8000 per second, 1 second. A remembered failure
    // would still hide the file.
    EXPECT_EQ(cached_audio_duration_secs(app, clip), std::optional<float>(1.0f));
}

TEST_F(AudioClipMedia, TheDurationCacheKeepsThe512MostRecentlyUsedFiles) {
    app.project_path = temp.path().string();
    write_wav(temp / "source.wav", 800);
    // Makes 513 files, 0 to 512, one more than the cache keeps. Separate copies are needed because
    // entries are keyed by path.
    for (int i = 0; i <= 512; ++i) fs::copy_file(temp / "source.wav", temp / (std::to_string(i) + ".wav"));
    auto key = [&](int i) { return (temp / (std::to_string(i) + ".wav")).string(); };

    // Fills the cache exactly to its limit, with file 0 the oldest and file 511 the newest.
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(cached_audio_duration_secs(app, audio_clip(1, std::to_string(i) + ".wav")));
    EXPECT_EQ(app.clip_caches.audio_duration_cache.size(), 512u);
    // A look-up makes file 0 recent again, so file 1 is now the oldest.
    ASSERT_TRUE(cached_audio_duration_secs(app, audio_clip(1, "0.wav")));
    // The 513th file pushes out file 1, which leaves the order 2, 3, up to 511, then 0, then 512.
    ASSERT_TRUE(cached_audio_duration_secs(app, audio_clip(1, "512.wav")));

    EXPECT_EQ(app.clip_caches.audio_duration_cache.size(), 512u);
    EXPECT_EQ(app.clip_caches.audio_duration_order.size(), 512u);
    EXPECT_FALSE(app.clip_caches.audio_duration_cache.contains(key(1)));
    EXPECT_TRUE(app.clip_caches.audio_duration_cache.contains(key(0)));
    EXPECT_TRUE(app.clip_caches.audio_duration_cache.contains(key(512)));
    EXPECT_EQ(app.clip_caches.audio_duration_order.front(), key(2));
    EXPECT_EQ(app.clip_caches.audio_duration_order.back(), key(512));
}

TEST_F(AudioClipMedia, PreloadDecodesEachMissingFileOnceIntoTheSharedCache) {
    app.project_path = (temp / "Song").string();
    // The sample values are chosen for easy checks after decoding: 16384 / 32768 is 0.5 and -32768
    // / 32768 is -1.0.
    write_wav(temp / "Song" / "shared.wav", 100, 8000, 16384);
    write_wav(temp / "kit" / "kick.wav", 50, 44100, -32768);
    const std::string shared_key = (temp / "Song" / "shared.wav").string();
    const std::string sample_key = (temp / "kit" / "kick.wav").string();

    QuillSynthState sampler;
    QuillSynthSample kick_sample;
    kick_sample.path = sample_key;
    sampler.samples.push_back(kick_sample);
    // Clip 1 names the file relative to the project and clip 4 by its full path. Both resolve to
    // shared_key, so they must share one entry.
    use_tracks({{audio_clip(1, "shared.wav"), midi_clip(2), audio_clip(3, "missing.wav")},
                {audio_clip(4, shared_key)}});
    // The sampler's file belongs to no clip, so it reaches the cache only if the preload also
    // walks the samples of each track's quillsynth.
    app.project.tracks[1].quillsynth = sampler;

    Locked<AudioCache> cache{new_audio_cache(kAppCacheBytes, kAppCacheEntries)};
    preload_clip_audio(app, cache);

    SharedAudio shared = cache.lock()->get(shared_key);
    SharedAudio kick = cache.lock()->get(sample_key);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(kick, nullptr);
    // Two entries: the shared clip file and the kick. The MIDI clip has no file and the missing
    // one leaves nothing behind.
    EXPECT_EQ(cache.lock()->entry_count(), 2u);
    EXPECT_EQ(shared->sample_rate, 8000u);
    EXPECT_EQ(shared->samples, std::vector<float>(100, 0.5f));
    EXPECT_EQ(kick->samples, std::vector<float>(50, -1.0f));

    // Cached files are not decoded again; the missing one is tried again
    // and loads once it exists.
    write_wav(temp / "Song" / "missing.wav", 10);
    preload_clip_audio(app, cache);
    // Compares pointers, not samples: decoding the file again would give equal samples in a new
    // object.
    EXPECT_EQ(cache.lock()->get(shared_key), shared);
    EXPECT_EQ(cache.lock()->get(sample_key), kick);
    EXPECT_NE(cache.lock()->get((temp / "Song" / "missing.wav").string()), nullptr);
    EXPECT_EQ(cache.lock()->entry_count(), 3u);
}

TEST_F(AudioClipMedia, PreloadKeepsWhatTheCacheAlreadyHolds) {
    app.project_path = temp.path().string();
    write_wav(temp / "a.wav", 100);
    use_tracks({{audio_clip(1, "a.wav")}});
    Locked<AudioCache> cache;
    // One sample at 48000 differs from the 100 frames at 8000 on disk, and the pointer check below
    // shows that the held object was not replaced by the file's content.
    const auto held = std::make_shared<const DecodedAudio>(DecodedAudio{{0.25f}, 1, 48000});
    cache.lock()->insert((temp / "a.wav").string(), held);

    preload_clip_audio(app, cache);
    EXPECT_EQ(cache.lock()->get((temp / "a.wav").string()), held);
}

TEST_F(AudioClipMedia, ForgettingAPathDropsItFromEveryPathCache) {
    app.project_path = temp.path().string();
    write_wav(temp / "gone.wav", 800);
    write_wav(temp / "kept.wav", 800);
    use_tracks({{audio_clip(1, "gone.wav"), audio_clip(2, "kept.wav")}});
    ASSERT_TRUE(cached_audio_duration_secs(app, app.project.tracks[0].clips[0]));
    ASSERT_TRUE(cached_audio_duration_secs(app, app.project.tracks[0].clips[1]));
    // Uses the engine's own cache, since that is the one forget_path_caches clears through app.
    // Both files must be loaded here, or finding "gone" absent later would prove nothing.
    preload_clip_audio(app, app.engine->audio_cache);
    const std::string gone = (temp / "gone.wav").string();
    const std::string kept = (temp / "kept.wav").string();

    forget_path_caches(app, gone);

    EXPECT_EQ(app.clip_caches.audio_duration_cache, (std::map<std::string, float>{{kept, 0.1f}}));
    EXPECT_EQ(app.clip_caches.audio_duration_order, (std::vector<std::string>{kept}));
    // The lock is taken after forget_path_caches has returned, as that call works on the same
    // cache.
    auto cache = app.engine->audio_cache.lock();
    EXPECT_EQ(cache->get(gone), nullptr);
    EXPECT_NE(cache->get(kept), nullptr);
}

}  // namespace
}  // namespace velmora
