// The dialog windows drawn in a headless toolkit context and driven through
// their buttons, found by the captions a user reads: the Unsaved Changes
// prompt with what waits behind it, the rename windows, Project Info,
// Metadata, and the info side panel.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/key_names.h"
#include "app/shell/bundled_synths.h"
#include "app/shell/daw_app.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/info_texts.h"
#include "app/shell/modal_windows_view.h"
#include "app/shell/project_info_panel_view.h"
#include "support/clip_fixtures.h"
#include "support/drawn_labels.h"
#include "support/headless_imgui.h"
#include "support/project_fixture.h"
#include "support/scripted_file_picker.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/project_rename_commands.h"
#include "app/project_commands/project_save_commands.h"
#include "app/shell/close_request_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/frame_update_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::find_drawn_label;
using testing::label_drawn;
using testing::ScopedEnv;

// A pointer position left of and above the display, so that quiet frames hover nothing.
const ImVec2 kAway(-100.0f, -100.0f);

class DialogWindows : public testing::ProjectFixture {
protected:
    // Puts the scripted picker in place of a desktop folder dialog, so a test can ask which
    // questions were put to it. A test that makes a new DawApp afterwards does not carry this
    // picker over.
    DialogWindows() { app->file_picker = picker; }

    // What one frame draws; the dialogs by default.
    std::function<void()> draw = [this] { show_modal_windows(*app); };

    // Sets the pointer and the left button, then draws. ImGui reads its input when a frame begins,
    // so both have to be in place before the call.
    void frame(ImVec2 mouse = kAway, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        imgui.frame(draw);
    }

    // Two quiet frames (a window that fits its content shows from its
    // second), then whether the text is drawn.
    bool shows(const std::string& text) {
        // Labels are looked up among what was just drawn, so a change made to the app by the test
        // is visible here without any further step.
        frame();
        frame();
        return label_drawn(text);
    }

    // Pointer over the point, pressed, released.
    void click_at(ImVec2 point) {
        // ImGui has to see the pointer over an item before the press, and a button fires by
        // default when released over the item it was pressed on. That takes three separate frames;
        // folding them together would lose the click.
        frame(point);
        frame(point, true);
        frame(point);
    }

    // Clicks the text a user reads on a button or row.
    void click(const std::string& label) {
        // The window has to reach its final size and place first, or the position found for the
        // label would be stale by the time of the click.
        frame();
        frame();
        const auto found = find_drawn_label(label);
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on to its
        // own checks.
        ASSERT_TRUE(found) << "no \"" << label << "\" drawn";
        click_at(found->centre());
    }

