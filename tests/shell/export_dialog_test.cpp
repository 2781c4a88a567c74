// The Export Audio window in whole frames built without a window: its
// choices reach the rendered file (read back with libsndfile), a failed
// render is reported whether the window is open or not, the progress shows
// while a render runs, and the range and folder buttons.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/export/export_dialog_view.h"
#include "app/shell/main_frame_view.h"
#include "render/sound_file.h"
#include "support/clip_fixtures.h"
#include "support/empty_project.h"
#include "support/headless_imgui.h"
#include "support/scripted_file_picker.h"
#include "support/sound_writer.h"
#include "support/temp_folder.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/export/export_dialog_commands.h"
#include "app/export/render_commands.h"
#include "app/project_commands/project_save_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// This one rate sets both the number of tone samples and the rate in the file header, so the tone
// lasts exactly one second: 48000 samples at 48000 Hz, or 2 beats at 120 BPM.
constexpr std::uint32_t kToneRate = 48000;

// Drives the whole main window through headless ImGui frames, with all state under test held in
// `app`. A test opens the export window, activates its items by computed id, draws frames until
// `render_job` is null again, and then checks `status_text` and the written file. Items must have
// been drawn before they are activated, and an activation needs a second frame to act, so the
// helpers build on `frame` and `open` in that order.
class ExportWindow : public ::testing::Test {
protected:
    // The member order matters. The environment, the working directory and `out` are all built
    // from this path, and `app` is constructed after them so that it starts in the temporary
    // folder. Destruction runs in reverse, so the folder outlives the app.
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", (temp / "appdata").string()};
    testing::ScopedEnv home{"HOME", (temp / "home").string()};
    testing::ScopedCwd cwd{temp.path()};
    DawApp app;
    std::shared_ptr<testing::ScriptedFilePicker> picker = std::make_shared<testing::ScriptedFilePicker>();
    testing::HeadlessImGui imgui;
    // Holds the answer of the latest frame only. After `press` that is the frame in which the
    // button acted.
    FrameRequests last_requests;
    // Only a path: the fixture does not create the folder, so whatever is found in it was put
    // there by a render.
    fs::path out = temp / "renders";

