#include <algorithm>
#include <filesystem>
#include <string>

#include "app/model/utf8.h"
#include "app/model/path_texts.h"
#include "app/project/settings_file.h"
#include "app/model/plugin_path_kinds.h"
#include "app/core/logging.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/recent_project_commands.h"
#include "app/project_commands/settings_commands.h"

namespace velmora {

namespace {

constexpr std::size_t kMaxRecentProjects = 10;

}  // namespace

void add_recent_project(DawApp& app, std::string_view folder) {
    // The list is stored in the settings file, which must hold UTF-8 text.
    std::string entry = valid_utf8_text(strip_verbatim_prefix(std::filesystem::path(folder)));
    if (is_blank(entry)) return;
    auto& recent = app.settings.recent_projects;
    std::erase_if(recent, [&](const std::string& existing) { return same_path(existing, entry); });
    recent.insert(recent.begin(), std::move(entry));
    if (recent.size() > kMaxRecentProjects) recent.resize(kMaxRecentProjects);
    // The list in memory is what matters; a settings file that cannot be
    // written only loses the list at the next start.
    (void)save_settings(app);
}

void debug_log_all_track_params(const DawApp& app, std::string_view stage) {
    if (!debug_params_enabled()) return;
    for (std::size_t index = 0; index < app.project.tracks.size(); ++index) log_track_fm_params(app, index, stage);
}

void log_track_fm_params(const DawApp& app, std::size_t track_index, std::string_view stage) {
    if (!debug_params_enabled() || track_index >= app.project.tracks.size()) return;
    const Track& track = app.project.tracks[track_index];
    log_fm_ratio_params(track_index, stage, track.instrument_params);
}

}  // namespace velmora