    // The close button in the window's title bar.
    void click_close_button(const char* window_name) {
        frame();
        frame();
        const ImGuiWindow* window = ImGui::FindWindowByName(window_name);
        ASSERT_NE(window, nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float size = ImGui::GetFontSize();
        // The close button has no caption to look up, so its centre is worked out from the title
        // bar: padding plus half a font size in from the top right corner. With a 13 pixel font
        // and padding of 4 by 3, that is 10.5 pixels left of the edge and 9.5 below the top.
        click_at(ImVec2(window->Rect().Max.x - style.FramePadding.x - size * 0.5f,
                        window->Rect().Min.y + style.FramePadding.y + size * 0.5f));
    }

    // Types into the single-line field under the label.
    void type_under(const std::string& label, const char* text) {
        frame();
        frame();
        const auto found = find_drawn_label(label);
        ASSERT_TRUE(found) << "no \"" << label << "\" drawn";
        // The field is expected on the line below its label. The point is one item spacing plus 8
        // pixels under the label's bottom edge, and 10 pixels in from its left, which lands inside
        // the frame of the field.
        click_at(ImVec2(found->min.x + 10.0f, found->max.y + ImGui::GetStyle().ItemSpacing.y + 8.0f));
        // The characters wait in ImGui's queue until the next frame, when the field that the click
        // focused takes them. Without the frame that follows, the text would not have arrived when
        // the test looks.
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frame();
    }

    // Shared with the app, so the test can still read the recorded questions after the app has
    // used the picker.
    std::shared_ptr<testing::ScriptedFilePicker> picker = std::make_shared<testing::ScriptedFilePicker>();
    // Points the music and configuration folders into the test's temporary folder, so a save or a
    // settings write that relies on these variables stays out of the user's own folders.
    ScopedEnv music_{"XDG_MUSIC_DIR", (temp_ / "music").string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (temp_ / "config").string()};
    testing::HeadlessImGui imgui{ImVec2(1600.0f, 1000.0f)};
};

// ---- Unsaved Changes ----

TEST_F(DialogWindows, UnsavedPromptShowsItsQuestionAndThreeAnswers) {
    // Unsaved changes make handle_close_request return false, meaning the window must stay open,
    // and raise the prompt.
    mark_dirty(*app);
    EXPECT_FALSE(handle_close_request(*app));
    EXPECT_TRUE(shows("Current project has unsaved changes."));
    for (const char* text : {"Save before continuing?", "Save & Continue", "Discard", "Cancel"}) {
        EXPECT_TRUE(label_drawn(text)) << text;
    }
}

TEST_F(DialogWindows, ClosingWithUnsavedChangesWaitsForTheAnswer) {
    struct Case {
        const char* answer;
        bool exits;
        bool saved;
    };
    const Case cases[] = {
        {"Save & Continue", true, true},
        {"Discard", true, false},
        {"Cancel", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new app for each answer, so that the prompt, the dirty flag or a pending exit of one
        // case cannot colour the next.
        app = std::make_unique<DawApp>();
        // The folder is named after the answer, so the project.json written by "Save & Continue"
        // cannot be mistaken for a save by "Discard" or "Cancel".
        const fs::path project_folder = temp_ / c.answer;
        app->project_path = project_folder.string();
        mark_dirty(*app);
        ASSERT_FALSE(handle_close_request(*app));

        click(c.answer);
        EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog);
        // The prompt has already let go of the exit at this point; the window learns of it from
        // finish_frame, through requests.close.
        EXPECT_FALSE(app->unsaved_prompt.pending_exit);
        EXPECT_EQ(fs::exists(project_folder / "project.json"), c.saved);
        FrameRequests requests;
        finish_frame(*app, requests);
        EXPECT_EQ(requests.close, c.exits);
        EXPECT_FALSE(shows("Current project has unsaved changes.")) << "the prompt went";
        if (!c.exits) {
            // The program runs on with its changes; a later close asks again.
            EXPECT_TRUE(app->dirty);
            // Cancel must leave nothing behind that would let the second close through unasked.
            EXPECT_FALSE(handle_close_request(*app));
            EXPECT_TRUE(shows("Current project has unsaved changes."));
        }
    }
}

TEST_F(DialogWindows, ThePromptsCloseButtonDropsAWaitingOpen) {
    mark_dirty(*app);
    // With unsaved changes the open does not run; it is held in pending_project_action until the
    // prompt is answered.
    request_project_action(*app, PendingProjectAction::open_dialog());
    click_close_button("Unsaved Changes");

    EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
    FrameRequests requests;
    // Gives an open that was still waiting the chance to reach the picker, so the empty list of
    // questions below means that it was really dropped.
    finish_frame(*app, requests);
    EXPECT_TRUE(picker->questions().empty()) << "no folder picker opened";
    EXPECT_TRUE(app->dirty);
    EXPECT_FALSE(requests.close);

    // The next File > Open asks again.
    request_project_action(*app, PendingProjectAction::open_dialog());
    EXPECT_TRUE(shows("Current project has unsaved changes."));
}

TEST_F(DialogWindows, FailedSaveKeepsThePromptAndTheWaitingRequest) {
    // These three override the fixture's folders until the test ends. With none of them set there
    // is no default project folder, which makes the save fail without touching the disk.
    ScopedEnv no_home("HOME", std::nullopt);
    ScopedEnv no_music("XDG_MUSIC_DIR", std::nullopt);
    ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());

    click("Save & Continue");
    EXPECT_EQ(app->status_text, "Save failed: Default project folder unavailable");
    EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog);
    // The request has to outlive the failed save; otherwise the user could not retry or discard
    // and still get the new project.
    EXPECT_EQ(app->unsaved_prompt.pending_project_action, PendingProjectAction::new_project());
    EXPECT_TRUE(shows("Current project has unsaved changes."));
    FrameRequests requests;
    finish_frame(*app, requests);
    EXPECT_EQ(app->project.name, "Velmora Demo") << "nothing ran behind the open prompt";

    // Discard now lets the new project go ahead.
    click("Discard");
    // Discard runs the new project within the click's own frames. Unlike an exit, it needs no
    // finish_frame to take effect.
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_FALSE(app->dirty);
}