    // A project of one audio track: a 440 Hz tone over beats 0 to 2 (one
    // second at 120 BPM).
    ExportWindow() {
        // The app and the test share one picker, so an answer queued by the test is the one the
        // app's folder button receives.
        app.file_picker = picker;
        testing::make_project_empty(app);
        // The project name becomes the file name of the render, which is why the tests look for
        // "Tone.wav", "Tone.ogg" or "Tone.flac".
        app.project.name = "Tone";
        app.project.tempo_bpm = 120.0f;
        std::vector<float> tone(kToneRate);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            // Half of full scale. The tests ask for a peak above 0.2, so the tone may lose up to
            // 60 percent of its level on the way through the mix and still be found.
            tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kToneRate));
        }
        // The file is written before the clip names it, and the engine is synced last, once the
        // track is in the project.
        testing::write_floats(temp / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kToneRate, tone);
        app.project.tracks.push_back(testing::track_of({testing::audio(1, 0.0f, 2.0f, (temp / "tone.wav").string())}));
        sync_tracks_to_engine(app);
    }

    // One whole frame of the main window; `before` runs inside it first.
    void frame(const std::function<void()>& before = {}) {
        imgui.frame([&] {
            if (before) before();
            last_requests = update_frame(app, WindowReport{});
        });
    }

    // Opens the window as the File menu does, and draws it once so its
    // items can be found.
    void open(ExportFormat format) {
        // Format and flag are both set before the frame, which then draws the window with them.
        // The same frame repairs the render range, so a test can read the repaired values straight
        // after this call.
        app.export_dialog.render_settings.export_format = format;
        app.export_dialog.show_export_dialog = true;
        frame();
    }

    // ImGui keeps a window's record after the window stops being drawn, so a result that is not
    // null does not mean it is on screen. The window must have been drawn once, because callers
    // read its ID from the result without checking it.
    ImGuiWindow* window(const char* name) {
        ImGuiWindow* found = ImGui::FindWindowByName(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Activates an item as a keyboard press would; it acts in the next frame.
    void activate(ImGuiID id) {
        // ImGui takes up the request at the start of the following frame, so the second call is
        // the one in which the item reacts.
        frame([&] { ImGui::ActivateItem(id); });
        frame();
    }

    ImGuiID button_id(const char* caption) {
        // Repeats ImGui's id stack from the inside out: the window's ID seeds the hash of the
        // caption, and that seeds the hash of the button's label. If the view nests or names these
        // differently, the id matches no item and the activation does nothing.
        return ImHashStr("##icon_text_button", 0, ImHashStr(caption, 0, window(kExportWindowTitle)->ID));
    }

    void press(const char* caption) { activate(button_id(caption)); }

    // Where the pointer hovers the item, searched down the left edge of the
    // window's content (enabled or not, a hovered item is the hovered id).
    std::optional<ImVec2> find_at_row_start(ImGuiID id) {
        // Steps down 2 pixels at a time, 4 pixels inside the content's left edge. ImGui works out
        // the hovered item while drawing, so each step costs a whole frame, and a running render
        // moves on during the search.
        const ImGuiWindow* shown = window(kExportWindowTitle);
        const float x = shown->InnerRect.Min.x + shown->WindowPadding.x + 4.0f;
        for (float y = shown->Pos.y; y < shown->Pos.y + shown->Size.y; y += 2.0f) {
            imgui.io().MousePos = ImVec2(x, y);
            frame();
            if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
        }
        return std::nullopt;
    }

    void mouse_click(ImVec2 at) {
        // Press and release need a frame each, because ImGui derives a click from the change in
        // the button's state between frames and a button acts on the release.
        ImGuiIO& io = imgui.io();
        io.MousePos = at;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    // Opens the combo box `id` and picks the item shown as `item`.
    void choose(const char* id, const std::string& item) {
        // The combo opens and draws its list within the second frame of `activate`, so the popup
        // can be looked up right away.
        activate(ImHashStr(id, 0, window(kExportWindowTitle)->ID));
        // ImGui gives this name to any combo list opened at the first popup level. An earlier
        // combo leaves the same record behind, so `Active` has to be checked as well. A failed
        // assertion here leaves only this helper, not the test.
        ImGuiWindow* popup = window("##Combo_00");
        ASSERT_TRUE(popup && popup->Active) << id;
        activate(ImHashStr(item.c_str(), 0, popup->ID));
    }

    // Frames until `done`, for at most 30 s of rendering.
    bool frames_until(const std::function<bool()>& done) {
        // The condition is tested before the first frame, so nothing is drawn if it already holds.
        // The short sleep leaves the render time to advance between frames.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The frame that collects a result also clears the job, so a null job means `status_text` has
    // been set. It is just as null when no render ever started, so callers check the status too.
    bool render_collected() {
        return frames_until([&] { return app.export_dialog.render_job == nullptr; });
    }

    void choose_output_folder() {
        // The answer has to be queued before the press, because the picker is asked during it.
        picker->queue(out.string());
        press("Choose Folder");
        ASSERT_EQ(app.export_dialog.export_folder, out);
    }
};

// ---- renders through the window ----

struct WavCase {
    std::uint32_t rate;
    const char* depth;
    const char* tail;
    int subformat;
    double seconds;  // one second of song, plus the 2 s release tail
};

TEST_F(ExportWindow, TheChosenRateDepthAndTailReachTheWrittenWav) {
    const WavCase cases[] = {
        {44100, "16-bit", "Wrap", SF_FORMAT_PCM_16, 1.0},
        {96000, "24-bit", "Wrap", SF_FORMAT_PCM_24, 1.0},
        {88200, "32-bit int", "Release", SF_FORMAT_PCM_32, 3.0},
        {48000, "32f", "Release", SF_FORMAT_FLOAT, 3.0},
    };
    open(ExportFormat::Wav);
    choose_output_folder();
    for (const WavCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + c.depth + " " + c.tail);
        // Each case writes the same "Tone.wav", so the folder is removed first and a file from the
        // case before cannot satisfy the checks.
        fs::remove_all(out);
        // The successful render of the case before closed the window, and the combos can only be
        // activated while it is drawn.
        app.export_dialog.show_export_dialog = true;
        frame();
        choose("##render_sample_rate", std::to_string(c.rate));
        choose("##render_wav_bit_depth", c.depth);
        choose("##render_tail_mode", c.tail);
        press("Render");
        ASSERT_TRUE(render_collected());

        EXPECT_EQ(app.status_text, "Render complete");
        EXPECT_FALSE(app.export_dialog.show_export_dialog) << "a successful render closes the window";
        EXPECT_FALSE(app.export_dialog.render_progress);
        const auto sound = testing::read_sound_file(out / "Tone.wav");
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->sample_rate, static_cast<int>(c.rate));
        // The mask drops the container type and leaves the sample encoding, which is what the
        // depth choice decides.
        EXPECT_EQ(sound->format & SF_FORMAT_SUBMASK, c.subformat);
        // For 88200 Hz with the release tail this expects 3.0 * 88200 = 264600 frames. The margin
        // of 2 allows for rounding between beats, seconds and frames.
        EXPECT_NEAR(static_cast<double>(sound->frames), c.seconds * c.rate, 2.0);
        EXPECT_GT(testing::peak_of(sound->samples), 0.2f) << "the tone is in the file";
    }
}

TEST_F(ExportWindow, OggAndFlacUseTheFormatTheMenuSetAndHaveNoDepthChoice) {
    for (const ExportFormat format : {ExportFormat::Ogg, ExportFormat::Flac}) {
        const std::string extension(export_format_extension(format));
        SCOPED_TRACE(extension);
        open(format);
        choose_output_folder();
        choose("##render_sample_rate", "44100");
        press("Render");
        ASSERT_TRUE(render_collected());
        EXPECT_EQ(app.status_text, "Render complete");
        const auto sound = testing::read_sound_file(out / ("Tone." + extension));
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->sample_rate, 44100);
        EXPECT_GT(testing::peak_of(sound->samples), 0.2f);
    }
    // No depth combo is drawn for these formats: activating its id opens nothing.
    activate(ImHashStr("##render_wav_bit_depth", 0, window(kExportWindowTitle)->ID));
    EXPECT_EQ(ImGui::FindWindowByName("##Combo_00")->Active, false);
}

