// Waveform pictures of audio clips: the application's caches and the
// painted columns.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/arranger/clip_waveform_columns.h"
#include "app/arranger/arranger_view.h"
#include "app/arranger/clip_waveform_view.h"
#include "app/media/audio_path_key.h"
#include "support/clip_fixtures.h"
#include "support/headless_imgui.h"
#include "support/sandboxed_app.h"
#include "support/sound_writer.h"
#include "app/arranger/waveform_picture_commands.h"
#include "app/clip_audio/audio_duration_cache_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_teardown_commands.h"

namespace velmora {
namespace {

using testing::audio;
using testing::track_of;

void write_tone(const std::filesystem::path& path, std::size_t frames, int rate = 1000, short level = 16384) {
    std::vector<short> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<short>(i % 2 ? level : -level);
    testing::write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, samples);
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ClipWaveformCaches : public testing::SandboxedApp {
protected:
    Clip clip_on(const std::filesystem::path& path) { return audio(1, 0.0f, 4.0f, path.string()); }
};

// Both kinds come from one read, are shared with the cache, and the same
// picture is handed out again.
TEST_F(ClipWaveformCaches, PicturesAreSharedNotCopied) {
    const auto path = temp.path() / "take.wav";
    write_tone(path, 2000);
    const Clip clip = clip_on(path);

    const SharedPeakList peaks = clip_waveform_peaks(app, clip);
    const SharedBandList bands = clip_waveform_bands(app, clip);
    ASSERT_TRUE(peaks && bands);
    EXPECT_EQ(peaks->size(), kWaveformPictureWidth);
    EXPECT_EQ(clip_waveform_peaks(app, clip).get(), peaks.get());
    EXPECT_EQ(clip_waveform_bands(app, clip).get(), bands.get());
    const std::string key = audio_path_key(path);
    EXPECT_EQ(app.clip_caches.waveform_peaks_cache.pictures.at(key).get(), peaks.get());
    EXPECT_EQ(app.clip_caches.waveform_bands_cache.pictures.at(key).get(), bands.get());
    EXPECT_EQ(app.clip_caches.waveform_peaks_cache.bytes(), kWaveformPictureWidth * 4);
    EXPECT_EQ(app.clip_caches.waveform_bands_cache.bytes(), kWaveformPictureWidth * 12);

    // A deleted file is forgotten; a replaced project starts empty.
    forget_path_caches(app, key);
    EXPECT_TRUE(app.clip_caches.waveform_peaks_cache.pictures.empty());
    EXPECT_TRUE(app.clip_caches.waveform_bands_cache.pictures.empty());
    ASSERT_TRUE(clip_waveform_peaks(app, clip));
    reset_project_runtime(app);
    EXPECT_TRUE(app.clip_caches.waveform_peaks_cache.pictures.empty());
    EXPECT_TRUE(app.clip_caches.waveform_bands_cache.pictures.empty());
}

// A failed picture is not read again until the file's size or modification
// time changes; then it is.
TEST_F(ClipWaveformCaches, FailedPictureIsRetriedOnlyWhenTheFileChanges) {
    const auto path = temp.path() / "take.wav";
    write_tone(path, 2000);
    const std::string good = read_bytes(path);
    // The same length, but the data chunk claims more than the file holds.
    std::string broken = good;
    const auto data = broken.find("data");
    ASSERT_NE(data, std::string::npos);
    broken[data + 6] = static_cast<char>(0x7f);
    write_bytes(path, broken);
    const auto stamped = std::filesystem::last_write_time(path);
    const Clip clip = clip_on(path);

    EXPECT_EQ(clip_waveform_peaks(app, clip), nullptr);
    EXPECT_EQ(clip_waveform_bands(app, clip), nullptr);

    // Repaired behind our back with size and time kept: still the failure.
    write_bytes(path, good);
    std::filesystem::last_write_time(path, stamped);
    EXPECT_EQ(clip_waveform_peaks(app, clip), nullptr);
    EXPECT_EQ(clip_waveform_bands(app, clip), nullptr);

    std::filesystem::last_write_time(path, stamped + std::chrono::seconds(2));
    EXPECT_NE(clip_waveform_peaks(app, clip), nullptr);
    EXPECT_NE(clip_waveform_bands(app, clip), nullptr);
    EXPECT_TRUE(app.clip_caches.waveform_peaks_cache.failures.empty());

    // A missing file is tried again once it appears.
    const auto later = temp.path() / "later.wav";
    const Clip waiting = clip_on(later);
    EXPECT_EQ(clip_waveform_peaks(app, waiting), nullptr);
    write_tone(later, 100);
    EXPECT_NE(clip_waveform_peaks(app, waiting), nullptr);
}

TEST_F(ClipWaveformCaches, LeastRecentlyDrawnFileIsDroppedPastTheLimit) {
    std::vector<Clip> clips;
    for (std::size_t i = 0; i <= kWaveformCacheLimit; ++i) {
        const auto path = temp.path() / ("take" + std::to_string(i) + ".wav");
        write_tone(path, 50);
        clips.push_back(clip_on(path));
    }
    const SharedPeakList first = clip_waveform_peaks(app, clips[0]);
    const SharedPeakList second = clip_waveform_peaks(app, clips[1]);
    // Drawing the first again makes the second the oldest.
    clip_waveform_peaks(app, clips[0]);
    for (std::size_t i = 2; i < clips.size(); ++i) ASSERT_TRUE(clip_waveform_peaks(app, clips[i]));

    EXPECT_EQ(app.clip_caches.waveform_peaks_cache.pictures.size(), kWaveformCacheLimit);
    EXPECT_EQ(app.clip_caches.waveform_peaks_cache.order.size(), kWaveformCacheLimit);
    EXPECT_EQ(clip_waveform_peaks(app, clips[0]).get(), first.get());
    const SharedPeakList again = clip_waveform_peaks(app, clips[1]);
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), second.get());
    EXPECT_EQ(*again, *second);
}