TEST_F(DialogWindows, ThePromptOnlyRecordsItsAnswerWhileDrawing) {
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());
    std::vector<UnsavedAnswer> answers;
    // Draws the prompt by itself and collects what it returns. show_modal_windows is left out, so
    // no one acts on the answer.
    draw = [&] {
        if (const std::optional<UnsavedAnswer> answer = draw_unsaved_changes_window(*app)) answers.push_back(*answer);
    };

    click("Discard");
    // One click runs five frames, two quiet ones and three for the pointer, so a single entry also
    // shows that the answer is not reported again in later frames.
    EXPECT_EQ(answers, std::vector{UnsavedAnswer::Discard}) << "one click, one answer";
    EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_EQ(app->unsaved_prompt.pending_project_action, PendingProjectAction::new_project());
    EXPECT_EQ(app->project.name, "Velmora Demo");

    // This call does what drawing left undone: it closes the prompt and lets the waiting request
    // run.
    answer_unsaved_prompt(*app, answers.front());
    EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_EQ(app->project.name, "Untitled Project");

    // The close button is recorded as Cancel.
    answers.clear();
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());
    click_close_button("Unsaved Changes");
    EXPECT_EQ(answers, std::vector{UnsavedAnswer::Cancel});
    // Even a Cancel is just recorded while drawing; the request is dropped when the answer is
    // carried out.
    EXPECT_TRUE(app->unsaved_prompt.pending_project_action) << "still waiting until the answer is carried out";
}

// ---- renames ----

TEST_F(DialogWindows, RenameApplyClosesItsWindowAndRenamesOnlyWhenCarriedOut) {
    app->selected_track = 1;
    const std::string before = app->project.tracks[1].name;
    begin_rename_track(*app);
    app->rename.rename_track_text = "Bass";
    std::vector<RenameApply> applies;
    // Collects the applies over the frames of the click without carrying them out, so the name can
    // be checked between the two steps.
    draw = [&] {
        for (const RenameApply apply : draw_rename_windows(*app)) applies.push_back(apply);
    };

    click("Apply");
    EXPECT_EQ(applies, std::vector{RenameApply::Track});
    // The window closes in the frame of the click, before the rename has happened. The typed text
    // and the chosen track must therefore outlive the window.
    EXPECT_FALSE(app->rename.show_rename_track);
    EXPECT_EQ(app->project.tracks[1].name, before);
    EXPECT_FALSE(app->dirty);

    // Applies of one frame run in the order they were clicked.
    app->rename.rename_project_text = "Song";
    // Both renames write status_text, so the last one carried out decides what it says. That makes
    // the order visible here.
    carry_out_rename_applies(*app, std::vector{RenameApply::Track, RenameApply::Project});
    EXPECT_EQ(app->project.tracks[1].name, "Bass");
    EXPECT_EQ(app->project.name, "Song");
    EXPECT_EQ(app->status_text, "Project renamed");
    // The same texts applied again in the opposite order: the names do not change, but the status
    // now comes from the track.
    carry_out_rename_applies(*app, std::vector{RenameApply::Project, RenameApply::Track});
    EXPECT_EQ(app->status_text, "Track renamed");
}

