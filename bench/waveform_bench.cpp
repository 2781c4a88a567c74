// Waveform pictures: computing them from a long file, and painting 1,000
// visible audio clips a frame. CPU time of the calling thread.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/arranger/clip_waveform_view.h"
#include "app/media/waveform_pictures.h"
#include "app/shell/daw_app.h"
#include "support/arranger_project.h"
#include "support/headless_imgui.h"
#include "main_frames.h"
#include "scratch_home.h"
#include "app/arranger/waveform_picture_commands.h"
#include "app/engine_sync/engine_sync_commands.h"

namespace velmora {
namespace {

// A stereo 16-bit WAV at 44.1 kHz of `seconds`, a decaying tone per beat.
std::filesystem::path write_stereo_wav(const std::filesystem::path& folder, int seconds) {
    const auto path = folder / ("song" + std::to_string(seconds) + ".wav");
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    info.channels = 2;
    info.samplerate = 44100;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Holds one second, 88,200 interleaved values, and is written again for each second, so a
    // 600-second file of about 106 MB never sits in memory whole.
    std::vector<short> block(2 * 44100);
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < 44100; ++i) {
            // The decay restarts every 22,050 samples, twice a second, which is one beat at 120
            // bpm. It has fallen to about 0.004 by the end of the beat.
            const float envelope = std::exp(-static_cast<float>(i % 22050) / 4000.0f);
            // 0.0627 radians a sample is about 440 Hz at 44.1 kHz.
            const float tone = std::sin(static_cast<float>(i) * 0.0627f) * envelope;
            // The two channels differ in level, and both peaks stay below the 32,767 a short can
            // hold.
            block[2 * i] = static_cast<short>(tone * 20000.0f);
            block[2 * i + 1] = static_cast<short>(tone * 15000.0f);
        }
        // sf_write_short counts single values, not frames, so the size of the whole block is right
        // for both channels.
        sf_write_short(file, block.data(), static_cast<sf_count_t>(block.size()));
    }
    // Closing completes the file, so it has to happen before a caller reads the path.
    sf_close(file);
    return path;
}

// The order of the members matters: `path` is initialised by writing into `folder`, which must
// exist by then.
struct LongFile {
    ScratchHome folder;
    std::filesystem::path path = write_stereo_wav(folder.path, 600);
};

LongFile& long_file() {
    // Written on the first call and shared by the benchmarks of the long file, then removed with
    // its folder at exit.
    static LongFile file;
    return file;
}

void BM_WaveformPeaks10MinStereo16(benchmark::State& state) {
    // Fetched before the loop, so that writing ten minutes of audio is not timed.
    const auto& path = long_file().path;
    for (auto _ : state) {
        auto peaks = compute_waveform_peaks(path, kWaveformPictureWidth);
        // Keeps the compiler from dropping a result that nothing reads.
        benchmark::DoNotOptimize(peaks);
    }
}
BENCHMARK(BM_WaveformPeaks10MinStereo16)->Unit(benchmark::kMillisecond);

void BM_WaveformPeaksAndBands10MinStereo16(benchmark::State& state) {
    const auto& path = long_file().path;
    for (auto _ : state) {
        // Uses the same file and width as the benchmark above, so the two times can be compared
        // directly.
        auto pictures = compute_waveform_pictures(path, kWaveformPictureWidth, {});
        benchmark::DoNotOptimize(pictures);
    }
}
BENCHMARK(BM_WaveformPeaksAndBands10MinStereo16)->Unit(benchmark::kMillisecond);

// 64 tracks of audio clips, 1,000 in all, every one on screen and drawing
// the picture of one real file.
std::unique_ptr<DawApp> audio_clip_app(const std::filesystem::path& wav) {
    auto app = std::make_unique<DawApp>();
    app->project.tracks = testing::arranger_tracks(64, 1000);
    for (Track& track : app->project.tracks) {
        for (Clip& clip : track.clips) {
            // The generated clips keep their places and ids. Only their content is exchanged, with
            // the MIDI data cleared so that none is left beside the audio path.
            clip.is_midi = false;
            clip.midi_notes.clear();
            clip.midi_source_beats.reset();
            clip.audio_path = wav.string();
        }
    }
    // Comes after the clips are changed, so the engine is given the audio clips and not the
    // generated ones.
    sync_tracks_to_engine(*app);
    app->window.central_view = CentralView::Arranger;
    return app;
}

// The waveforms alone: each clip's pictures from the caches and its columns
// painted, as the arranger does for a 44-pixel-wide clip.
void BM_PaintWaveforms1000Clips(benchmark::State& state) {
    // Declared before the app so that it is destroyed after it, and the WAV exists for as long as
    // the app may read it.
    ScratchHome folder;
    const auto wav = write_stereo_wav(folder.path, 4);
    testing::HeadlessImGui imgui(ImVec2(1920.0f, 3600.0f));
    auto app = audio_clip_app(wav);
    std::size_t columns = 0;
    for (auto _ : state) {
        imgui.frame([&] {
            ImDrawList* list = ImGui::GetForegroundDrawList();
            // The list may already hold vertices, so only the difference is counted.
            const int before = list->VtxBuffer.Size;
            for (const Track& track : app->project.tracks) {
                float y = 40.0f;
                for (const Clip& clip : track.clips) {
                    // 22 pixels a beat from x = 200: a clip at beat 4 starts at 288 and is painted
                    // from 294 to 326, with 6 pixels left free on either side. The axis passed
                    // below must carry the same origin and scale.
                    const float x = 200.0f + clip.start_beats * 22.0f;
                    // Both lists are held in locals while paint_clip_waveform works with the plain
                    // pointers taken from them.
                    const SharedPeakList peaks = clip_waveform_peaks(*app, clip);
                    const SharedBandList bands = clip_waveform_bands(*app, clip);
                    paint_clip_waveform(*app, list, {x + 6.0f, y, x + 44.0f - 6.0f, y + 22.0f}, clip.id, peaks.get(),
                                        bands.get(), clip, WaveformBeatAxis{200.0f, 22.0f});
                }
                y += 52.0f;
            }
            // Despite its name this is a number of vertices. It is overwritten in each frame, so
            // the counter shows the last one.
            columns = static_cast<std::size_t>(list->VtxBuffer.Size - before);
        });
    }
    state.counters["vertices"] = static_cast<double>(columns);
}
BENCHMARK(BM_PaintWaveforms1000Clips)->Unit(benchmark::kMillisecond);

// The whole main-window frame with the 1,000 audio clips in the arranger.
void BM_ArrangerFrame1000AudioClips(benchmark::State& state) {
    ScratchHome folder;
    // The folder is again declared first, to outlive the app that reads the file.
    auto app = audio_clip_app(write_stereo_wav(folder.path, 4));
    measure_main_frames(state, *app);
    // All the clips name one file, so this shows how many cached pictures that file took.
    state.counters["pictures"] = static_cast<double>(app->clip_caches.waveform_peaks_cache.pictures.size());
}
BENCHMARK(BM_ArrangerFrame1000AudioClips)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
