#pragma once
// A test that opens the main window: its settings, profile and working
// folder lie in a temporary folder, and the start-up sound stays off.

#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/project/settings_file.h"
#include "support/temp_folder.h"

namespace velmora::testing {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The window's application would play the start-up sound on
        // whatever device this machine has.
        SettingsState settings;
        settings.play_startup_sound = false;
        write_text(temp / "appdata" / kSettingsFolderName / kSettingsFileName, json::to_json(settings));
    }

    TempFolder temp;
    ScopedEnv appdata{"APPDATA", (temp / "appdata").string()};
    ScopedEnv home{"HOME", (temp / "home").string()};
    ScopedCwd cwd{temp.path()};
};

}  // namespace velmora::testing