TEST_F(ExportWindow, FlacAt192kHzFailsAndIsReportedAfterTheWindowClosed) {
    open(ExportFormat::Flac);
    choose_output_folder();
    choose("##render_sample_rate", "192000");
    // The window's close button shuts it in the frame the render starts, so
    // only a collection made with the window closed can report the failure.
    const ImGuiID render = button_id("Render");
    // `press` would run both frames with the window open, so the request is posted by hand and the
    // flag is cleared at the end of the frame that acts on it.
    frame([&] { ImGui::ActivateItem(render); });
    imgui.frame([&] {
        last_requests = update_frame(app, WindowReport{});
        ASSERT_TRUE(app.export_dialog.render_job) << app.status_text;
        app.export_dialog.show_export_dialog = false;
    });
    ASSERT_TRUE(render_collected());
    EXPECT_FALSE(app.export_dialog.show_export_dialog);
    // `rfind` with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(app.status_text.rfind("Render failed: ", 0), 0u) << app.status_text;
    EXPECT_NE(app.status_text.find("192000"), std::string::npos) << app.status_text;
    EXPECT_FALSE(fs::exists(out / "Tone.flac"));
}

TEST_F(ExportWindow, AFailedStartKeepsTheWindowOpenWithTheReason) {
    // A regular file stands where the output folder's parent should be, so the folder cannot be
    // created. The start itself fails, and the reason is there after the press without waiting for
    // a job.
    testing::write_text(temp / "taken", "a file, not a folder");
    open(ExportFormat::Wav);
    picker->queue((temp / "taken" / "inner").string());
    press("Choose Folder");
    press("Render");
    EXPECT_EQ(app.status_text.rfind("Render failed: ", 0), 0u) << app.status_text;
    EXPECT_GT(app.status_text.size(), std::string("Render failed: ").size());
    EXPECT_TRUE(app.export_dialog.show_export_dialog);
    EXPECT_FALSE(app.export_dialog.render_job);
}

