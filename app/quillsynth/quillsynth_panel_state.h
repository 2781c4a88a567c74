#pragma once
// What the built-in sampler's panel keeps between drawing and its commands:
// the folder request a button filed, and whether the gesture being made (a
// slider held down) has taken its undo entry yet.

#include <cstddef>
#include <optional>
#include <string>

namespace velmora {

enum class QuillSynthFolderAction { Choose, Reload };

// Carried out after drawing: choosing asks the user and may copy a folder,
// and both scan and decode files, none of which belongs in drawing.
struct QuillSynthFolderRequest {
    QuillSynthFolderAction action = QuillSynthFolderAction::Reload;
    std::optional<std::string> project_folder;  // where a chosen folder is copied to
};

enum class QuillSynthAmpAction { CreateAutomation, MidiLearn };

// An entry picked in an Amp slider's menu: the slider by index (0 Gain,
// 1 Attack, 2 Decay, 3 Sustain, 4 Release) and label. Automation and MIDI
// learning of sampler settings are not built yet; their commands read this.
struct QuillSynthAmpRequest {
    QuillSynthAmpAction action = QuillSynthAmpAction::CreateAutomation;
    std::size_t slider = 0;
    std::string label;
};

struct QuillSynthPanelState {
    std::optional<QuillSynthFolderRequest> folder_request;
    std::optional<QuillSynthAmpRequest> amp_request;
    // A control of the panel was held at the end of its last frame.
    bool control_held = false;
    // The held gesture's undo entry is taken; its later frames add none.
    bool gesture_recorded = false;
    int last_drawn_frame = -1;
};

}  // namespace velmora
