#pragma once
// Appends one line per host call to the file named by VELMORA_PROBE_LOG, so a
// test can read back the order (and threads) of the calls it made.

#include <string>
#include <string_view>

namespace velmora::probe {

// Writes "<call> <details> thread=<id>" (or "<call> thread=<id>" without
// details). The id is the kernel thread id, as gettid() returns it.
void log_line(std::string_view call, std::string_view details);

// printf-style formatting for the details of a line.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velmora::probe
