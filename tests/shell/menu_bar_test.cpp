// The menu row and the view tabs in headless frames, driven by the pointer:
// what their items set, the status texts they leave, which items are
// disabled and which menus stay open.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/shell/menu_bar_view.h"
#include "app/shell/menu_commands.h"
#include "app/shell/recent_projects_menu.h"
#include "app/shell/view_tabs_view.h"
#include "support/clip_fixtures.h"
#include "support/fake_audio_devices.h"
#include "support/headless_imgui.h"
#include "support/scripted_file_picker.h"
#include "support/temp_folder.h"
#include "support/throwing_file_picker.h"
#include "app/project_commands/project_new_commands.h"
#include "app/transport/recording_capture_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Finds widgets by rebuilding the ImGui ids they are drawn under and sweeping a simulated pointer
// until ImGui reports that id as hovered. The fixture holds pointer and button between frames;
// frame() feeds them to ImGui, draws the menu row and the tabs and carries out the menu's request,
// and the tests then read flags, status text and pending action from the application. Item ids are
// seeded from the open popup's window, so a menu has to be open before its items can be looked up.
// Here the hash of one path part seeds the next, as nested PushID calls do.
ImGuiID id_in(ImGuiID seed, const std::vector<std::string>& path) {
    for (const std::string& part : path) seed = ImHashStr(part.c_str(), 0, seed);
    return seed;
}
// Hashes the bytes of the int, as ImGui's PushID(int) does, so the result matches list rows that
// are pushed by their index.
ImGuiID index_id(ImGuiID seed, int index) { return ImHashData(&index, sizeof index, seed); }