TEST_F(ExportWindow, ProgressShowsWhileRunningAndRenderCannotBePressedTwice) {
    // Long enough to run for a few frames: 120 s of song.
    constexpr std::uint64_t kTotal = 120u * 48000u;
    // 240 beats at 120 BPM are 120 s, or 5760000 frames at 48000 Hz. Wrap adds no tail, so the
    // total is exactly `kTotal`. An end above zero survives the range repair when the window
    // opens.
    app.export_dialog.render_settings.render_end_beats = 240.0f;
    app.export_dialog.render_settings.render_tail_mode = RenderTailMode::Wrap;
    open(ExportFormat::Wav);
    choose_output_folder();
    press("Render");
    ASSERT_TRUE(app.export_dialog.render_job);
    EXPECT_TRUE(last_requests.repaint) << "a running render keeps the frames coming";

    // While it runs the Render button is disabled: a click starts nothing.
    const auto running = app.export_dialog.render_job;
    const std::optional<ImVec2> render_button = find_at_row_start(button_id("Render"));
    ASSERT_TRUE(render_button);
    // The render may have finished during the search. The button is then enabled again and a click
    // would start a new one, so the check is made only while the job is there.
    if (app.export_dialog.render_job) {
        EXPECT_TRUE(ImGui::GetCurrentContext()->HoveredIdDisabled);
        mouse_click(*render_button);
        EXPECT_NE(app.status_text, "A render is already running");
        // The job may also end during the click. `running` still owns the first handle, so a
        // second job could not reuse its address and pass for the same one.
        if (app.export_dialog.render_job) EXPECT_EQ(app.export_dialog.render_job, running);
    }
    std::uint64_t last_done = 0;
    std::uint64_t seen_total = 0;
    ASSERT_TRUE(frames_until([&] {
        // Progress is compared only while the job exists, because collecting a successful render
        // clears it.
        if (app.export_dialog.render_progress && app.export_dialog.render_job) {
            EXPECT_GE(app.export_dialog.render_progress->first, last_done) << "progress never goes back";
            EXPECT_LE(app.export_dialog.render_progress->first, app.export_dialog.render_progress->second);
            last_done = app.export_dialog.render_progress->first;
            seen_total = app.export_dialog.render_progress->second;
        }
        return app.export_dialog.render_job == nullptr;
    }));
    EXPECT_EQ(seen_total, kTotal);
    EXPECT_GT(last_done, 0u);
    EXPECT_EQ(app.status_text, "Render complete");
}

TEST_F(ExportWindow, CancelClosesAndTheRenderStillEndsWithItsResult) {
    open(ExportFormat::Wav);
    choose_output_folder();
    // Progress is planted without any job, so only Cancel can be what clears it.
    app.export_dialog.render_progress = std::pair<std::uint64_t, std::uint64_t>{3, 4};
    press("Cancel");
    EXPECT_FALSE(app.export_dialog.show_export_dialog);
    EXPECT_FALSE(app.export_dialog.render_progress) << "Cancel clears the progress";

    open(ExportFormat::Wav);
    press("Render");
    // A short render may already be collected by the end of the press, so either a live job or the
    // finished status shows that it started.
    ASSERT_TRUE(app.export_dialog.render_job || app.status_text == "Render complete") << app.status_text;
    press("Cancel");
    EXPECT_FALSE(app.export_dialog.show_export_dialog);
    ASSERT_TRUE(render_collected());
    EXPECT_EQ(app.status_text, "Render complete");
    EXPECT_TRUE(fs::is_regular_file(out / "Tone.wav"));
}

