// Rename Project: the name changes, the folder does not.

#include <gtest/gtest.h>

#include "support/project_fixture.h"
#include "app/project_commands/project_rename_commands.h"
#include "app/project_commands/project_save_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using ProjectRename = testing::ProjectFixture;

// Renames a project in two steps: begin_project_rename copies the current name into the window's
// text and shows the window, and apply_project_rename takes the edited text back. The tests change
// that text in between, as a user would.
TEST_F(ProjectRename, BeginCopiesTheNameIntoTheOpenWindow) {
    begin_project_rename(*app);
    EXPECT_EQ(app->rename.rename_project_text, "Velmora Demo");
    EXPECT_TRUE(app->rename.show_rename_project);
}

TEST_F(ProjectRename, ApplyTakesTheTrimmedNameAndMarksTheProjectChanged) {
    const std::string song = folder("Song").string();
    app->project_path = song;
    begin_project_rename(*app);
    // Spaces in front and a space and a tab behind: trimming must remove both kinds and leave
    // "Demo".
    app->rename.rename_project_text = "  Demo \t";
    apply_project_rename(*app);

    EXPECT_EQ(app->project.name, "Demo");
    EXPECT_TRUE(app->dirty);
    EXPECT_EQ(app->status_text, "Project renamed");
    EXPECT_FALSE(app->rename.show_rename_project);
    EXPECT_EQ(app->project_path, song);

    // The folder keeps its name; the next save writes the new name.
    ASSERT_TRUE(save_project(*app).ok());
    EXPECT_EQ(app->project_path, song);
    // The quotes are part of the search. The old name "Velmora Demo" has no quote right before
    // Demo, so it cannot match.
    EXPECT_NE(testing::read_text(folder("Song") / "project.json").find("\"Demo\""), std::string::npos);
}

TEST_F(ProjectRename, BlankNameDoesNothing) {
    for (const char* blank : {"", "   ", "\t\n"}) {
        // Begin refills the text with the project name, so the blank must be set after it.
        begin_project_rename(*app);
        app->rename.rename_project_text = blank;
        app->status_text = "before";
        apply_project_rename(*app);
        EXPECT_EQ(app->project.name, "Velmora Demo") << '"' << blank << '"';
        EXPECT_EQ(app->status_text, "before");
        EXPECT_FALSE(app->dirty);
    }
}

}  // namespace
}  // namespace velmora
