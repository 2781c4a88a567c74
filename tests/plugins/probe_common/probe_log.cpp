#include "probe_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace velmora::probe {

void log_line(std::string_view call, std::string_view details) {
    // Read on every call so that one loaded module can serve tests that point
    // the log elsewhere between instances.
    const char* path = std::getenv("VELMORA_PROBE_LOG");
    if (path == nullptr || *path == '\0') return;

    std::string line;
    line.reserve(call.size() + details.size() + 32);
    line.append(call);
    if (!details.empty()) {
        line.push_back(' ');
        line.append(details);
    }
    line.append(" thread=");
    line.append(std::to_string(::gettid()));
    line.push_back('\n');

    // One unbuffered append per line: it is on disk when the call returns, and
    // lines from different threads never interleave.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::close(fd);
}

std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    const int length = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    if (length < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer ? static_cast<std::size_t>(length)
                                                                                 : sizeof buffer - 1);
}

}  // namespace velmora::probe