// The popup opened last is at the back of the stack, so with a submenu open this is the submenu
// and not its parent. The window stays null until the popup has been drawn for the first time, so
// null can also mean "opened but not drawn yet".
const ImGuiWindow* open_popup() {
    const ImGuiContext& g = *GImGui;
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

// The menu row and the view tabs as the main window stacks them, with a
// pointer that finds items by hovering them.
class MenuFrames : public ::testing::Test {
protected:
    // The scripted picker is in place before the first frame, so a command that asks for a file
    // gets its scripted answer.
    void SetUp() override { app->file_picker = picker; }

    // One frame with the present pointer and button. They go into the io before the frame begins,
    // because ImGui works out the hovered window and the button's changes at the start of a frame.
    void frame() {
        ImGuiIO& io = imgui.io();
        io.MousePos = pointer;
        io.MouseDown[0] = button;
        imgui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(1600.0f, 40.0f));
            ImGui::Begin("menu_bar", nullptr, ImGuiWindowFlags_NoDecoration);
            const MenuBarRequest request = menu_bar(*app);
            ImGui::End();
            // menu_bar() only returns what was asked for. Carrying it out after End() means the
            // command runs once the menu window is finished, and the tabs drawn below already show
            // its effect in the same frame.
            carry_out_menu_request(*app, request);
            ImGui::SetNextWindowPos(ImVec2(0.0f, 40.0f));
            ImGui::SetNextWindowSize(ImVec2(1600.0f, 40.0f));
            ImGui::Begin("view_tabs", nullptr, ImGuiWindowFlags_NoDecoration);
            view_tabs_row(*app);
            ImGui::End();
        });
    }

    // Hover, press and release need a frame apiece, since ImGui sees a click as a change of the
    // button between frames. The last frame lets a popup that has just opened be drawn at its
    // measured size, as ImGui hides an auto-sized window while it measures it.
    void click_at(ImVec2 at) {
        pointer = at;
        frame();
        button = true;
        frame();
        button = false;
        frame();
        frame();
    }

    // Walks the pointer over the area, top down, until the item is hovered
    // (disabled items count too); none when it is not there.
    std::optional<ImVec2> find(ImGuiID item, ImRect area, ImVec2 step) {
        // Samples the centres of cells of the step's size: a strip 48 wide with a step of 8 is
        // probed at 4, 12, 20, 28, 36 and 44. The step must stay smaller than the item or the
        // sweep can jump over it. An empty area runs no frame at all.
        for (float y = area.Min.y + step.y * 0.5f; y < area.Max.y; y += step.y) {
            for (float x = area.Min.x + step.x * 0.5f; x < area.Max.x; x += step.x) {
                // The pointer is the fixture's own, so after a hit it stays on the item.
                // open_submenu() relies on that to keep the caption hovered.
                pointer = ImVec2(x, y);
                frame();
                if (GImGui->HoveredId == item) return pointer;
            }
        }
        return std::nullopt;
    }

    // Where every item of a menu starts, however wide it is.
    static ImRect left_strip(const ImGuiWindow* popup) {
        const ImRect area = window_rect(popup);
        return ImRect(area.Min, ImVec2(area.Min.x + 48.0f, area.Max.y));
    }

    // A null window gives an empty rectangle, over which find() makes no probe and reports nothing
    // found.
    static ImRect window_rect(const ImGuiWindow* window) {
        return window != nullptr ? ImRect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y))
                                 : ImRect();
    }

    // The menu titles left to right, found by sweeping the row.
    std::vector<ImVec2> menu_titles() {
        const ImGuiWindow* row = nullptr;
        for (const ImGuiWindow* window : GImGui->Windows) {
            // ImGui names a child window after its parent, then its own name and an id, so the
            // prefix is compared and the id at the end is ignored.
            if (std::string(window->Name).starts_with("menu_bar/menu_row")) row = window;
        }
        EXPECT_NE(row, nullptr);
        std::vector<ImVec2> titles;
        // The id under the previous probe. A title is several probes wide but is noted just once,
        // when the id changes to a new one that is not zero; a gap between titles sets this back
        // to 0. From 1 to 598 in steps of 3 the sweep draws 200 frames.
        ImGuiID last = 0;
        const ImRect bar = window_rect(row);
        for (float x = bar.Min.x + 1.0f; x < bar.Min.x + 600.0f; x += 3.0f) {
            pointer = ImVec2(x, (bar.Min.y + bar.Max.y) * 0.5f);
            frame();
            const ImGuiID hovered = GImGui->HoveredId;
            if (hovered != 0 && hovered != last) titles.push_back(pointer);
            last = hovered;
        }
        return titles;
    }

    // Opens the menu (File 0 .. Help 4).
    void open_menu(int index) {
        // The titles are looked for again on each call, so no position is kept from an earlier
        // layout. The index counts titles from the left, which is why their number is checked
        // first. A failed ASSERT leaves only this helper: the calling test goes on, and
        // click_item() then returns false if no popup is open.
        const std::vector<ImVec2> titles = menu_titles();
        ASSERT_EQ(titles.size(), 5u);
        click_at(titles[static_cast<std::size_t>(index)]);
        ASSERT_NE(open_popup(), nullptr);
    }

    // Hovers and clicks an item of the open menu by its id path; false when
    // the menu has no such item.
    bool click_item(const std::vector<std::string>& path) {
        return click_item_id([&](const ImGuiWindow* popup) { return id_in(popup->ID, path); });
    }
    // Takes a function and not an id, because the id depends on the popup's window, which is known
    // only once the menu is open.
    template <class Id>
    bool click_item_id(Id id_of) {
        const ImGuiWindow* popup = open_popup();
        if (popup == nullptr) return false;
        // Rows are probed 3 pixels apart, well below the height of a menu line, and the narrow
        // strip keeps the number of frames small. A disabled item is found and clicked too, so
        // true means that the item is there, not that it did anything.
        const std::optional<ImVec2> at = find(id_of(popup), left_strip(popup), ImVec2(8.0f, 3.0f));
        if (!at) return false;
        click_at(*at);
        return true;
    }
    // Opens a submenu of the open menu by hovering its caption.
    bool open_submenu(const char* caption) {
        const ImGuiWindow* popup = open_popup();
        if (popup == nullptr) return false;
        if (!find(id_in(popup->ID, {caption}), left_strip(popup), ImVec2(8.0f, 3.0f))) {
            return false;
        }
        // find() left the pointer on the caption. These frames hold it there so that the submenu
        // opens and is laid out before it is searched.
        frame();
        frame();
        // An opened submenu goes on top of the stack, so the last popup is then a different window
        // from the one the caption is in.
        return open_popup() != popup;
    }
    // The tabs are hashed straight from the window's id by their caption. They lie side by side,
    // so the sweep covers the whole window with finer steps across than the menus use.
    bool click_tab(const char* caption) {
        const ImGuiWindow* tabs = ImGui::FindWindowByName("view_tabs");
        const std::optional<ImVec2> at = find(id_in(tabs->ID, {caption}), window_rect(tabs), ImVec2(3.0f, 6.0f));
        if (!at) return false;
        click_at(*at);
        return true;
    }

    // The order of these members matters. The folder, the environment and the working folder are
    // set up before the application is built, so it starts with its home inside the temporary
    // folder; destruction runs the other way, so the application is gone before they are.
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
    testing::ScopedCwd cwd{temp.path()};
    // Shared with the application, so a test can still change the device list after the
    // application has been built.
    std::shared_ptr<testing::FakeAudioDevices> devices = std::make_shared<testing::FakeAudioDevices>();
    std::shared_ptr<testing::ScriptedFilePicker> picker = std::make_shared<testing::ScriptedFilePicker>();
    std::unique_ptr<DawApp> app = std::make_unique<DawApp>(DawAppOptions{.audio_devices = devices});
    testing::HeadlessImGui imgui;
    // Outside both windows, so the first frame hovers nothing.
    ImVec2 pointer{-1.0f, -1.0f};
    // Whether the open menu holds just this one line of text.
    bool open_menu_shows_only(const char* label) {
        const ImGuiWindow* popup = open_popup();
        if (popup == nullptr) return false;
        // Menus write at 12 points.
        const float width = GImGui->Font->CalcTextSizeA(12.0f, FLT_MAX, 0.0f, label).x;
        // The content width is rounded up to whole pixels.
        return std::fabs(popup->ContentSize.x - width) < 1.0f;
    }
    bool button = false;
};

