#include "app/shell/entry.h"

#include <cstdio>

#include "app/shell/cli_render.h"
#include "app/shell/crash_hook.h"
#include "app/core/logging.h"
#include "app/shell/main_window_view.h"
#include "app/shell/runtime_root.h"

namespace velmora {

int run_program(const std::vector<std::string>& args) {
    init_logging();
    install_crash_hook();
    select_runtime_root();
    // COM and OLE would be initialised for this thread here; Linux has neither.

    // Only "render" exactly; anything else opens the window.
    if (args.size() > 1 && args[1] == "render") {
        const Result<void> rendered = run_cli_render(std::vector<std::string>(args.begin() + 2, args.end()));
        if (rendered) return 0;
        log_target(kLogEntry)->error("Render failed: {}", rendered.error());
        return 1;
    }

    const Result<void> ran = run_main_window();
    if (!ran) {
        std::fprintf(stderr, "Error: %s\n", ran.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace velmora