TEST_F(DialogWindows, RenameWindowsApplyTheTrimmedTextOrNothing) {
    struct Case {
        const char* name;
        std::function<void(DawApp&)> open;
        // A pointer to the member that holds the typed text, so one loop body can fill the buffer
        // of whichever rename window a case opens.
        std::string RenameDialogsState::*buffer;
        std::string typed;
        const char* button;
        std::function<std::string(const DawApp&)> current;
        std::string expected;
        std::string status;
    };
    // The readers take the app as an argument because the loop replaces it for each case; a
    // captured reference to the old one would dangle.
    const auto track_name = [](const DawApp& a) { return a.project.tracks[1].name; };
    const auto clip_name = [](const DawApp& a) { return a.project.tracks[1].clips[0].name; };
    const auto project_name = [](const DawApp& a) { return a.project.name; };
    const auto rename_track = [](DawApp& a) {
        // begin_rename_track takes no track, so the selection has to be set first.
        a.selected_track = 1;
        begin_rename_track(a);
    };
    // A clip is named by its track's index and its own id, not by its place in the track.
    const auto rename_clip = [](DawApp& a) { begin_clip_rename(a, 1, a.project.tracks[1].clips[0].id); };
    const auto rename_project = [](DawApp& a) { begin_project_rename(a); };
    const std::vector<Case> cases = {
        {"track", rename_track, &RenameDialogsState::rename_track_text, "  Bass Line \t", "Apply", track_name,
         "Bass Line", "Track renamed"},
        {"track, only spaces", rename_track, &RenameDialogsState::rename_track_text, "   ", "Apply", track_name, "",
         "Ready"},
        {"track, cancelled", rename_track, &RenameDialogsState::rename_track_text, "Other", "Cancel", track_name, "",
         "Ready"},
        {"track, format characters", rename_track, &RenameDialogsState::rename_track_text, "50% ##x %s", "Apply",
         track_name, "50% ##x %s", "Track renamed"},
        {"clip", rename_clip, &RenameDialogsState::rename_clip_text, " Hook ", "Apply", clip_name, "Hook",
         "Clip renamed"},
        {"clip, only spaces", rename_clip, &RenameDialogsState::rename_clip_text, " ", "Apply", clip_name, "", "Ready"},
        {"project", rename_project, &RenameDialogsState::rename_project_text, " Song ", "Apply", project_name, "Song",
         "Project renamed"},
        {"project, cancelled", rename_project, &RenameDialogsState::rename_project_text, "Song", "Cancel", project_name,
         "", "Ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app = std::make_unique<DawApp>();
        // The clip cases read track 1's first clip, so it has to exist before the current name is
        // taken.
        app->project.tracks[1].clips = {testing::midi(7, 0.0f, 4.0f)};
        app->project.tracks[1].clips[0].name = "Verse";
        const std::string before = c.current(*app);
        c.open(*app);
        // As the user typed it over the name the window opened with.
        app->rename.*c.buffer = c.typed;

        click(c.button);
        // A case without an expected name means that the old name stays, as after Cancel or a text
        // of spaces.
        const std::string expected = c.expected.empty() ? before : c.expected;
        EXPECT_EQ(c.current(*app), expected);
        // The project counts as changed exactly when the name differs: " Hook " over "Verse" sets
        // the flag, while "   " over any name does not.
        EXPECT_EQ(app->dirty, expected != before);
        EXPECT_EQ(app->status_text, c.status);
        // The window closes even when Apply had nothing to rename, so a text of spaces does not
        // hold it open.
        EXPECT_FALSE(app->rename.show_rename_track || app->rename.show_rename_clip || app->rename.show_rename_project)
            << "closed";
        EXPECT_TRUE(app->history.undo_stack.empty()) << "a rename is no undo step";
    }
}

TEST_F(DialogWindows, RenamingAClipWhoseTrackWentDoesNothing) {
    app->project.tracks[5].clips = {testing::midi(9, 0.0f, 4.0f)};
    begin_clip_rename(*app, 5, 9);
    // The window was opened for track index 5, the last of the demo's six. After this the index is
    // past the end of the list, and Apply has to notice before it looks for the clip.
    app->project.tracks.pop_back();
    app->rename.rename_clip_text = "Gone";
    click("Apply");
    EXPECT_FALSE(app->dirty);
    EXPECT_EQ(app->status_text, "Ready");
    EXPECT_FALSE(app->rename.show_rename_clip);

    // Nor one that was deleted from a track that is still there.
    app->project.tracks[0].clips = {testing::midi(11, 0.0f, 4.0f)};
    // Now the track index stays valid and the search for clip id 11 is what must come up empty.
    // The command is called directly, without the window.
    begin_clip_rename(*app, 0, 11);
    app->project.tracks[0].clips.clear();
    app->rename.rename_clip_text = "Gone";
    apply_clip_rename(*app);
    EXPECT_FALSE(app->dirty);
}

TEST_F(DialogWindows, EnterInARenameFieldDoesNotApply) {
    app->selected_track = 0;
    begin_rename_track(*app);
    const std::string before = app->project.tracks[0].name;
    // The click puts the cursor in the field without selecting its text, so the "X" is added to
    // the name instead of replacing it.
    type_under("Track Name", "X");
    ImGuiIO& io = ImGui::GetIO();
    // Maps ImGui's Enter key to slot 13 of KeysDown. The key is down for one frame and up for the
    // next, which ImGui sees as a single press.
    io.KeyMap[ImGuiKey_Enter] = 13;
    io.KeysDown[13] = true;
    frame();
    io.KeysDown[13] = false;
    frame();
    // Without this check the test could pass with the field unfocused and Enter going nowhere.
    EXPECT_EQ(app->rename.rename_track_text.size(), before.size() + 1) << "the field took the typing";
    EXPECT_EQ(app->project.tracks[0].name, before);
    EXPECT_TRUE(app->rename.show_rename_track);
}

// ---- Project Info and Metadata ----

TEST_F(DialogWindows, ProjectInfoShowsTempoAndTheRateTheEngineRunsAt) {
    app->info_windows.show_project_info = true;
    app->project.tempo_bpm = 98.5f;
    // With no live stream rate set, the window falls back on the rate from the settings: 44100 is
    // shown as 44.1 kHz.
    app->settings.sample_rate = 44100;
    EXPECT_TRUE(shows("Tempo: 98.5 BPM"));
    EXPECT_TRUE(label_drawn("Sample Rate: 44.1 kHz"));
    EXPECT_TRUE(label_drawn("Time Signature: 4/4"));
    EXPECT_TRUE(label_drawn("Project: Velmora Demo"));

    app->project.tempo_bpm = 120.0f;
    // A live rate takes precedence over the 44100 that is still in the settings.
    app->live.live_sample_rate = 96000;  // a stream opened at another rate
    EXPECT_TRUE(shows("Tempo: 120 BPM"));
    EXPECT_TRUE(label_drawn("Sample Rate: 96 kHz"));
}

TEST_F(DialogWindows, ProjectInfoKeyComboAndMinorMarkTheProjectChangedAndRepitchClips) {
    Clip clip = testing::audio(50, 0.0f, 4.0f, (temp_ / "loop.wav").string());
    clip.audio_key_source = 0;  // recorded in C; follows the project key
    app->project.tracks[0].clips = {clip};
    app->project.project_key.reset();
    app->info_windows.show_project_info = true;
    // The running engine's schedule is what is replaced (no device needed).
    app->live.playing = true;
    // Reads the first scheduled clip's pitch under the schedule's lock, which is released on
    // return. An empty schedule gives -99, a value no check here expects, so a missing clip fails
    // the test instead of reading past the end.
    const auto scheduled_pitch = [&] {
        const auto schedule = app->engine->clip_schedule.lock();
        return schedule->empty() ? -99.0f : schedule->front().pitch_semitones;
    };

    EXPECT_TRUE(shows("Unknown"));
    // The click lands on the disabled box, so neither the flag nor the dirty mark may change.
    click("Minor");
    EXPECT_FALSE(app->project.project_key_minor) << "Minor is disabled without a key";
    EXPECT_FALSE(app->dirty);

    click("Unknown");  // opens the combo box
    // The entry's text depends on the key format in the settings, so it is built the same way here
    // instead of being spelled out.
    click(format_key_name(app->settings.key_display_format, 2, false));
    EXPECT_EQ(app->project.project_key, std::optional<std::uint8_t>(2));
    EXPECT_TRUE(app->dirty);
    // The clip's key is 0 and the project's is now 2, so it has to be played 2 - 0 = 2 semitones
    // higher.
    EXPECT_EQ(scheduled_pitch(), 2.0f);
    EXPECT_TRUE(shows(format_clip_key(app->settings, 2, false)));

    // Clears the mark left by the key choice, so that the dirty flag checked next can come from
    // the Minor click alone.
    mark_clean(*app);
    click("Minor");
    EXPECT_TRUE(app->project.project_key_minor);
    EXPECT_TRUE(app->dirty);
    EXPECT_TRUE(shows(format_clip_key(app->settings, 2, true)));

    mark_clean(*app);
    // The closed combo box shows the current key, now the minor one, so that is the text to click
    // to open it.
    click(format_clip_key(app->settings, 2, true));
    click("Unknown");
    EXPECT_FALSE(app->project.project_key);
    EXPECT_TRUE(app->dirty);
    // With no project key there is nothing to follow, and the clip goes back to its recorded
    // pitch.
    EXPECT_EQ(scheduled_pitch(), 0.0f);
}

TEST_F(DialogWindows, MetadataEditsMarkTheProjectChangedAndAreSaved) {
    app->project_path = (temp_ / "Song").string();
    app->info_windows.show_metadata = true;
    for (const char* label : {"Artist", "Title", "Album", "Genre", "Year", "Comment"}) {
        EXPECT_TRUE(shows(label)) << label;
    }
    // The "%s" has to come through as plain text; used as a format anywhere on the way, it would
    // be garbled or read a missing argument.
    type_under("Artist", "Ann %s");
    type_under("Year", "1999");
    EXPECT_EQ(app->project.artist, "Ann %s");
    EXPECT_EQ(app->project.year, "1999");
    EXPECT_TRUE(app->dirty);
    // So closing asks first.
    EXPECT_FALSE(handle_close_request(*app));

    ASSERT_TRUE(save_project_command(*app).ok());
    // Parses the written file again, so the fields are checked as saved and not as they stand in
    // memory.
    const ProjectState saved = json::from_json<ProjectState>(testing::read_text(temp_ / "Song/project.json")).value();
    EXPECT_EQ(saved.artist, "Ann %s");
    EXPECT_EQ(saved.year, "1999");
}

// ---- the info panel ----

class InfoPanel : public DialogWindows {
protected:
    // Gives the panel a borderless host window of fixed place and size, since it draws into the
    // window around it. The clicked row is acted on after ImGui::End, when the track list is no
    // longer being drawn.
    InfoPanel() {
        draw = [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 600));
            ImGui::Begin("info_panel", nullptr, ImGuiWindowFlags_NoDecoration);
            const std::optional<std::size_t> clicked = draw_project_info_panel(*app);
            ImGui::End();
            if (clicked) select_track_from_info_panel(*app, *clicked);
        };
    }
};

