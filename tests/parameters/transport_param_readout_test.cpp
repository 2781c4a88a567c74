// The transport bar's debug read-out of the selected VST3 instrument: the
// plug-in's last editor edit, the last panel edit and the stored list's
// lengths.

#include <gtest/gtest.h>

#include <spdlog/fmt/fmt.h>
#include <string>

#include "app/live_plugins/track_instrument_commands.h"
#include "app/parameters/instrument_param_values.h"
#include "live/instrument_fixture.h"
#include "support/transport_bar_text.h"

namespace velmora {
namespace {

using TransportParamReadout = testing::InstrumentFixture;

using testing::transport_bar_text;

TEST_F(TransportParamReadout, ShowsTheEditorsAndThePanelsLastEditWhileDebugging) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_VST3))});
    const std::optional<SharedPluginInstance> live = load_track_plugin(*app, 0, 2);
    ASSERT_TRUE(live);
    const std::vector<StoredParam>& stored = app->project.tracks[0].instrument_params;
    ASSERT_FALSE(stored.empty());
    const std::uint32_t id = *stored[0].id;
    const std::string lengths = fmt::format("params {} ids {}", named_param_count(stored), count_ids(stored));
    app->window.debug_hitboxes = true;
    // Loading set the stored values, which the plug-in reports as its last
    // edit; taken here as a frame would.
    try_take_shared_reported_edit(*live);

    EXPECT_NE(transport_bar_text(*app).find("Param none | block 0 | ui none | " + lengths), std::string::npos);

    set_shared_plugin_param(*live, id, 0.25);
    app->parameters.last_param_edit = ParamEditValue{kNoParamId, 0.5f};
    EXPECT_NE(transport_bar_text(*app).find(fmt::format("Param {}=0.250 | block 0 | ui 4294967295=0.500 | {}", id,
                                                        lengths)),
              std::string::npos);

    app->window.debug_hitboxes = false;
    EXPECT_EQ(transport_bar_text(*app).find("Param "), std::string::npos);
}

}  // namespace
}  // namespace velmora
