// The piano roll showing a clip of 20,000 notes: one whole frame of the roll
// built without OpenGL (layout, input, painting and ImGui::Render), and the
// note hit test at the pointer. The clip spans 2,500 beats, so a frame looks
// at every note and draws the few hundred in view; the dense variant puts all
// 20,000 in view. Times are the calling thread's CPU time.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/engine_sync/engine_sync_commands.h"
#include "app/model/clip.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/piano_roll/piano_roll_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/daw_app_commands.h"
#include "scratch_home.h"
#include "support/headless_imgui.h"

namespace velmora {
namespace {

constexpr std::size_t kNotes = 20'000;
const ImVec2 kDisplay(1920.0f, 1080.0f);
// Over the grid, on a row that holds notes.
const ImVec2 kPointer(900.0f, 600.0f);

std::vector<PianoRollNote> many_notes(float beats) {
    std::vector<PianoRollNote> notes;
    notes.reserve(kNotes);
    const float step = beats / static_cast<float>(kNotes);
    for (std::size_t i = 0; i < kNotes; ++i) {
        const auto pitch = static_cast<std::uint8_t>(36 + (i * 7) % 48);
        const float length = 0.25f * static_cast<float>(1 + i % 8);
        notes.push_back(new_piano_roll_note(static_cast<float>(i) * step, length, pitch,
                                            static_cast<std::uint8_t>(40 + i % 88)));
    }
    return notes;
}

std::unique_ptr<DawApp> app_with_clip(float beats) {
    auto app = std::make_unique<DawApp>();
    Track track;
    track.name = "Notes";
    track.clips.push_back(new_midi_clip(1, 0, 0.0f, beats, "Notes", many_notes(beats)));
    app->project.tracks = {std::move(track)};
    clear_project_selection(*app);
    app->selected_clip = 1;
    sync_tracks_to_engine(*app);
    // A few selected notes, as while editing.
    app->piano_roll.selected_notes = {0, 10, 100, 1000};
    return app;
}

void roll_frame(testing::HeadlessImGui& imgui, DawApp& app) {
    imgui.io().MousePos = kPointer;
    imgui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(kDisplay);
        ImGui::Begin("piano roll", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw_piano_roll(app, ClipLocation{0, 0});
        ImGui::End();
    });
}

void measure_roll_frames(benchmark::State& state, float beats) {
    ScratchHome home;
    auto app = app_with_clip(beats);
    testing::HeadlessImGui imgui(kDisplay);
    for (int i = 0; i < 4; ++i) roll_frame(imgui, *app);
    for (auto _ : state) {
        roll_frame(imgui, *app);
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}

void BM_PianoRollFrame(benchmark::State& state) { measure_roll_frames(state, 2500.0f); }
BENCHMARK(BM_PianoRollFrame)->Unit(benchmark::kMillisecond);

void BM_PianoRollFrameAllNotesInView(benchmark::State& state) { measure_roll_frames(state, 70.0f); }
BENCHMARK(BM_PianoRollFrameAllNotesInView)->Unit(benchmark::kMillisecond);

void BM_PianoRollHitTest(benchmark::State& state) {
    const std::vector<PianoRollNote> notes = many_notes(2500.0f);
    PianoRollState view;
    const PianoRollLayout layout = piano_roll_layout({0.0f, 0.0f}, kDisplay.x, kDisplay.y);
    const PianoGrid grid = piano_grid_for(view, layout.grid, 0.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hit_test_notes(notes, grid, {kPointer.x, kPointer.y}));
    }
}
BENCHMARK(BM_PianoRollHitTest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
