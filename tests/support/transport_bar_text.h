#pragma once
// The text the transport bar draws in one headless frame, as the toolkit's
// text log sees it.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/transport/transport_bar_view.h"
#include "support/headless_imgui.h"

namespace velmora::testing {

inline std::string transport_bar_text(DawApp& app) {
    HeadlessImGui imgui;
    std::string drawn;
    imgui.frame([&] {
        ImGui::Begin("bar");
        ImGui::LogToBuffer();
        draw_transport_bar(app);
        drawn = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
    });
    return drawn;
}

}  // namespace velmora::testing
