#pragma once
// Times whole main-window frames of an application without OpenGL, in a
// 1920 by 3600 window: tall enough for 64 rows of 52 points under the top
// panels. The panels size themselves over a few frames first.

#include <benchmark/benchmark.h>

#include "app/shell/daw_app.h"
#include "app/shell/main_frame_view.h"
#include "support/headless_imgui.h"

namespace velmora {

inline void measure_main_frames(benchmark::State& state, DawApp& app) {
    testing::HeadlessImGui imgui(ImVec2(1920.0f, 3600.0f));
    const WindowReport report{WindowRect{0, 0, 1920, 3600}, true};
    for (int i = 0; i < 4; ++i) imgui.frame([&] { update_frame(app, report); });
    for (auto _ : state) {
        ImDrawData* drawn = imgui.frame([&] { update_frame(app, report); });
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

}  // namespace velmora
