#pragma once
// A disk that fills up, without a mount: while this lives, no file of the
// process grows past `bytes`. A write across the limit writes what fits and
// the next one fails with the system's "File too large", as a full disk
// fails with "No space left on device"; the signal the kernel sends then is
// ignored, so the failure reaches the writer as an error.

#include <sys/resource.h>

#include <csignal>

namespace velmora::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace velmora::testing
