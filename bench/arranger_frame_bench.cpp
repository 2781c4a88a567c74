// One whole frame of the main window with the arranger showing, built
// without OpenGL: the update (bookkeeping, theme, panels, the arranger's
// painting and input) and ImGui::Render. 64 tracks and 1,000 clips (plain
// MIDI, looping MIDI and audio), every row and clip on screen. The time
// reported is the calling thread's CPU time per frame.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/daw_app.h"
#include "app/shell/main_frame_view.h"
#include "support/arranger_project.h"
#include "support/headless_imgui.h"

namespace velmora {
namespace {

// Settings and folders of the benchmark's own, never the user's.
struct ScratchHome {
    std::filesystem::path path;
    ScratchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        setenv("APPDATA", (path / "appdata").c_str(), 1);
    }
    ~ScratchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void BM_ArrangerFrame(benchmark::State& state) {
    ScratchHome home;
    // Tall enough for 64 rows of 52 points under the top panels.
    testing::HeadlessImGui imgui(ImVec2(1920.0f, 3600.0f));
    auto app = std::make_unique<DawApp>();
    app->project.tracks = testing::arranger_tracks(64, 1000);
    app->sync_tracks_to_engine();
    app->central_view = CentralView::Arranger;
    const WindowReport report{WindowRect{0, 0, 1920, 3600}, true};
    // Panels size themselves over the first frames.
    for (int i = 0; i < 4; ++i) imgui.frame([&] { update_frame(*app, report, nullptr); });

    for (auto _ : state) {
        ImDrawData* drawn = imgui.frame([&] { update_frame(*app, report, nullptr); });
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(BM_ArrangerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