// ---- painted columns ----

struct PaintedLine {
    float x;
    float top;
    float bottom;
};

// The columns a paint call added to a draw list: four vertices each.
template <class Paint>
std::vector<PaintedLine> painted_lines(Paint&& paint) {
    testing::HeadlessImGui imgui;
    std::vector<PaintedLine> lines;
    imgui.frame([&] {
        ImDrawList* list = ImGui::GetForegroundDrawList();
        const int before = list->VtxBuffer.Size;
        paint(list);
        for (int v = before; v + 4 <= list->VtxBuffer.Size; v += 4) {
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (int k = 0; k < 4; ++k) {
                const ImVec2 p = list->VtxBuffer[v + k].pos;
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            // A column one pixel wide starting at its x.
            EXPECT_NEAR(x1 - x0, 1.0f, 1e-4f);
            lines.push_back({x0, y0, y1});
        }
    });
    return lines;
}

class ClipWaveformPainting : public testing::SandboxedApp {
protected:
    void SetUp() override { app.project.tempo_bpm = 120.0f; }
};

// Ten frames over 100 pixels: ten columns 10 pixels apart, each as tall as
// its frame's peak; the last column shows the file's end.
TEST_F(ClipWaveformPainting, KnownFileGivesOneColumnPerBucket) {
    const auto path = temp.path() / "ten.wav";
    const std::vector<short> samples = {3277, -6554, 9830, -13107, 16384, -19661, 22938, -26214, 29491, -32767};
    testing::write_shorts(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000, samples);
    // 10 ms at 120 BPM.
    const Clip clip = audio(7, 0.0f, 0.02f, path.string());
    const SharedPeakList peaks = clip_waveform_peaks(app, clip);
    ASSERT_TRUE(peaks);
    ASSERT_EQ(peaks->size(), 10u);

    const CanvasRect rect{100.0f, 50.0f, 200.0f, 90.0f};
    const auto lines = painted_lines(
        [&](ImDrawList* list) { paint_clip_waveform(app, list, rect, clip.id, peaks.get(), nullptr, clip, std::nullopt); });
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].x, 100.0f + 10.0f * static_cast<float>(i), 0.01f) << i;
        const float half = std::abs(static_cast<float>(samples[i])) / 32768.0f * 40.0f * 0.45f;
        EXPECT_NEAR(lines[i].top, 70.0f - half, 0.05f) << i;
        EXPECT_NEAR(lines[i].bottom, 70.0f + half, 0.05f) << i;
    }
}

TEST_F(ClipWaveformPainting, NoMoreThanOneColumnPerPixel) {
    const auto path = temp.path() / "long.wav";
    write_tone(path, 5000);
    const Clip clip = audio(3, 0.0f, 10.0f, path.string());
    const SharedPeakList peaks = clip_waveform_peaks(app, clip);
    const SharedBandList bands = clip_waveform_bands(app, clip);
    ASSERT_TRUE(peaks && bands);
    const auto lines = painted_lines([&](ImDrawList* list) {
        paint_clip_waveform(app, list, {0.0f, 0.0f, 100.5f, 30.0f}, clip.id, peaks.get(), bands.get(), clip,
                            std::nullopt);
    });
    ASSERT_EQ(lines.size(), 100u);
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].x - lines[i - 1].x, 1.0f);
}