// Unscoped, so that a name converts to the index open_menu() takes. The order has to follow the
// titles from left to right.
enum Menu { File, Edit, View, Transport, Help };

TEST_F(MenuFrames, ItemsSetTheirFlagsAndCloseOnlyFileAndHelpMenus) {
    frame();
    // The flag is reached through a plain function that returns a reference, so the table can name
    // fields of an application that belongs to the fixture.
    struct Case {
        Menu menu;
        const char* item;
        bool& (*flag)(DawApp&);
        bool stays_open;
    };
    const Case cases[] = {
        {File, "settings", [](DawApp& a) -> bool& { return a.settings_window.show_settings; }, false},
        {Help, "about", [](DawApp& a) -> bool& { return a.info_windows.show_about; }, false},
        {Help, "shortcuts", [](DawApp& a) -> bool& { return a.info_windows.show_shortcuts; }, false},
        {Help, "help", [](DawApp& a) -> bool& { return a.info_windows.show_help; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        open_menu(c.menu);
        ASSERT_TRUE(click_item({c.item, "##icon_text_button"}));
        EXPECT_TRUE(c.flag(*app));
        EXPECT_EQ(open_popup() != nullptr, c.stays_open);
        // A click on an empty spot below both rows closes a menu that stayed open, so the next
        // open_menu() starts with none.
        if (open_popup() != nullptr) click_at(ImVec2(800.0f, 900.0f));
    }

    const struct {
        const char* item;
        ExportFormat format;
    } renders[] = {{"render_wav", ExportFormat::Wav}, {"render_ogg", ExportFormat::Ogg}, {"render_flac", ExportFormat::Flac}};
    for (const auto& render : renders) {
        SCOPED_TRACE(render.item);
        // Cleared so that the check below can only be met by this item's own click.
        app->export_dialog.show_export_dialog = false;
        open_menu(File);
        ASSERT_TRUE(click_item({render.item, "##icon_text_button"}));
        EXPECT_TRUE(app->export_dialog.show_export_dialog);
        EXPECT_EQ(app->export_dialog.render_settings.export_format, render.format);
    }

    // Edit and View items leave their menu open.
    open_menu(Edit);
    // The menu is opened once for all three items: had a click closed it, the next click_item()
    // would find no popup.
    for (const char* item : {"cut", "copy", "paste"}) {
        ASSERT_TRUE(click_item({item, "##icon_text_button"}));
        EXPECT_NE(open_popup(), nullptr) << item;
    }
    EXPECT_EQ(app->status_text, "Paste");
    click_at(ImVec2(800.0f, 900.0f));
    open_menu(View);
    // These items are hashed from their caption alone, without the inner button id that the icon
    // items have.
    ASSERT_TRUE(click_item({"Project Info"}));
    ASSERT_TRUE(click_item({"Debug Hitboxes"}));
    EXPECT_TRUE(app->info_windows.show_project_info);
    EXPECT_TRUE(app->window.debug_hitboxes);
    // Nothing clicked this one, so a click that set its neighbours' flags by mistake would show
    // here.
    EXPECT_FALSE(app->info_windows.show_metadata);
    EXPECT_NE(open_popup(), nullptr);
}

TEST_F(MenuFrames, ProjectItemsAreHandedToThePendingActionAndSaveFailuresReported) {
    frame();
    const struct {
        const char* item;
        PendingProjectAction action;
    } cases[] = {{"new", PendingProjectAction::new_project()},
                 {"open", PendingProjectAction::open_dialog()},
                 {"import_midi", PendingProjectAction::import_midi()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Emptied so that an action left by the previous case cannot satisfy the check.
        app->unsaved_prompt.pending_project_action.reset();
        open_menu(File);
        ASSERT_TRUE(click_item({c.item, "##icon_text_button"}));
        EXPECT_EQ(app->unsaved_prompt.pending_project_action, c.action);
        // frame() stores the action but does not run the step that acts on it, so the six tracks
        // from the start are still there.
        EXPECT_EQ(app->project.tracks.size(), 6u) << "the project is replaced only by the frame's later step";
    }

    open_menu(File);
    ASSERT_TRUE(click_item({"save_version", "##icon_text_button"}));
    EXPECT_EQ(app->status_text, "Save failed: No project path to version");

    // A cancelled picker is no error.
    app->status_text = "Ready";
    open_menu(File);
    ASSERT_TRUE(click_item({"export_midi", "##icon_text_button"}));
    EXPECT_EQ(app->status_text, "Ready");
    // An unchanged "Ready" would also follow from a click that did nothing; the one question shows
    // that the export did get as far as the picker.
    EXPECT_EQ(picker->questions().size(), 1u);
}

TEST_F(MenuFrames, OpenRecentListsEveryPathAndDisablesMissingFolders) {
    // The name holds a percent sign, which a format string would consume, and "##", which cuts a
    // label short in ImGui.
    const fs::path here = temp / "50% ##Song";
    fs::create_directories(here);
    const std::string gone = (temp / "gone").string();
    app->settings.recent_projects = {gone, here.string()};
    frame();
    open_menu(File);
    ASSERT_TRUE(open_submenu("Open Recent"));
    // A row's id comes from its index and a fixed name, so the folder's own name has no part in
    // it. The seed is the submenu, as that is the popup on top.
    const auto entry = [](int index) {
        return [index](const ImGuiWindow* popup) { return id_in(index_id(popup->ID, index), {"##entry"}); };
    };
    // Index 0 is the missing folder. The click lands on a disabled row, so no action is set and
    // the submenu stays open for the next one.
    ASSERT_TRUE(click_item_id(entry(0))) << "a missing folder is still listed";
    EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
    ASSERT_TRUE(click_item_id(entry(1)));
    EXPECT_EQ(app->unsaved_prompt.pending_project_action, PendingProjectAction::open_path(here.string()));
    EXPECT_EQ(open_popup(), nullptr);
}

TEST(RecentProjectEntries, CaptionsAndExistence) {
    testing::TempFolder temp;
    fs::create_directories(temp / "song");
    // The byte 0xE9 begins a three-byte sequence in UTF-8, but nothing follows it, so the name is
    // not valid text. The folder is not created either, hence exists is false.
    const std::string bad_name = (temp / "caf\xe9").string();
    const std::vector<RecentProjectEntry> entries =
        recent_project_entries({(temp / "song").string() + "/", bad_name, "/"});
    ASSERT_EQ(entries.size(), 3u);
    // With a slash at the end the path's last component is empty, so the caption has to come from
    // the component before it. The root has no such component and is shown whole.
    EXPECT_EQ(entries[0].caption, "song");
    EXPECT_TRUE(entries[0].exists);
    EXPECT_EQ(entries[1].caption, bad_name) << "a name that is not valid text shows the whole path";
    EXPECT_FALSE(entries[1].exists);
    EXPECT_EQ(entries[2].caption, "/");
}

TEST_F(MenuFrames, NoRecentProjectsAndNoTemplatesSaySo) {
    app->settings.recent_projects.clear();
    frame();
    open_menu(File);
    ASSERT_TRUE(open_submenu("Open Recent"));
    EXPECT_TRUE(open_menu_shows_only("No recent projects"));
    EXPECT_FALSE(click_item_id([](const ImGuiWindow* popup) { return id_in(index_id(popup->ID, 0), {"##entry"}); }));

    // Closes the submenu together with its menu, so File can be opened afresh.
    click_at(ImVec2(800.0f, 900.0f));
    open_menu(File);
    ASSERT_TRUE(open_submenu("New From Template"));
    // Templates are looked for below the working folder, here a temporary one without
    // assets/templates.
    EXPECT_TRUE(open_menu_shows_only("No templates found"));
}

TEST_F(MenuFrames, TemplatesAreListedByNameAndLoadOnClick) {
    const fs::path folder = temp / "assets" / "templates" / "Lo%d ##Fi";
    // An empty JSON object is enough for the folder to be listed. The click below merely records
    // which template to load.
    testing::write_text(folder / "project.json", "{}");
    frame();
    open_menu(File);
    ASSERT_TRUE(open_submenu("New From Template"));
    ASSERT_TRUE(click_item_id([](const ImGuiWindow* popup) { return id_in(index_id(popup->ID, 0), {"##entry"}); }));
    ASSERT_TRUE(app->unsaved_prompt.pending_project_action);
    EXPECT_EQ(app->unsaved_prompt.pending_project_action->kind, PendingProjectAction::Kind::LoadTemplate);
    // The stored path keeps the full folder name, including the "##" at which a drawn label would
    // end.
    EXPECT_EQ(fs::path(app->unsaved_prompt.pending_project_action->path).filename(), "Lo%d ##Fi");
}

TEST_F(MenuFrames, AutoSliceOffersItsThreeModes) {
    frame();
    open_menu(Edit);
    ASSERT_TRUE(open_submenu("Auto Slice To Performance"));
    // A button's caption is its id: finding the button finds the caption.
    for (const char* mode : {"Smart Sections", "By Bar", "By Phrase"}) {
        const ImGuiWindow* popup = open_popup();
        // find() only hovers, so none of the modes is run and the submenu stays open for the next
        // caption.
        EXPECT_TRUE(find(id_in(popup->ID, {mode}), left_strip(popup), ImVec2(8.0f, 3.0f))) << mode;
    }
}

TEST_F(MenuFrames, CommandsEndWithAStatusTextNotWithTheWindow) {
    // A clip far out in the song: Smart Sections refuses it, changing nothing.
    app->project.tracks.at(0).clips.push_back(testing::midi(9001, 1e9f, 4));
    // A copy, so that the refused command can be shown to have left the tracks as they were.
    const std::vector<Track> before = app->project.tracks;
    frame();
    open_menu(Edit);
    ASSERT_TRUE(open_submenu("Auto Slice To Performance"));
    ASSERT_TRUE(click_item({"Smart Sections"}));
    // The clip begins at beat 1e9; at four beats to a bar that is 250000000 bars, far above the
    // limit of 16384.
    EXPECT_EQ(app->status_text, "Song too long to find sections: 250000000 bars, at most 16384");
    EXPECT_EQ(app->project.tracks, before);
    if (open_popup() != nullptr) click_at(ImVec2(800.0f, 900.0f));

    // A command that runs out of memory deep inside.
    const auto throwing = std::make_shared<testing::ThrowingFilePicker>();
    app->file_picker = throwing;
    open_menu(File);
    ASSERT_TRUE(click_item({"save_as", "##icon_text_button"}));
    // One question shows that the failure came from inside the command, after the picker had been
    // asked.
    EXPECT_EQ(throwing->questions, 1);
    EXPECT_EQ(app->status_text, "Save Project As... failed: Out of memory");
    EXPECT_EQ(open_popup(), nullptr);

    // The menus work on.
    open_menu(Help);
    // An exception leaving frame() would end the test and skip the rest of the drawing; another
    // menu that opens and works shows that the frame was completed.
    ASSERT_TRUE(click_item({"about", "##icon_text_button"}));
    EXPECT_TRUE(app->info_windows.show_about);
}

TEST_F(MenuFrames, PlayAndRecordAreDisabledWhileARenderRuns) {
    devices->devices = {testing::fake_device("Card", DeviceSampleFormat::Float32)};
    // A handle without a running render: its mere presence disables the two items.
    app->export_dialog.render_job = std::make_shared<RenderJobHandle>();
    app->cursor_beat = 5.0f;
    frame();
    open_menu(Transport);
    // The click returns true because find() also hits disabled items. That nothing happened is
    // shown by the live state and the status text below.
    ASSERT_TRUE(click_item({"play", "##icon_text_button"}));
    ASSERT_TRUE(click_item({"record", "##icon_text_button"}));
    EXPECT_FALSE(app->live.playing);
    EXPECT_FALSE(app->live.recording);
    EXPECT_EQ(app->status_text, "Ready");
    ASSERT_TRUE(click_item({"stop", "##icon_text_button"}));
    EXPECT_EQ(app->status_text, "Stop");

    // Once the render is gone Play plays the song from beat 0, whatever the cursor.
    app->export_dialog.render_job.reset();
    // Set again after Stop, so that beat 0 below cannot simply come from a cursor that already
    // stood there.
    app->cursor_beat = 5.0f;
    ASSERT_TRUE(click_item({"play", "##icon_text_button"}));
    ASSERT_TRUE(app->live.playing) << app->status_text;
    EXPECT_TRUE(app->engine->song_playing.load());
    EXPECT_EQ(current_beat(*app), 0.0f);
    EXPECT_NE(open_popup(), nullptr) << "the Transport menu stays open";
}

TEST_F(MenuFrames, ViewTabsToggleFlagsAndChooseTheCentralView) {
    frame();
    // The mixer is shown at the start, so the first click hides it and the second brings it back.
    ASSERT_TRUE(click_tab("Mixer"));
    EXPECT_FALSE(app->window.show_mixer);
    ASSERT_TRUE(click_tab("Mixer"));
    EXPECT_TRUE(app->window.show_mixer);
    ASSERT_TRUE(click_tab("Sidebar"));
    EXPECT_FALSE(app->window.show_sidebar);
    ASSERT_TRUE(click_tab("Piano Roll"));
    EXPECT_EQ(app->window.central_view, CentralView::PianoRoll);
    ASSERT_TRUE(click_tab("Performance"));
    EXPECT_EQ(app->window.central_view, CentralView::Performance);
    // The transport's tab was not clicked, so its flag has to come through the other clicks
    // unchanged.
    EXPECT_TRUE(app->window.show_transport);
}

}  // namespace
}  // namespace velmora
