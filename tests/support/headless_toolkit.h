#pragma once
// A toolkit context without a window: frames build their draw lists and
// render them to nothing, so views run in plain tests.

#include <imgui.h>

namespace velmora::testing {

class HeadlessToolkit {
public:
    explicit HeadlessToolkit(ImVec2 display) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessToolkit() { ImGui::DestroyContext(); }
    HeadlessToolkit(const HeadlessToolkit&) = delete;
    HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;
};

}  // namespace velmora::testing
