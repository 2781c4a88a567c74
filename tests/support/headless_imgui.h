#pragma once
// A Dear ImGui context that builds whole frames without a window or OpenGL:
// the display size is set, the font atlas is built into memory (never
// uploaded), and a frame is NewFrame, the caller's drawing, Render. Tests and
// benchmarks read the windows, items and draw lists the frame produced.
//
//     HeadlessImGui imgui;
//     imgui.frame([&] { draw_something(app); });
//     const ImDrawData* drawn = ImGui::GetDrawData();

#include <imgui.h>

#include <functional>
#include <utility>

namespace velmora::testing {

class HeadlessImGui {
public:
    // `before_atlas` runs once on the fresh context before the font atlas is
    // built: the place to add fonts (the application's own, say).
    explicit HeadlessImGui(ImVec2 display_size = ImVec2(1600.0f, 1000.0f),
                           const std::function<void(ImGuiIO&)>& before_atlas = {})
        : previous_(ImGui::GetCurrentContext()), context_(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = display_size;
        io.DeltaTime = 1.0f / 60.0f;
        // As the window's OpenGL 3 renderer does: a draw list may pass 65,536
        // vertices (a full arranger does), drawn in parts.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        if (before_atlas) before_atlas(io);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessImGui() {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(previous_);
    }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    ImGuiIO& io() { return ImGui::GetIO(); }

    // One frame: NewFrame, `draw`, Render. Input set on io() before the call
    // is what the frame sees.
    template <class Draw>
    ImDrawData* frame(Draw&& draw) {
        ImGui::NewFrame();
        std::forward<Draw>(draw)();
        ImGui::Render();
        return ImGui::GetDrawData();
    }

private:
    ImGuiContext* previous_;
    ImGuiContext* context_;
};

}  // namespace velmora::testing
