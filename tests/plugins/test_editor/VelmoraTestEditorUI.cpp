// The test editor's interface: it paints one colour over its whole window
// and, every few idle ticks of its host, asks for the next size of the
// script in VELMORA_TEST_EDITOR_SIZES ("400x300,240x160,150x80": grow,
// shrink, below the host window's minimum), one step at a time.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "DistrhoUI.hpp"

START_NAMESPACE_DISTRHO

// 0x3366CC, a colour no X server paints by default.
constexpr float kRed = 0x33 / 255.0f;
constexpr float kGreen = 0x66 / 255.0f;
constexpr float kBlue = 0xCC / 255.0f;
constexpr int kTicksPerStep = 5;

std::vector<std::pair<uint, uint>> size_script() {
    std::vector<std::pair<uint, uint>> sizes;
    const char* text = std::getenv("VELMORA_TEST_EDITOR_SIZES");
    if (text == nullptr) return sizes;
    std::string rest(text);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        const std::size_t cross = item.find('x');
        if (cross != std::string::npos) {
            sizes.emplace_back(static_cast<uint>(std::strtoul(item.c_str(), nullptr, 10)),
                               static_cast<uint>(std::strtoul(item.c_str() + cross + 1, nullptr, 10)));
        }
        if (comma == std::string::npos) break;
        rest.erase(0, comma + 1);
    }
    return sizes;
}

class VelmoraTestEditorUI final : public UI {
public:
    VelmoraTestEditorUI() : UI(DISTRHO_UI_DEFAULT_WIDTH, DISTRHO_UI_DEFAULT_HEIGHT), script_(size_script()) {}

protected:
    void parameterChanged(uint32_t, float) override {}

    void onDisplay() override {
        glClearColor(kRed, kGreen, kBlue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void uiIdle() override {
        if (next_step_ >= script_.size()) return;
        if (++ticks_ < kTicksPerStep) return;
        ticks_ = 0;
        const auto [width, height] = script_[next_step_++];
        setSize(width, height);
    }

private:
    std::vector<std::pair<uint, uint>> script_;
    std::size_t next_step_ = 0;
    int ticks_ = 0;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraTestEditorUI)
};

UI* createUI() { return new VelmoraTestEditorUI(); }

END_NAMESPACE_DISTRHO
