#pragma once
// An application object whose settings live in a temporary folder, with a
// journal for the recording stand-ins of support/recording_plugin.h.

#include <gtest/gtest.h>

#include "app/shell/daw_app.h"
#include "support/recording_plugin.h"
#include "support/temp_folder.h"

namespace velmora::testing {

class SandboxedApp : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv appdata{"APPDATA", temp.path().string()};
    ScopedEnv home{"HOME", temp.path().string()};
    DawApp app;
    Journal journal = new_journal();
};

}  // namespace velmora::testing
