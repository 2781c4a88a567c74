// Which plug-in of a CLAP module a track's instrument loads: the stored id,
// or the module's first plug-in when the track stores none or an empty one;
// the id used is stored back.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "live/instrument_fixture.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

constexpr const char* kSynthId = "org.velmora.tests.synth";

class TrackInstrumentClapId : public testing::InstrumentFixture {};

TEST_F(TrackInstrumentClapId, AMissingOrEmptyIdLoadsTheFirstPluginAndStoresItsId) {
    const std::string synth = install(VELMORA_TEST_SYNTH_CLAP);
    const struct {
        const char* name;
        std::optional<std::string> stored;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"stored", std::string(kSynthId)},
    };
    for (const auto& c : cases) {
        use_tracks({instrument_track(synth, c.stored)});
        ::testing::internal::CaptureStderr();
        const bool loaded = load_track_plugin(*app, 0, 2).has_value();
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded) << c.name;
        EXPECT_EQ(app->project.tracks[0].instrument_clap_id, kSynthId) << c.name;
        unload_all_plugins(*app);
    }
}

}  // namespace
}  // namespace velmora