TEST_F(InfoPanel, ListsTheProjectAndItsTracksAndAClickSelectsTheTrack) {
    app->project.tracks.resize(3);
    app->project.tracks[0].name = "Lead";
    // ImGui normally hides what follows "##" in a label and uses the label as the item's identity.
    // Two equal names with "##" in them therefore test both that the full text is drawn and that
    // the rows stay apart.
    app->project.tracks[1].name = "50% ##hidden";
    app->project.tracks[2].name = "50% ##hidden";
    app->settings.sample_rate = 48000;
    EXPECT_TRUE(shows("Name: Velmora Demo"));
    EXPECT_TRUE(label_drawn("Sample Rate: 48 kHz"));
    EXPECT_TRUE(label_drawn("Tracks: 3"));
    EXPECT_TRUE(label_drawn("1  Lead"));
    EXPECT_TRUE(label_drawn("2  50% ##hidden")) << "names are drawn as they are";

    // Equal names are separate rows.
    click("3  50% ##hidden");
    // Rows are numbered from 1 and tracks from 0, so row 3 is track 2. A click sets the selected
    // and the active track together.
    EXPECT_EQ(app->selected_track, std::optional<std::size_t>(2));
    EXPECT_EQ(app->active_track, std::optional<std::size_t>(2));
    click("2  50% ##hidden");
    EXPECT_EQ(app->selected_track, std::optional<std::size_t>(1));
    EXPECT_EQ(app->active_track, std::optional<std::size_t>(1));
    // Selecting a track is no change to the project, so closing afterwards would not raise the
    // prompt.
    EXPECT_FALSE(app->dirty);
}

