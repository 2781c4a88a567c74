// The Parameters view in the real main window on a real X server: on the
// demo, whose tracks play the built-in sampler, the tab shows the selected
// track and the sampler's panel.

#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>
#include <optional>
#include <string>

#include "arranger/xvfb/arranger_places.h"
#include "shell/xvfb/window_script.h"
#include "support/drawn_labels.h"

namespace velmora {
namespace {

using namespace testing;

Where label(const std::string& text) {
    return [=](DawApp&) {
        const std::optional<DrawnText> found = find_drawn_label(text);
        return found ? found->centre() : ImVec2(-FLT_MAX, -FLT_MAX);
    };
}

class ParametersWindowTest : public WindowScriptTest {};

TEST_F(ParametersWindowTest, TheDemosTrackShowsTheSamplersPanel) {
    // A click on track 1's clip selects the track.
    Script script = click(lane(4.0f, 1));
    script.push_back(wait_until([](DawApp& app) { return app.selected_track == 1u; }));
    append(script, click(label("Parameters")));
    script.push_back(wait_until([](DawApp& app) {
        return app.window.central_view == CentralView::Parameters &&
               label_drawn("Track: " + app.project.tracks[1].name) && label_drawn("Plugin: QuillSynth") &&
               label_drawn("Folder") && label_drawn("Choose") && label_drawn("Mode") && label_drawn("Automation") && label_drawn("Routing");
    }));
    run(script);
}

}  // namespace
}  // namespace velmora
