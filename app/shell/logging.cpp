#include "app/shell/logging.h"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <mutex>
#include <string>

namespace velmora {

void init_logging() {
    auto fallback = spdlog::get("velmora_app");
    if (!fallback) fallback = spdlog::stderr_logger_mt("velmora_app");
    spdlog::set_default_logger(fallback);
    spdlog::cfg::load_env_levels();
}

std::shared_ptr<spdlog::logger> log_target(std::string_view target) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string name(target);
    if (auto existing = spdlog::get(name)) return existing;
    auto logger = spdlog::stderr_logger_mt(name);
    // Levels from SPDLOG_LEVEL apply to loggers that exist when they are
    // loaded, so a logger made later reads them again.
    spdlog::cfg::load_env_levels();
    return logger;
}

}  // namespace velmora
