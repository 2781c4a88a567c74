#pragma once
// The host side of the "clap.log" extension. The CLAP headers we build with
// leave it out, so its published layout is declared here.

#include <clap/host.h>

#include <cstdint>

namespace velmora {

inline constexpr char kClapExtLog[] = "clap.log";

using ClapLogSeverity = std::int32_t;  // 0 debug .. 6 plug-in misbehaving

struct ClapHostLog {
    void(CLAP_ABI* log)(const clap_host_t* host, ClapLogSeverity severity, const char* message);
};

}  // namespace velmora
