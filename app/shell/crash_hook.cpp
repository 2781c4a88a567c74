#include "app/shell/crash_hook.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string_view>

#include "app/core/logging.h"

// Everything a signal handler runs here is async-signal-safe: open, write,
// close, flock, fstat, nanosleep, clock_gettime, sigaction, raise, arithmetic
// into fixed buffers and backtrace_symbols_fd. backtrace() itself is safe once
// the unwinder is loaded, which install_crash_hook sees to.

namespace velmora {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kCrashSignalCount = std::size(kCrashSignals);
constexpr int kMaxFrames = 64;

// Prepared at install time, read-only afterwards.
struct CrashHookState {
    struct sigaction previous_actions[kCrashSignalCount] = {};
    std::terminate_handler previous_terminate = nullptr;
    // The entry logger lets error records through.
    bool log_record = false;
    // Local time of the stderr record's stamp (as the logger would print it).
    long utc_offset_seconds = 0;
    bool installed = false;
};
CrashHookState g_hook;

// Text built without allocating; what does not fit is cut off.
class FixedText {
public:
    void add(std::string_view text) {
        for (char c : text) {
            if (size_ == sizeof(buffer_)) return;
            buffer_[size_++] = c;
        }
    }
    void add_decimal(std::uint64_t value, int min_digits = 1) {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 20);
        while (count < min_digits && count < 20) digits[count++] = '0';
        while (count > 0) add(std::string_view(&digits[--count], 1));
    }
    void add_hex(std::uintptr_t value) {
        char digits[2 * sizeof(value)];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);
        add("0x");
        while (count > 0) add(std::string_view(&digits[--count], 1));
    }
    std::string_view view() const { return {buffer_, size_}; }

private:
    char buffer_[2048];
    std::size_t size_ = 0;
};

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // write errors are ignored
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Crashes of other threads and processes wait while a block is written, so
// blocks never interleave; but only for a while, so one stuck handler cannot
// hold back every later report.
void lock_for_one_block(int fd) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

// The stamp of spdlog's default pattern: "[2024-05-01 12:34:56.789] ".
void add_log_stamp(FixedText& out) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    using namespace std::chrono;
    const sys_seconds local{seconds{now.tv_sec + g_hook.utc_offset_seconds}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};
    out.add("[");
    out.add_decimal(static_cast<std::uint64_t>(static_cast<int>(date.year())), 4);
    out.add("-");
    out.add_decimal(static_cast<unsigned>(date.month()), 2);
    out.add("-");
    out.add_decimal(static_cast<unsigned>(date.day()), 2);
    out.add(" ");
    out.add_decimal(static_cast<std::uint64_t>(time.hours().count()), 2);
    out.add(":");
    out.add_decimal(static_cast<std::uint64_t>(time.minutes().count()), 2);
    out.add(":");
    out.add_decimal(static_cast<std::uint64_t>(time.seconds().count()), 2);
    out.add(".");
    out.add_decimal(static_cast<std::uint64_t>(now.tv_nsec / 1'000'000), 3);
    out.add("] ");
}

// The error record "CRASH: {message}\n{backtrace}" of the entry logger,
// written straight to standard error: spdlog locks and allocates, which a
// signal handler must not do.
void write_crash_record(std::string_view message, void* const* frames, int frame_count) {
    FixedText head;
    add_log_stamp(head);
    head.add("[");
    head.add(kLogEntry);
    head.add("] [error] CRASH: ");
    head.add(message);
    head.add("\n");
    write_all(STDERR_FILENO, head.view());
    ::backtrace_symbols_fd(frames, frame_count, STDERR_FILENO);
}

void record_crash(std::string_view message) {
    void* frames[kMaxFrames];
    const int frame_count = ::backtrace(frames, kMaxFrames);

    // Never through a symbolic link; O_NONBLOCK keeps a FIFO planted under the
    // name from stalling the crash, and only a regular file is written.
    const int fd = ::open("crash.log", O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    lock_for_one_block(fd);
    write_all(fd, "---- crash ----\n");
    write_all(fd, message);
    write_all(fd, "\n");
    ::backtrace_symbols_fd(frames, frame_count, fd);
    write_all(fd, "\n");
    if (g_hook.log_record) write_crash_record(message, frames, frame_count);
    ::close(fd);  // also releases the lock
}

std::string_view signal_name(int signal_number) {
    switch (signal_number) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
    }
    return "unknown";
}

const struct sigaction* previous_action(int signal_number) {
    for (std::size_t i = 0; i < kCrashSignalCount; ++i) {
        if (kCrashSignals[i] == signal_number) return &g_hook.previous_actions[i];
    }
    return nullptr;
}

void restore_previous_action(int signal_number) {
    if (const struct sigaction* previous = previous_action(signal_number)) ::sigaction(signal_number, previous, nullptr);
}

void on_crash_signal(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    // A positive code means the kernel raised it for the faulting instruction
    // (si_addr is then the fault's address); other codes mean it was sent.
    const bool from_fault = info != nullptr && info->si_code > 0;

    FixedText message;
    message.add("signal ");
    message.add_decimal(static_cast<std::uint64_t>(signal_number));
    message.add(" (");
    message.add(signal_name(signal_number));
    message.add(")");
    if (from_fault) {
        message.add(" at address ");
        message.add_hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    }
    record_crash(message.view());

    // The previous disposition (usually the default: report and core) takes
    // over. A fault happens again when the instruction is retried; a sent
    // signal is sent again, delivered once this handler returns.
    restore_previous_action(signal_number);
    if (!from_fault) ::raise(signal_number);
    errno = saved_errno;
}

void add_terminate_message(FixedText& out) {
    if (std::exception_ptr active = std::current_exception()) {
        try {
            std::rethrow_exception(active);
        } catch (const std::exception& error) {
            out.add(error.what());
            return;
        } catch (...) {
        }
    }
    out.add("terminate called");
}

[[noreturn]] void on_terminate() {
    FixedText message;
    add_terminate_message(message);
    record_crash(message.view());
    // The previous handler reports the exception and aborts; that abort is
    // the same crash and must not add a second block.
    restore_previous_action(SIGABRT);
    if (g_hook.previous_terminate != nullptr) g_hook.previous_terminate();
    std::abort();
}

}  // namespace

void install_crash_hook() {
    if (g_hook.installed) return;
    g_hook.installed = true;

    // The first backtrace() loads the unwinder (dlopen, malloc): not in a
    // signal handler.
    void* warm_up[1];
    ::backtrace(warm_up, 1);

    g_hook.log_record = log_target(kLogEntry)->should_log(spdlog::level::err);
    const time_t now = ::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local) != nullptr) g_hook.utc_offset_seconds = local.tm_gmtoff;

    g_hook.previous_terminate = std::set_terminate(on_terminate);

    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_flags = SA_SIGINFO;
    // While one crash is recorded, another crash signal on the same thread is
    // held back (a fault then ends the process at once) instead of nesting.
    sigemptyset(&action.sa_mask);
    for (int signal_number : kCrashSignals) sigaddset(&action.sa_mask, signal_number);
    for (std::size_t i = 0; i < kCrashSignalCount; ++i) {
        ::sigaction(kCrashSignals[i], &action, &g_hook.previous_actions[i]);
    }
}

}  // namespace velmora