// ---- texts ----

TEST(InfoTexts, NumbersAsTheInformationWindowsShowThem) {
    // Divided by 1000 with no padding zeros: 48000 gives "48", while 22050 keeps both of its
    // decimals as "22.05".
    const std::pair<std::uint32_t, const char*> rates[] = {
        {48000, "48 kHz"}, {44100, "44.1 kHz"}, {88200, "88.2 kHz"}, {192000, "192 kHz"}, {22050, "22.05 kHz"}};
    for (const auto& [rate, text] : rates) EXPECT_EQ(sample_rate_khz_text(rate), text);
    // A float cannot hold 133.33 exactly; the text must be the shortest one that still means the
    // same float, not its long expansion.
    const std::pair<float, const char*> tempos[] = {{120.0f, "120"}, {98.5f, "98.5"}, {133.33f, "133.33"}};
    for (const auto& [tempo, text] : tempos) EXPECT_EQ(shortest_decimal_text(tempo), text);
}

TEST(BundledSynths, OnlyTheSynthsTheFolderHoldsInListOrder) {
    testing::TempFolder temp;
    // One synth is a plain folder and the other a .vst3 file, and both count as installed. They
    // are created in the opposite order to the expected one, so the order must come from the list.
    fs::create_directories(temp / "MossSynth");
    testing::write_text(temp / "CobaltSynth.vst3", "");
    const auto installed = installed_synth_notes(temp.path());
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].name, "CobaltSynth");
    EXPECT_EQ(installed[1].name, "MossSynth");
    // A folder that does not exist gives an empty result, not an exception.
    EXPECT_TRUE(installed_synth_notes(temp / "missing").empty());
}

}  // namespace
}  // namespace velmora