// ---- collection with the window closed ----

struct ResultCase {
    const char* what;
    // The outer optional is empty for a job that finished without storing a result, which is a
    // different case from a stored failure.
    std::optional<Result<std::string>> result;
    const char* status;
};

TEST_F(ExportWindow, AFinishedRenderIsCollectedEveryFrameAndNoResultIsAFailure) {
    const ResultCase cases[] = {
        {"success", Result<std::string>(std::string("Render complete")), "Render complete"},
        {"failure", Result<std::string>(fail("disk full")), "Render failed: disk full"},
        {"no result stored", std::nullopt, "Render failed: Render result unavailable"},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the text of the case before cannot pass for this one's.
        app.status_text.clear();
        auto handle = std::make_shared<RenderJobHandle>();
        // The handle is filled by hand with no render behind it. The result goes in before
        // `finished` is set, so whoever sees the flag also finds the result.
        handle->result = c.result;
        handle->finished = true;
        app.export_dialog.render_job = handle;
        ASSERT_FALSE(app.export_dialog.show_export_dialog);
        frame();
        EXPECT_EQ(app.status_text, c.status);
        EXPECT_FALSE(app.export_dialog.render_job);
        EXPECT_TRUE(last_requests.repaint) << "the status is drawn in the next frame";
        EXPECT_FALSE(app.export_dialog.show_export_dialog);
    }
}

TEST_F(ExportWindow, ARenderStartedElsewhereIsReportedWithoutTheWindow) {
    app.export_dialog.render_settings.render_tail_mode = RenderTailMode::Wrap;
    // A true return says only that the render started. Its outcome arrives through the frames that
    // follow.
    ASSERT_TRUE(start_render(app, out));
    ASSERT_TRUE(render_collected());
    EXPECT_EQ(app.status_text, "Render complete");
    EXPECT_FALSE(app.export_dialog.show_export_dialog);
    EXPECT_TRUE(fs::is_regular_file(out / "Tone.wav"));
}

// ---- range and folder ----

TEST_F(ExportWindow, OpeningRepairsTheRangeFromTheSongEnd) {
    struct Case {
        const char* what;
        bool empty_project;
        float start;
        float end;
        float want_start;
        float want_end;
    };
    // The empty project comes last because emptying removes the tone track for good, and the rows
    // before it need the song end at beat 2.
    const Case cases[] = {
        {"unset end: the song end", false, 0.0f, 0.0f, 0.0f, 2.0f},
        {"negative end and start", false, -3.0f, -1.0f, 0.0f, 2.0f},
        {"a set range stays", false, 1.0f, 1.5f, 1.0f, 1.5f},
        {"empty project: a quarter beat", true, 0.0f, 0.0f, 0.0f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.empty_project) testing::make_project_empty(app);
        app.export_dialog.render_settings.render_start_beats = c.start;
        app.export_dialog.render_settings.render_end_beats = c.end;
        // From the second case on the window is already open, so the repair has to happen in a
        // drawn frame and not only when the window goes from closed to open.
        open(ExportFormat::Wav);
        EXPECT_EQ(app.export_dialog.render_settings.render_start_beats, c.want_start);
        EXPECT_EQ(app.export_dialog.render_settings.render_end_beats, c.want_end);
    }
}

