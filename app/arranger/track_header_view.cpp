// The track headers' input, and the track menu their name areas open.

#include <imgui.h>

#include "app/arranger/arranger_menus_view.h"
#include "app/arranger/track_header_input.h"
#include "app/shell/daw_app.h"
#include "app/shell/track_key_commands.h"

namespace velmora {

namespace {
constexpr const char* kTrackMenuPopup = "arranger_track_menu";
}  // namespace

void handle_track_headers(DawApp& app, const ArrangerFrame& frame, const ArrangerRows& rows,
                          std::optional<CanvasPoint> pointer, ArrangerInputRecords& records) {
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
        if (track_header_input(app, frame, rows, t, pointer, records)) {
            app.arranger_input.track_menu_track_key = track_key(app, t);
            ImGui::OpenPopup(kTrackMenuPopup);
        }
    }
    if (ImGui::BeginPopup(kTrackMenuPopup)) {
        // A track command since the menu opened may have moved its track or
        // removed it: the menu acts on that track, or closes with it.
        if (const std::optional<std::size_t> track = track_menu_track(app)) {
            draw_track_header_menu(*track, records);
        } else {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    } else {
        app.arranger_input.track_menu_track_key.reset();
    }
}

}  // namespace velmora
