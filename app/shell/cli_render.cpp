#include "app/shell/cli_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/core/text.h"
#include "app/render/render_job.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

std::optional<ExportFormat> format_named(const std::string& lowered) {
    if (lowered == "wav") return ExportFormat::Wav;
    if (lowered == "ogg") return ExportFormat::Ogg;
    if (lowered == "flac") return ExportFormat::Flac;
    return std::nullopt;
}

// Load, start and wait, with the application alive throughout.
Result<void> render_project(DawApp& app, const std::string& project_folder, const std::string& output_folder,
                            ExportFormat format) {
    if (Result<void> loaded = app.load_project_folder(project_folder); !loaded) return loaded;
    app.export_format = format;
    app.render_start_beats = 0.0f;
    app.render_end_beats = std::fmax(app.project_end_beats(), 0.25f);
    if (Result<void> started = app.start_render(output_folder); !started) return started;
    return app.wait_for_render();
}

}  // namespace

Result<void> run_cli_render(const std::vector<std::string>& args) {
    if (args.size() < 2) return fail(kCliRenderUsage);
    const std::string project_folder(trim_white(args[0]));
    const std::string output_folder(trim_white(args[1]));
    const std::string format_text = ascii_lower(args.size() > 2 ? args[2] : "wav");
    const std::optional<ExportFormat> format = format_named(format_text);
    if (!format) return fail("Unknown format: " + format_text);

    // The application goes (and runs its shutdown) before the result is
    // handed back. No window, so the start-up sound has no place here.
    auto app = std::make_unique<DawApp>();
    Result<void> rendered = render_project(*app, project_folder, output_folder, *format);
    app.reset();
    return rendered;
}

}  // namespace velmora
