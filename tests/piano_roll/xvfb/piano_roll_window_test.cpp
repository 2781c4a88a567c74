// The Piano Roll view in the real main window on a real X server: opened on
// a MIDI clip from the arranger it shows its tools panel, and on an audio
// clip the audio clip view, whose buttons work.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cfloat>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/shell/daw_app.h"
#include "app/shell/main_window_view.h"
#include "shell/xvfb/gl_driver.h"
#include "shell/xvfb/main_window_fixture.h"
#include "support/drawn_labels.h"

namespace velmora {
namespace {

// The pointer of one frame; none: outside the window.
struct FrameInput {
    std::optional<ImVec2> pointer;
    bool left = false;
};

// One frame of the script: its input, and a check after it is shown that
// must hold before the script goes on (the frame repeats until it does).
struct Step {
    std::function<FrameInput(DawApp&)> input;
    std::function<bool(DawApp&)> until;
};
using Where = std::function<ImVec2(DawApp&)>;

Step at(Where where, bool left = false) {
    return {[=](DawApp& app) { return FrameInput{where(app), left}; }, {}};
}

void append_click(std::vector<Step>& script, const Where& where) {
    for (const bool left : {false, true, false}) script.push_back(at(where, left));
}

Step wait_until(std::function<bool(DawApp&)> condition) { return {{}, std::move(condition)}; }

// The middle of a track's row at a beat of the arranger, as it was last laid out.
Where lane(float beat, std::size_t track) {
    return [=](DawApp& app) {
        ArrangerLimitsInput limits;
        limits.canvas = app.arranger_input.arranger_canvas;
        const ArrangerRows rows = build_arranger_rows(app.project.tracks, app.expanded_tracks);
        limits.row_count = rows.rows.size();
        limits.content_end = arranger_content_end(app.project.tracks, app.cursor_beat);
        limits.cursor_beat = app.cursor_beat;
        ArrangerViewState view = app.arranger_view;
        const ArrangerFrame frame = layout_arranger_frame(view, limits);
        return ImVec2(frame.beat_x(beat), frame.row_top(rows.row_of_track(track)) + kRowHeight * 0.5f);
    };
}

// Where the last frame drew the text; off the window when it drew none.
Where label(const std::string& text) {
    return [=](DawApp&) {
        const std::optional<testing::DrawnText> found = testing::find_drawn_label(text);
        return found ? found->centre() : ImVec2(-FLT_MAX, -FLT_MAX);
    };
}

bool shows(const std::string& text) { return testing::label_drawn(text); }

class PianoRollWindowTest : public testing::MainWindowFixture {
protected:
    // Runs the script one step per frame once the window settled; fails when
    // the window cannot open or the script stalls.
    void run(const std::vector<Step>& script) {
        constexpr int kSettleFrames = 3;
        constexpr int kMostFrames = 600;
        std::size_t index = 0;
        int frames = 0;
        MainWindowOptions options;
        options.before_frame = [&](GLFWwindow*, DawApp& app) {
            if (index == script.size()) app.unsaved_prompt.exit_confirmed = true;
            FrameInput in;
            if (frames >= kSettleFrames && index < script.size() && script[index].input) in = script[index].input(app);
            ImGuiIO& io = ImGui::GetIO();
            // A slow frame under a busy X server must not split a double click.
            io.MouseDoubleClickTime = 5.0f;
            io.MousePos = in.pointer.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
            io.MouseDown[ImGuiMouseButton_Left] = in.left;
        };
        options.after_frame = [&](GLFWwindow*, DawApp& app) {
            if (++frames == 1) testing::keep_gl_driver_loaded();
            if (frames > kSettleFrames && index < script.size() && (!script[index].until || script[index].until(app))) {
                ++index;
            }
            return index == script.size() || frames > kMostFrames;
        };
        const Result<void> ran = run_main_window(options);
        ASSERT_TRUE(ran.ok()) << ran.error();
        EXPECT_EQ(index, script.size()) << "the script stalled at step " << index;
    }
};

// The demo's track 1 holds a MIDI clip over beats 0 to 8.
TEST_F(PianoRollWindowTest, ADoubleClickOnAMidiClipOpensThePianoRollWithItsToolsPanel) {
    std::uint64_t id = 0;
    std::vector<Step> script;
    append_click(script, lane(4.0f, 1));
    append_click(script, lane(4.0f, 1));
    script.push_back(wait_until([&](DawApp& app) {
        id = app.project.tracks[1].clips[0].id;
        return app.window.central_view == CentralView::PianoRoll && shows("Piano Roll") &&
               shows("Clip " + std::to_string(id)) && shows("Tools:");
    }));
    run(script);
    EXPECT_NE(id, 0u);
}

TEST_F(PianoRollWindowTest, AnAudioClipShowsTheAudioClipViewWhoseStopButtonWorks) {
    std::vector<Step> script;
    // An audio clip on track 2 after its MIDI clip, chosen with a click.
    script.push_back(wait_until([](DawApp& app) {
        Clip clip;
        clip.id = 900;
        clip.track = 2;
        clip.start_beats = 12.0f;
        clip.length_beats = 4.0f;
        clip.name = "Take";
        app.project.tracks[2].clips.push_back(clip);
        return true;
    }));
    append_click(script, lane(14.0f, 2));
    script.push_back(wait_until([](DawApp& app) { return app.selected_clip == 900u; }));
    append_click(script, label("Piano Roll"));
    script.push_back(wait_until([](DawApp& app) {
        return app.window.central_view == CentralView::PianoRoll && shows("Audio Clip") && shows("Clip 900") &&
               !shows("Tools:") && app.piano_roll.piano_roll_rect.has_value();
    }));
    append_click(script, [](DawApp& app) {
        const CanvasRect area = *app.piano_roll.piano_roll_rect;
        return ImVec2(area.x0 + 12.0f + 72.0f + 32.0f, area.y1 - 15.0f);
    });
    script.push_back(wait_until([](DawApp& app) { return app.status_text == "Audio preview: stop"; }));
    run(script);
}

}  // namespace
}  // namespace velmora