TEST_F(ExportWindow, UseLoopAndFullSongSetTheRange) {
    struct Case {
        const char* what;
        std::optional<float> loop_start;
        std::optional<float> loop_end;
        const char* button;
        float want_start;
        float want_end;
    };
    const Case cases[] = {
        {"no loop: no change", std::nullopt, std::nullopt, "Use Loop", 0.5f, 1.5f},
        {"one end only: no change", 4.0f, std::nullopt, "Use Loop", 0.5f, 1.5f},
        {"a loop", 4.0f, 12.0f, "Use Loop", 4.0f, 12.0f},
        {"an empty loop gets a quarter beat", 8.0f, 8.0f, "Use Loop", 8.0f, 8.25f},
        {"a loop before zero starts at zero", -2.0f, 3.0f, "Use Loop", 0.0f, 3.0f},
        {"full song", 4.0f, 12.0f, "Full Song", 0.0f, 2.0f},
    };
    open(ExportFormat::Wav);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from 0.5 to 1.5, a range that none of the changing rows expects, so
        // both a missing change and an unwanted one show up. An empty loop at 8 gives 8 to 8.25,
        // and a start of -2 is raised to 0.
        app.export_dialog.render_settings.render_start_beats = 0.5f;
        app.export_dialog.render_settings.render_end_beats = 1.5f;
        app.live.loop_start_beat = c.loop_start;
        app.live.loop_end_beat = c.loop_end;
        press(c.button);
        EXPECT_EQ(app.export_dialog.render_settings.render_start_beats, c.want_start);
        EXPECT_EQ(app.export_dialog.render_settings.render_end_beats, c.want_end);
    }
}

TEST_F(ExportWindow, ACancelledFolderPickerKeepsTheFolder) {
    open(ExportFormat::Wav);
    choose_output_folder();
    picker->queue(std::nullopt);
    press("Choose Folder");
    EXPECT_EQ(app.export_dialog.export_folder, out);
    // Two questions prove that the second press did reach the picker, so the folder was kept
    // because of the empty answer and not because the button did nothing.
    ASSERT_EQ(picker->questions().size(), 2u);
    EXPECT_EQ(picker->questions()[1].kind, testing::ScriptedFilePicker::Kind::Folder);
}

TEST_F(ExportWindow, WithoutAChosenFolderTheRenderGoesToTheDialogsStartFolder) {
    app.export_dialog.render_settings.render_tail_mode = RenderTailMode::Wrap;
    open(ExportFormat::Wav);
    press("Render");
    ASSERT_TRUE(render_collected());
    EXPECT_EQ(app.status_text, "Render complete");
    // No folder is chosen in this test, so the render has to fall back by itself to the folder
    // this function names.
    const std::optional<fs::path> start = dialog_start_folder(app);
    ASSERT_TRUE(start);
    EXPECT_TRUE(fs::is_regular_file(*start / "Tone.wav"));
}

TEST_F(ExportWindow, CancelForgetsTheProgressAndTheCloseButtonKeepsIt) {
    struct Case {
        const char* name;
        ExportDialogRequests asked;
        bool shown;
        bool progress;
    };
    const Case cases[] = {
        {"nothing clicked", {}, true, true},
        {"cancel", {.cancel = true}, false, false},
        {"close button", {.closed = true}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flag and progress are set anew for each case, since the cancel and close rows change
        // them.
        app.export_dialog.show_export_dialog = true;
        app.export_dialog.render_progress = std::pair<std::uint64_t, std::uint64_t>{5, 10};
        FrameRequests requests;
        // The requests are handed over directly, with no frame drawn, so each one is seen on its
        // own. Cancel drops the 5 of 10, while closing hides the window and leaves them in place.
        carry_out_export_dialog_requests(app, c.asked, requests);
        EXPECT_EQ(app.export_dialog.show_export_dialog, c.shown);
        EXPECT_EQ(app.export_dialog.render_progress.has_value(), c.progress);
        EXPECT_FALSE(requests.repaint);
    }
}

}  // namespace
}  // namespace velmora
