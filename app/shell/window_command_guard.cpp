#include "app/shell/window_command_guard.h"

#include <string>

#include "app/core/logging.h"
#include "app/shell/daw_app.h"

namespace velmora {

void report_window_command_failure(DawApp& app, std::string_view what, std::string_view reason) {
    // Memory may still be short: the report must not throw in its turn.
    try {
        std::string text;
        text.append(what).append(" failed: ").append(reason);
        log_target(kLogDawApp)->error("{}", text);
        app.status_text = std::move(text);
    } catch (...) {
        try {
            app.status_text = kOutOfMemoryText;
        } catch (...) {
        }
    }
}

}  // namespace velmora