// The arranger draws an audio clip's picture from the caches: one frame
// fills them, and the clip's body gets one column per pixel.
TEST_F(ClipWaveformPainting, ArrangerPaintsAudioClipsFromTheCaches) {
    const auto path = temp.path() / "take.wav";
    write_tone(path, 40000, 8000);
    app.project.tracks = {track_of({audio(1, 0.0f, 8.0f, path.string())})};
    sync_tracks_to_engine(app);

    const auto vertices = [&] {
        testing::HeadlessImGui imgui(ImVec2(1400.0f, 900.0f));
        int count = 0;
        imgui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
            ImGui::Begin("arranger", nullptr, ImGuiWindowFlags_NoDecoration);
            draw_arranger(app);
            ImGui::End();
        });
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; i < data->CmdListsCount; ++i) count += data->CmdLists[i]->VtxBuffer.Size;
        return count;
    };
    const int with_picture = vertices();
    const std::string key = audio_path_key(path);
    EXPECT_TRUE(app.clip_caches.waveform_peaks_cache.pictures.contains(key));
    EXPECT_TRUE(app.clip_caches.waveform_bands_cache.pictures.contains(key));

    // The same clip on a file without a picture: the placeholder instead.
    app.project.tracks[0].clips[0].audio_path = (temp.path() / "take.mp3").string();
    const int with_placeholder = vertices();
    // 8 beats of 22 pixels less 12 pixels of margin: 164 columns of four
    // vertices (656), against the placeholder's 42 points of about four.
    EXPECT_GT(with_picture - with_placeholder, 400) << with_picture << " " << with_placeholder;
}

// On a beat axis, only the clip's own beats carry the picture; it wraps
// over the source and starts at the clip's offset.
TEST(ClipWaveformColumns, BeatAxisPlacesTheClip) {
    const std::vector<float> peaks = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    // Beat 0 at x = 0, 10 pixels a beat; clip from beat 2 to beat 10 over a
    // 4-beat source starting 1 beat in.
    const ClipWaveformSpan span{.start_beats = 2.0f, .length_beats = 8.0f, .offset_beats = 1.0f, .time_factor = 1.0f,
                                .source_beats = 4.0f};
    const auto columns = waveform_columns({0.0f, 0.0f, 150.0f, 100.0f}, span, peaks, {}, WaveformBeatAxis{0.0f, 10.0f});
    ASSERT_EQ(columns.size(), 5u);  // one per bucket, 30 pixels apart
    const auto value = [&](std::size_t i) { return columns[i].half_height / 45.0f; };
    EXPECT_FLOAT_EQ(value(0), 0.0f);    // x 0: before the clip
    EXPECT_NEAR(value(1), 0.3f, 1e-5);  // x 30: clip beat 1, source beat 2
    EXPECT_NEAR(value(2), 0.2f, 1e-5);  // x 60: clip beat 4, source beat 5 wraps to 1
    EXPECT_NEAR(value(3), 0.5f, 1e-5);  // x 90: clip beat 7, source beat 8: the end of the second pass
    EXPECT_FLOAT_EQ(value(4), 0.0f);    // x 120: past the clip's end
    for (const WaveformColumn& c : columns) EXPECT_EQ(c.color, (Rgba8{200, 220, 255, 200}));

    // A time factor of 2 plays the source at half speed: x 30 (offset plus
    // clip beat, 2) reads source beat 1.
    ClipWaveformSpan slow = span;
    slow.time_factor = 2.0f;
    const auto stretched = waveform_columns({0.0f, 0.0f, 150.0f, 100.0f}, slow, peaks, {}, WaveformBeatAxis{0.0f, 10.0f});
    EXPECT_NEAR(stretched[1].half_height / 45.0f, 0.2f, 1e-5);
}

TEST(ClipWaveformColumns, BandLevelsColourTheColumns) {
    const std::vector<float> peaks = {0.0f, 1.0f};
    const BandList bands = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.25f}};
    const auto columns = waveform_columns({0.0f, 0.0f, 10.0f, 100.0f}, {.length_beats = 1.0f, .source_beats = 1.0f},
                                          peaks, bands, std::nullopt);
    ASSERT_EQ(columns.size(), 2u);
    // Silent: black at the lowest alpha; loud: red low, blue mid, green high.
    EXPECT_EQ(columns[0].color, (Rgba8{0, 0, 0, 40}));
    EXPECT_EQ(columns[1].color, (Rgba8{255, 63, 127, 129}));
}

TEST_F(ClipWaveformPainting, ClipWithoutPictureGetsThePlaceholderWave) {
    const Clip clip = audio(5, 0.0f, 4.0f, (temp.path() / "song.mp3").string());
    EXPECT_EQ(clip_waveform_peaks(app, clip), nullptr);
    EXPECT_EQ(clip_waveform_bands(app, clip), nullptr);
    const auto points = placeholder_wave_points({0.0f, 0.0f, 480.0f, 40.0f}, clip.id);
    ASSERT_EQ(points.size(), 49u);  // every 10 pixels, both ends included
    for (const CanvasPoint& p : points) {
        EXPECT_GE(p.y, 10.0f);
        EXPECT_LE(p.y, 30.0f);
    }
    testing::HeadlessImGui imgui;
    imgui.frame([&] {
        ImDrawList* list = ImGui::GetForegroundDrawList();
        const int before = list->VtxBuffer.Size;
        paint_clip_waveform(app, list, {0.0f, 0.0f, 480.0f, 40.0f}, clip.id, nullptr, nullptr, clip, std::nullopt);
        EXPECT_GT(list->VtxBuffer.Size, before);
    });
}

}  // namespace
}  // namespace velmora
