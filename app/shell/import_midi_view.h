#pragma once
// The body of the "Import MIDI" window: which of the file's tracks become
// project tracks, whether each keeps its General MIDI patch, the instruments
// for melodic and drum tracks, and the portamento data.
//
// The modal windows' step owns the window: it calls Begin and End, passing
// show_import_midi as the close flag, and calls this body in between:
//
//     if (app.midi_files.show_import_midi) {
//         ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_FirstUseEver);
//         bool import = false;
//         if (ImGui::Begin("Import MIDI", &app.midi_files.show_import_midi)) import = show_import_midi_body(app);
//         ImGui::End();
//         if (import) apply_midi_import(app);
//     }
//
// The body returns whether "Import" was clicked; the caller then runs
// apply_midi_import ("MIDI import failed: " and why in the status should it
// fail), which takes the dialog's choices. "Cancel" closes the window. Once
// the window is closed, by Cancel or by its close button (which Begin wrote
// into show_import_midi), the dialog's choices are dropped, so the next file
// starts from the defaults. Without a dialog the body closes the window and
// draws nothing.

namespace velmora {

struct DawApp;

bool show_import_midi_body(DawApp& app);

}  // namespace velmora
