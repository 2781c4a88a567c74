#pragma once
// The test synth installed under other names: a copy of its VST3 bundle in
// the working directory's synths folder, so it is found by name like a stock
// instrument. Only for test binaries built with velmora_use_test_plugins.

#include <filesystem>
#include <string>

#include "support/project_fixture.h"
#include "app/quillsynth/preset_commands.h"

namespace velmora::testing {

class TestSynthCopies : public ProjectFixture {
protected:
    // The bundle "<name>.vst3" holding the test synth; its path.
    std::filesystem::path install_test_synth(const std::string& name) {
        const std::filesystem::path bundle = temp_ / "cwd/synths" / name / (name + ".vst3");
        std::filesystem::create_directories(bundle.parent_path());
        std::filesystem::copy(VELMORA_TEST_SYNTH_VST3, bundle, std::filesystem::copy_options::recursive);
        return bundle;
    }

    std::filesystem::path global_presets() const { return global_presets_folder(*app); }
};

}  // namespace velmora::testing
