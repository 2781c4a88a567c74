/*
 * Runs template listing and loading against folders written below a temporary working directory,
 * plus one template read from the source tree. A test writes a template with add_template, then
 * passes its path to load_template and checks the application object. A successful load has to
 * replace the project and also reset what belonged to the earlier one, such as its path and the
 * changed flag. A failed load has to leave the open project in place.
 */
#include <gtest/gtest.h>

#include "app/project/templates.h"
#include "support/project_fixture.h"
#include "app/project_commands/template_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

class Templates : public testing::ProjectFixture {
protected:
    fs::path templates() const { return temp_ / "cwd/assets/templates"; }

    void add_template(const std::string& name, ProjectState project) { write_project(templates() / name, project); }

    // An empty name lets the load tests see the folder name take over, while a filled one has to
    // survive the load.
    static ProjectState small_project(const std::string& name) {
        ProjectState project;
        project.name = name;
        project.tempo_bpm = 100.0f;
        Track track;
        track.name = "T";
        track.instrument_params = params_named({"Gain"});
        track.instrument_path = "synths/Missing/Missing.vst3";
        project.tracks = {track};
        return project;
    }
};

TEST_F(Templates, ListsFoldersWithAProjectFileByName) {
    EXPECT_TRUE(list_templates().empty());
    add_template("Lo_Fi", small_project(""));
    add_template("beats", small_project(""));
    // Neither of these may be listed: one folder holds no project.json, and the other entry is a
    // file directly in the templates folder. Of four entries, two remain.
    fs::create_directories(templates() / "Empty");
    write_text(templates() / "stray.json", "{}");
    const auto entries = list_templates();
    ASSERT_EQ(entries.size(), 2u);
    // Underscores are shown as spaces. Capitals sort before small letters here; an order that
    // ignores case would put beats first.
    EXPECT_EQ(entries[0].display_name, "Lo Fi");
    EXPECT_EQ(entries[0].path, (templates() / "Lo_Fi").string());
    EXPECT_EQ(entries[1].display_name, "beats");
}

TEST_F(Templates, LoadingStartsAnUnsavedUnchangedProject) {
    ProjectState project = small_project("");
    project.tracks[0].clips = {};
    project.tracks[0].midi_notes = {new_piano_roll_note(1, 1, 60, 100)};
    add_template("Lo_Fi", project);
    // The old path and the changed flag are set first, so the checks below fail if loading doesn't
    // reset them.
    app->project_path = "/old";
    mark_dirty(*app);
    ASSERT_TRUE(load_template(*app, (templates() / "Lo_Fi").string()).ok());
    EXPECT_EQ(app->project.name, "Lo Fi");
    EXPECT_EQ(app->project_path, "");
    EXPECT_FALSE(app->dirty);
    EXPECT_EQ(app->status_text, "Template loaded");
    EXPECT_TRUE(app->settings.recent_projects.empty());
    EXPECT_EQ(app->project.tracks[0].instrument_path, "synths/Missing/Missing.vst3");  // kept, not cleared
    EXPECT_EQ(app->project.node_routes.size(), 1u);  // the default routes
    ASSERT_EQ(app->project.tracks[0].clips.size(), 1u);  // track notes moved into a clip
    EXPECT_EQ(app->project.tempo_bpm, 100.0f);
}

TEST_F(Templates, PathOfTheProjectFileWorksToo) {
    add_template("Named", small_project("Named Song"));
    ASSERT_TRUE(load_template(*app, (templates() / "Named/project.json").string()).ok());
    EXPECT_EQ(app->project.name, "Named Song");
}

TEST_F(Templates, FailuresLeaveTheOpenProjectAlone) {
    app->project.name = "Open";
    fs::create_directories(templates() / "Empty");
    const auto missing = load_template(*app, (templates() / "Empty").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Template project.json missing");
    // This project file exists but its JSON ends after the opening brace, so the load fails at
    // reading rather than at finding the file.
    write_text(templates() / "Broken/project.json", "{");
    EXPECT_FALSE(load_template(*app, (templates() / "Broken").string()).ok());
    EXPECT_EQ(app->project.name, "Open");
}

TEST_F(Templates, ShippedTemplateLoads) {
    const fs::path shipped = fs::path(VELMORA_SOURCE_DIR) / "assets/templates/Starter_Song";
    ASSERT_TRUE(load_template(*app, shipped.string()).ok()) << app->status_text;
    EXPECT_EQ(app->project.name, "Starter Song");
    EXPECT_EQ(app->project.tracks.size(), 2u);
    EXPECT_FALSE(app->project.tracks[0].midi_notes.empty());
}

}  // namespace
}  // namespace velmora
