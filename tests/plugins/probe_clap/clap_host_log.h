#pragma once
// The host's "clap.log" extension. The CLAP headers we build against leave it
// out, so its published layout is declared here, on the plug-in's side.

#include <clap/host.h>

#include <cstdint>

namespace velmora::probe {

inline constexpr char kClapExtLog[] = "clap.log";
inline constexpr int32_t kClapLogInfo = 1;  // severities: 0 debug, 1 info, 2 warning, ...

struct ClapHostLog {
    void(CLAP_ABI* log)(const clap_host_t* host, int32_t severity, const char* message);
};

}  // namespace velmora::probe
