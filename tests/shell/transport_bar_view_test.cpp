// The transport bar records what the user asks while it draws and leaves the
// project and the transport alone until its requests are carried out, in the
// order they were made.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/transport/transport_bar_commands.h"
#include "app/transport/transport_bar_view.h"
#include "support/fake_audio_devices.h"
#include "support/headless_imgui.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

// Drives the transport bar in a headless toolkit and checks what it records apart from what
// carrying those records out does. Each frame feeds a pointer state to the toolkit, draws the bar
// alone and returns the requests it gave back. Buttons are first located by hovering, then clicked
// over several frames whose requests are joined into one list. Only a direct call to
// carry_out_transport_bar_requests may change the app, so the tests compare the status text, loop
// and tempo before and after it.
class TransportBarView : public ::testing::Test {
protected:
    // One frame of the bar alone; what it asked for is kept, not carried out.
    TransportBarRequests frame(ImVec2 mouse = ImVec2(-100.0f, -100.0f), bool down = false) {
        // The input has to be in place before the toolkit's frame begins, since hover and press
        // are worked out from it. The default pointer lies outside the window, so such a frame
        // hovers nothing.
        ImGuiIO& io = imgui.io();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        TransportBarRequests requests;
        imgui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(1600.0f, 80.0f));
            ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
            requests = draw_transport_bar(*app);
            ImGui::End();
        });
        return requests;
    }

    // The row's buttons left to right (Play, Stop, Rec, Loop, ...), found by
    // sweeping the pointer along the row: they show icons, not captions.
    std::vector<ImVec2> row_buttons() {
        std::vector<ImVec2> found;
        // Remembers the widget hit by the previous step, so a button several steps wide is
        // recorded once, at the first point that touched it.
        ImGuiID last = 0;
        for (float x = 1.0f; x < 240.0f; x += 2.0f) {
            const ImVec2 at(x, 19.0f);
            frame(at);
            const ImGuiID hovered = ImGui::GetHoveredID();
            if (hovered != 0 && hovered != last) found.push_back(at);
            last = hovered;
        }
        return found;
    }

    // Presses and releases on the point; every frame's requests, in order.
    TransportBarRequests click_at(ImVec2 at) {
        TransportBarRequests all;
        // The toolkit sees a click as a change between frames: one frame hovers with the button
        // up, one presses, one releases. The last idle frame would expose a request repeated after
        // the release.
        for (const bool down : {false, true, false, false}) {
            for (const TransportBarRequest& request : frame(at, down)) all.push_back(request);
        }
        return all;
    }

    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    testing::ScopedEnv home{"HOME", temp.path().string()};
    std::shared_ptr<testing::FakeAudioDevices> devices = std::make_shared<testing::FakeAudioDevices>();
    // Declared after the environment and the devices because members are built in order: the app
    // must start with both already in place.
    std::unique_ptr<DawApp> app = std::make_unique<DawApp>(DawAppOptions{.audio_devices = devices});
    testing::HeadlessImGui imgui;
};

TEST_F(TransportBarView, AClickIsRecordedOnceAndActsOnlyWhenCarriedOut) {
    const std::vector<ImVec2> buttons = row_buttons();
    // The cases index up to buttons[3], so fewer than four hits must stop the test here.
    ASSERT_GE(buttons.size(), 4u);
    struct Case {
        const char* name;
        ImVec2 at;
        TransportBarRequest expected;
    };
    const Case cases[] = {
        {"loop", buttons[3], ToggleSongLoopRequest{}},
        {"stop", buttons[1], StopRequest{}},
        {"play", buttons[0], PlayOrPauseRequest{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->status_text = "Ready";
        const TransportBarRequests requests = click_at(c.at);
        // Comparing the whole list proves that four frames gave exactly one request, not merely
        // that the expected one is among them.
        EXPECT_EQ(requests, TransportBarRequests{c.expected});
        EXPECT_EQ(app->status_text, "Ready") << "nothing acted while the bar drew";
        EXPECT_FALSE(app->live.loop_start_beat);
    }

    // The same request the loop button recorded now acts, with no drawing involved.
    carry_out_transport_bar_requests(*app, {ToggleSongLoopRequest{}});
    EXPECT_EQ(app->status_text, "Loop: song range");
    EXPECT_TRUE(app->live.loop_start_beat && app->live.loop_end_beat);
}

TEST_F(TransportBarView, RequestsAreCarriedOutInTheOrderMade) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        TransportBarRequests requests;
        std::string status;
        bool looping;
        float tempo;
    };
    const float start = app->project.tempo_bpm;
    const Case cases[] = {
        {"loop then stop", {ToggleSongLoopRequest{}, StopRequest{}}, "Stop", true, start},
        {"stop then loop", {StopRequest{}, ToggleSongLoopRequest{}}, "Loop: song range", true, start},
        {"loop twice", {ToggleSongLoopRequest{}, ToggleSongLoopRequest{}}, "Loop: off", false, start},
        {"tempo drags", {SetTempoRequest{100.0f}, SetTempoRequest{nan}, SetTempoRequest{90.0f}}, "Ready", false, 90.0f},
        {"tempo back", {SetTempoRequest{90.0f}, SetTempoRequest{start}}, "Ready", false, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->status_text = "Ready";
        // The cases share one app, so the loop must be cleared. Otherwise the loop left on by
        // "loop then stop" would make the next case's toggle turn it off.
        app->live.loop_start_beat.reset();
        app->live.loop_end_beat.reset();
        app->project.tempo_bpm = start;
        carry_out_transport_bar_requests(*app, c.requests);
        EXPECT_EQ(app->status_text, c.status);
        EXPECT_EQ(app->live.loop_start_beat.has_value(), c.looping);
        // NaN equals nothing, so this also fails if the NaN from "tempo drags" is what remains;
        // the later 90 must win.
        EXPECT_EQ(app->project.tempo_bpm, c.tempo);
    }
}

}  // namespace
}  // namespace velmora
