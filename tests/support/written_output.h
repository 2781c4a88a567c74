#pragma once
// What a piece of code writes to standard output and standard error, where
// the loggers and the plug-in hosts' messages go, for tests that prove a
// real-time path logs nothing. Every logger is at its most verbose level
// meanwhile, so that no message hides below the level the program runs at.

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace velmora::testing {

template <class Run>
std::string output_written_during(Run&& run) {
    std::FILE* capture = std::tmpfile();
    if (!capture) return "(no temporary file to capture the output in)";
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    dup2(fileno(capture), STDOUT_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    const spdlog::level::level_enum level = spdlog::get_level();
    spdlog::set_level(spdlog::level::trace);

    run();

    spdlog::set_level(level);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);

    std::string written;
    char buffer[4096];
    std::rewind(capture);
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) written.append(buffer, got);
    std::fclose(capture);
    return written;
}

}  // namespace velmora::testing
