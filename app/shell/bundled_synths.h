#pragma once
// The instruments the About window describes, and which of them this
// installation really has in its `synths` folder.

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace velmora {

struct BundledSynthNote {
    std::string_view name;
    std::string_view character;
    std::array<std::string_view, 4> features;
};

// In the order the About window lists them.
const std::array<BundledSynthNote, 6>& bundled_synth_notes();

// The notes of the synths that `synths_folder` holds (a folder or a plug-in
// file named after the synth), in list order.
std::vector<BundledSynthNote> installed_synth_notes(const std::filesystem::path& synths_folder);

}  // namespace velmora
