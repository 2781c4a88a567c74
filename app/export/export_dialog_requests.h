#pragma once
// The Export Audio window's buttons clicked in one frame. The window records
// them while it draws; they are carried out once it is drawn, in the order
// the buttons stand in the window.

namespace velmora {

struct ExportDialogRequests {
    bool use_loop = false;
    bool full_song = false;
    bool choose_folder = false;
    bool start = false;
    // "Cancel": the window closes and forgets the progress shown.
    bool cancel = false;
    // The window's close button: it closes, the progress stays.
    bool closed = false;
    bool operator==(const ExportDialogRequests&) const = default;
};

}  // namespace velmora
