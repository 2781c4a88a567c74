// The About window names the kind of build that runs, read from the build
// type the program was configured with.

#include <gtest/gtest.h>

#include <string>

#include "app/shell/build_type.h"
#include "app/shell/modal_windows_view.h"
#include "support/drawn_labels.h"
#include "support/headless_imgui.h"
#include "support/project_fixture.h"

namespace velmora {
namespace {

TEST(BuildType, NamesEachCMakeBuildTypeInAnyCase) {
    struct Case {
        const char* type;
        const char* label;
    };
    const Case cases[] = {
        {"Debug", "debug"},
        {"DEBUG", "debug"},
        {"Release", "release"},
        {"release", "release"},
        {"RelWithDebInfo", "release with debug info"},
        {"MinSizeRel", "release, optimised for size"},
        {"Coverage", "Coverage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(build_type_label(c.type), c.label);
    }
}

class AboutWindow : public testing::ProjectFixture {
protected:
    testing::HeadlessImGui imgui{ImVec2(1600.0f, 1000.0f)};
};

// This test is compiled with the same build type as the program: the
// compiler's own optimisation flag tells which kind it is.
TEST_F(AboutWindow, NamesTheBuildItRunsIn) {
    app->info_windows.show_about = true;
    // The window fits its content from its second frame.
    imgui.frame([&] { draw_about_window(*app); });
    imgui.frame([&] { draw_about_window(*app); });
    std::string build_line;
    for (const testing::DrawnText& run : testing::drawn_texts()) {
        if (run.text.starts_with("Build: ")) build_line = run.text;
    }
#if defined(__OPTIMIZE__)
    EXPECT_TRUE(build_line.starts_with("Build: release")) << build_line;
#else
    EXPECT_EQ(build_line, "Build: debug");
#endif
}

}  // namespace
}  // namespace velmora
