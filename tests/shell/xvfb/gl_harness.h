#pragma once
// A hidden GLFW window with the toolkit and its OpenGL renderer, drawing one
// frame at a time with premultiplied colours and reading its pixels back.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/shell/theme_view.h"

namespace velmora::testing {

using Pixel = std::array<int, 3>;

// A hidden GLFW window with the toolkit and its OpenGL renderer, drawing
// one frame at a time with premultiplied colours.
class GlHarness {
public:
    explicit GlHarness(int width = 320, int height = 240) : width_(width), height_(height) {
        if (glfwInit() != GLFW_TRUE) return;
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window_ = glfwCreateWindow(width_, height_, "pixels", nullptr, nullptr);
        if (window_ == nullptr) return;
        glfwMakeContextCurrent(window_);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        premultiply_font_atlas(ImGui::GetIO());
        ready_ = ImGui_ImplGlfw_InitForOpenGL(window_, false) && ImGui_ImplOpenGL3_Init("#version 150");
    }
    ~GlHarness() {
        if (ready_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplGlfw_Shutdown();
        }
        if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
        if (window_ != nullptr) glfwDestroyWindow(window_);
        glfwTerminate();
    }

    bool ready() const { return ready_; }

    // One frame over a clear colour; `draw` runs between NewFrame and Render.
    // `input` runs where the window's frame runs its test hook: after the
    // toolkit read the real input, before the frame sees it.
    void frame(DawApp& app, Pixel clear, const std::function<void()>& draw,
               const std::function<void(ImGuiIO&)>& input = {}) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        if (input) input(ImGui::GetIO());
        ImGui::NewFrame();
        apply_theme(app);
        paint_background(app);
        draw();
        ImGui::Render();
        glViewport(0, 0, width_, height_);
        glClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
        pixels_.assign(std::size_t(width_) * height_ * 4, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }

    // The pixel at (x, y) from the top left, as the toolkit counts.
    Pixel at(int x, int y) const {
        const std::size_t i = (std::size_t(height_ - 1 - y) * width_ + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }

    // For a person to look at when a test fails.
    void save(const std::filesystem::path& path) const {
        std::vector<std::uint8_t> flipped(pixels_.size());
        for (int y = 0; y < height_; ++y) {
            std::copy_n(pixels_.begin() + std::size_t(height_ - 1 - y) * width_ * 4, width_ * 4,
                        flipped.begin() + std::size_t(y) * width_ * 4);
        }
        stbi_write_png(path.c_str(), width_, height_, 4, flipped.data(), width_ * 4);
    }

private:
    int width_ = 320;
    int height_ = 240;
    GLFWwindow* window_ = nullptr;
    bool ready_ = false;
    std::vector<std::uint8_t> pixels_;
};

inline void expect_near(const Pixel& actual, const Pixel& expected, const char* what) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 1) << what << " channel " << c;
}

}  // namespace velmora::testing
