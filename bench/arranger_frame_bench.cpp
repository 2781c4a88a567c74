// One whole frame of the main window with the arranger showing, built
// without OpenGL: the update (bookkeeping, theme, panels, the arranger's
// painting and input) and ImGui::Render. 64 tracks and 1,000 clips (plain
// MIDI, looping MIDI and audio), every row and clip on screen. The time
// reported is the calling thread's CPU time per frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/daw_app.h"
#include "support/arranger_project.h"
#include "main_frames.h"
#include "scratch_home.h"
#include "app/engine_sync/engine_sync_commands.h"

namespace velmora {
namespace {

void BM_ArrangerFrame(benchmark::State& state) {
    ScratchHome home;
    auto app = std::make_unique<DawApp>();
    app->project.tracks = testing::arranger_tracks(64, 1000);
    sync_tracks_to_engine(*app);
    app->window.central_view = CentralView::Arranger;
    measure_main_frames(state, *app);
}
BENCHMARK(BM_ArrangerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
