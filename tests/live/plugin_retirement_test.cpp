// Taking live instances out of use while an output callback may still
// process them: their unload preparation waits for the callback, runs once
// per instance, and is not lost when the list of retired instances is
// emptied in between.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "live/instrument_fixture.h"
#include "support/recording_plugin.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

// The journal's "unload ..." entries, in order.
std::vector<std::string> unloads(const testing::Journal& journal) {
    std::vector<std::string> found;
    std::copy_if(journal->begin(), journal->end(), std::back_inserter(found),
                 [](const std::string& entry) { return entry.rfind("unload ", 0) == 0; });
    return found;
}

std::size_t position(const testing::Journal& journal, const std::string& entry) {
    return static_cast<std::size_t>(std::find(journal->begin(), journal->end(), entry) - journal->begin());
}

class PluginRetirement : public testing::InstrumentFixture {
protected:
    testing::Journal journal = testing::new_journal();
};

TEST_F(PluginRetirement, WaitingPreparationsSurviveTheRetiredListBeingEmptied) {
    use_tracks({instrument_track(std::nullopt)});
    app->engine->callbacks_running.store(1);
    retire_live_instance(*app, testing::recording_instance(journal, "a").shared);
    retire_live_instance(*app, testing::recording_instance(journal, "b").shared);

    unload_all_plugins(*app);  // the callback still runs: nothing is prepared
    EXPECT_TRUE(app->retired_plugins.empty());
    retire_live_instance(*app, testing::recording_instance(journal, "c").shared);
    EXPECT_TRUE(unloads(journal).empty());

    app->engine->callbacks_running.store(0);
    finish_live_retirements(*app);
    EXPECT_EQ(unloads(journal), (std::vector<std::string>{"unload a", "unload b", "unload c"}));
    // Each instance is prepared before its last holder shuts it down.
    EXPECT_LT(position(journal, "unload a"), position(journal, "release a"));
    EXPECT_LT(position(journal, "unload b"), position(journal, "release b"));
    EXPECT_LT(position(journal, "release a"), journal->size());

    finish_live_retirements(*app);
    EXPECT_EQ(unloads(journal).size(), 3u);  // prepared once
}

TEST_F(PluginRetirement, AnInstrumentChangedUnderARunningCallbackWaitsForIt) {
    use_tracks({instrument_track(std::nullopt)});
    app->track_runtimes[0].instrument = testing::recording_instance(journal, "old").shared;
    app->engine->callbacks_running.store(1);

    change_track_instrument(*app, 0, "native:quillsynth", std::nullopt);
    EXPECT_FALSE(app->track_runtimes[0].instrument.has_value());
    EXPECT_TRUE(unloads(journal).empty());
    ASSERT_EQ(app->retired_plugins.size(), 1u);

    app->engine->callbacks_running.store(0);
    finish_live_retirements(*app);
    EXPECT_EQ(unloads(journal), (std::vector<std::string>{"unload old"}));
}

}  // namespace
}  // namespace velmora
