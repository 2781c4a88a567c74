// The real executable's start: the render dispatch, the window path without a
// display, and the log lines before either.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/child_process.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::ChildOutcome;
using testing::EnvChange;
using testing::exec_body;
using testing::run_in_child;
using testing::TempFolder;

const std::string kUsage = "Usage: Velmora render <project_folder> <output_folder> [wav|ogg|flac]";

class EntryTest : public ::testing::Test {
protected:
    // No display, settings in the temporary folder, the working directory not
    // a runtime root.
    ChildOutcome run_velmora(std::vector<std::string> args, std::vector<EnvChange> env = {}) {
        env.insert(env.begin(), {{"DISPLAY", std::nullopt},
                                 {"WAYLAND_DISPLAY", std::nullopt},
                                 {"APPDATA", (temp / "appdata").string()},
                                 {"HOME", (temp / "home").string()},
                                 {"SPDLOG_LEVEL", std::nullopt}});
        return run_in_child(temp.path(), exec_body(VELMORA_EXECUTABLE, std::move(args), std::move(env)));
    }

    TempFolder temp;
};

TEST_F(EntryTest, RenderWithTooFewArgumentsLogsTheUsageAndExitsOne) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"render"}, {"render", "project-folder"}}) {
        SCOPED_TRACE(args.size());
        const ChildOutcome outcome = run_velmora(args);

        EXPECT_TRUE(outcome.exited_with(1)) << outcome.wait_status;
        const std::string& err = outcome.stderr_text;
        const auto failed = err.find("[velmora_app::entry] [error] Render failed: " + kUsage + "\n");
        ASSERT_NE(failed, std::string::npos) << err;
        // The runtime root is settled before the command line is looked at.
        const auto cwd_line = err.find("[velmora_app::entry] [info] runtime cwd(before): ");
        ASSERT_NE(cwd_line, std::string::npos) << err;
        EXPECT_LT(cwd_line, failed);
        EXPECT_EQ(err.find("Error: "), std::string::npos) << err;
    }
}

TEST_F(EntryTest, OtherArgumentsOpenTheWindowAndItsFailureIsReported) {
    // Without a display the window cannot open: that failure shows the window
    // path was taken, and is reported as "Error: ..." with exit code 1.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"Render", "a", "b"}, {"RENDER"}, {"export", "a", "b"}}) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
        const ChildOutcome outcome = run_velmora(args);

        EXPECT_TRUE(outcome.exited_with(1)) << outcome.wait_status;
        EXPECT_NE(outcome.stderr_text.find("\nError: Could not start GLFW: "), std::string::npos)
            << outcome.stderr_text;
        EXPECT_EQ(outcome.stderr_text.find("Render failed"), std::string::npos) << outcome.stderr_text;
    }
}

TEST_F(EntryTest, LogLevelsComeFromTheEnvironment) {
    const ChildOutcome outcome = run_velmora({"render"}, {{"SPDLOG_LEVEL", "warn"}});

    EXPECT_TRUE(outcome.exited_with(1));
    EXPECT_EQ(outcome.stderr_text.find("[info]"), std::string::npos) << outcome.stderr_text;
    EXPECT_NE(outcome.stderr_text.find("Render failed: " + kUsage), std::string::npos) << outcome.stderr_text;
}

}  // namespace
}  // namespace velmora
