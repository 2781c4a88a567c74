#pragma once
// The "clap.posix-fd-support" extension: plug-in editors on Linux ask the
// host to watch their file descriptors (an X11 connection, a pipe). The CLAP
// headers we build with leave it out, so its published layout is declared here.

#include <clap/host.h>
#include <clap/plugin.h>

#include <cstdint>

namespace velmora {

inline constexpr char kClapExtPosixFdSupport[] = "clap.posix-fd-support";

using ClapPosixFdFlags = std::uint32_t;
inline constexpr ClapPosixFdFlags kClapPosixFdRead = 1 << 0;
inline constexpr ClapPosixFdFlags kClapPosixFdWrite = 1 << 1;
inline constexpr ClapPosixFdFlags kClapPosixFdError = 1 << 2;

struct ClapPluginPosixFdSupport {
    void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, ClapPosixFdFlags flags);
};

struct ClapHostPosixFdSupport {
    bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, ClapPosixFdFlags flags);
    bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, ClapPosixFdFlags flags);
    bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
};

}  // namespace velmora
