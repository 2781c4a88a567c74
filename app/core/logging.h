#pragma once
// Loggers write to standard error under the module targets the rest of the
// system names ("velmora_app::daw_app_impl", ...); SPDLOG_LEVEL filters them.

#include <memory>
#include <string_view>

#include <spdlog/spdlog.h>

namespace velmora {

inline constexpr std::string_view kLogDawApp = "velmora_app::daw_app_impl";
inline constexpr std::string_view kLogEntry = "velmora_app::entry";
inline constexpr std::string_view kLogVst3 = "velmora_app::vst3";
inline constexpr std::string_view kLogClapHost = "velmora_app::clap_host";
inline constexpr std::string_view kLogRender = "velmora_app::render";

// The program's first step: the default logger writes to standard error too
// (spdlog's own default writes to standard output), and SPDLOG_LEVEL sets the
// level of every logger.
void init_logging();

// VELMO_DEBUG_PARAMS is "1", "true" or "yes", ignoring ASCII case; read anew
// at every call.
bool debug_params_enabled();

// The logger of a target, created on first use.
std::shared_ptr<spdlog::logger> log_target(std::string_view target);

}  // namespace velmora
