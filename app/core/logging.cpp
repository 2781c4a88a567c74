/*
 * Hands out spdlog loggers that write to standard error and are shared through spdlog's registry,
 * so one name yields one logger.
 */
#include "app/core/logging.h"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/core/text.h"

namespace velmora {

void init_logging() {
    auto fallback = spdlog::get("velmora_app");
    // Made only when the registry lacks it: spdlog throws if a name is registered twice.
    if (!fallback) fallback = spdlog::stderr_logger_mt("velmora_app");
    spdlog::set_default_logger(fallback);
    spdlog::cfg::load_env_levels();
}

std::shared_ptr<spdlog::logger> log_target(std::string_view target) {
    static std::mutex mutex;
    // Held across lookup and creation, or two threads could both miss the name and both register
    // it.
    std::lock_guard lock(mutex);
    const std::string name(target);
    if (auto existing = spdlog::get(name)) return existing;
    auto logger = spdlog::stderr_logger_mt(name);
    // Levels from SPDLOG_LEVEL apply to loggers that exist when they are
    // loaded, so a logger made later reads them again.
    spdlog::cfg::load_env_levels();
    return logger;
}

bool debug_params_enabled() {
    const char* value = std::getenv("VELMO_DEBUG_PARAMS");
    if (value == nullptr) return false;
    static constexpr std::array<std::string_view, 3> kOn = {"1", "true", "yes"};
    // "TRUE" becomes "true" and matches; "on" or an empty value does not.
    const std::string lowered = ascii_lower(value);
    for (const std::string_view on : kOn) {
        if (lowered == on) return true;
    }
    return false;
}

}  // namespace velmora
