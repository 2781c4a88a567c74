// The crash log: a child process installs the hook and crashes; its
// "crash.log" and standard error are read afterwards.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/shell/crash_hook.h"
#include "app/core/logging.h"
#include "shell/child_process.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ChildOutcome;
using testing::ChildProcess;
using testing::read_text;
using testing::run_in_child;
using testing::TempFolder;
using testing::write_text;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own handlers of SIGSEGV, SIGBUS and SIGFPE take over after
// the hook and end the process with an exit code instead of the signal.
constexpr bool kSanitizerEndsSomeCrashes = true;
#else
// Without the sanitizer, expect_died_of demands the exact signal for each crash.
constexpr bool kSanitizerEndsSomeCrashes = false;
#endif

// One block of crash.log as parse_crash_log reads it. The backtrace keeps its lines as written,
// without the header or the empty line that closes the block.
struct CrashBlock {
    std::string message;
    std::vector<std::string> backtrace;
};

// A loose test of shape: "[0x" somewhere in the line and "]" as its last character, so
// "./app(+0x1c) [0x55d0]" passes. Symbol names and addresses differ from build to build and are
// not compared.
bool is_backtrace_line(const std::string& line) {
    return line.find("[0x") != std::string::npos && !line.empty() && line.back() == ']';
}

// Reads crash.log as a sequence of whole blocks: "---- crash ----", the
// message, backtrace lines, an empty line. Anything else fails the test.
std::vector<CrashBlock> parse_crash_log(const std::string& text) {
    // An empty log gives no blocks and no failure, so callers check the count themselves. After a
    // malformed line the blocks read so far are returned, but the added failure has already failed
    // the test.
    std::vector<CrashBlock> blocks;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line != "---- crash ----") {
            ADD_FAILURE() << "expected a block's first line, got: " << line;
            return blocks;
        }
        CrashBlock block;
        if (!std::getline(lines, block.message)) {
            ADD_FAILURE() << "block without a message";
            return blocks;
        }
        while (std::getline(lines, line) && !line.empty()) {
            // This is where mixed output from two processes shows up: another crash's header or
            // message inside a block is not a backtrace line.
            if (!is_backtrace_line(line)) {
                ADD_FAILURE() << "not a backtrace line: " << line;
                return blocks;
            }
            block.backtrace.push_back(line);
        }
        if (line != "") ADD_FAILURE() << "block of \"" << block.message << "\" does not end with an empty line";
        blocks.push_back(block);
    }
    return blocks;
}

// Installs the hook the way main does, then runs `crash`.
std::function<void()> crash_with_hook(std::function<void()> crash) {
    // The body runs later, in the child, so it holds its own copy of `crash` rather than a
    // reference to the parameter. Logging is set up before the hook, so a crash finds the entry
    // logger ready.
    return [crash] {
        init_logging();
        install_crash_hook();
        crash();
    };
}

// Exit code 0 fails in every build. The exact signal is checked too, except in sanitizer builds
// for signals other than SIGABRT and SIGILL: there a SIGSEGV that ends in a nonzero exit code
// passes.
void expect_died_of(const ChildOutcome& outcome, int signal_number) {
    EXPECT_FALSE(WIFEXITED(outcome.wait_status) && WEXITSTATUS(outcome.wait_status) == 0) << outcome.stderr_text;
    if (!kSanitizerEndsSomeCrashes || signal_number == SIGABRT || signal_number == SIGILL) {
        EXPECT_TRUE(outcome.killed_by(signal_number)) << "wait status " << outcome.wait_status << "\n"
                                                      << outcome.stderr_text;
    }
}

// The address is part of what is tested: the expected message ends in "at address 0x8".
void segfault_at_address_8() {
    // Not null, so only the hardware notices; volatile, so only at run time.
    volatile std::uintptr_t address = 8;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// Calling terminate inside the catch block keeps the exception current, so a terminate handler can
// still reach its what() text, which is the message expected in the log.
void terminate_with_active_exception() {
    try {
        throw std::runtime_error("mixer thread gave up");
    } catch (...) {
        std::terminate();
    }
}

// Aborts without passing through std::terminate, so the log names the signal instead of an
// exception.
void abort_now() { std::abort(); }

struct CrashCase {
    const char* name;
    std::function<void()> crash;
    int signal_number;
    // Expected twice: as the message of the crash.log block and after "CRASH: " on standard error.
    std::string message;
    // What the previous handler (the usual report) writes to standard error.
    std::string default_report;
};

// The messages follow three patterns. A real fault names its address, while a signal sent with
// raise stops at the signal's name. Both terminate cases die of SIGABRT as well, yet their message
// gives the reason for the terminate and not "signal 6 (SIGABRT)".
const std::vector<CrashCase>& crash_cases() {
    static const std::vector<CrashCase> cases = {
        {"abort", abort_now, SIGABRT, "signal 6 (SIGABRT)", ""},
        {"segfault", segfault_at_address_8, SIGSEGV, "signal 11 (SIGSEGV) at address 0x8", ""},
        {"sent SIGBUS", [] { ::raise(SIGBUS); }, SIGBUS, "signal 7 (SIGBUS)", ""},
        {"sent SIGFPE", [] { ::raise(SIGFPE); }, SIGFPE, "signal 8 (SIGFPE)", ""},
        {"sent SIGILL", [] { ::raise(SIGILL); }, SIGILL, "signal 4 (SIGILL)", ""},
        {"terminate with exception", terminate_with_active_exception, SIGABRT, "mixer thread gave up",
         "terminate called after throwing an instance of 'std::runtime_error'"},
        {"terminate without exception", [] { std::terminate(); }, SIGABRT, "terminate called",
         "terminate called without an active exception"},
    };
    return cases;
}

// The stderr record of the entry logger: "[stamp] [velmora_app::entry]
// [error] CRASH: {message}" and the backtrace on the lines after it.
void expect_crash_record(const std::string& stderr_text, const std::string& message) {
    std::istringstream lines(stderr_text);
    std::string line;
    // regex_match must cover the whole line, so a changed stamp, logger name or level means no
    // record is found. The only group captures the message.
    const std::regex record(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[velmora_app::entry\] \[error\] CRASH: (.*))");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, record)) continue;
        EXPECT_EQ(match[1], message);
        // Only the first record counts, and only the first line after it is checked as backtrace.
        // The assertion leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_TRUE(is_backtrace_line(line)) << line;
        return;
    }
    ADD_FAILURE() << "no CRASH record in:\n" << stderr_text;
}

TEST(CrashHook, EachKindOfCrashAppendsOneBlockAndStillDies) {
    for (const CrashCase& c : crash_cases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since the log is appended to and would otherwise hold the
        // blocks of earlier cases.
        TempFolder folder;
        const ChildOutcome outcome = run_in_child(folder.path(), crash_with_hook(c.crash));

        expect_died_of(outcome, c.signal_number);
        const std::vector<CrashBlock> blocks = parse_crash_log(read_text(folder / "crash.log"));
        // Exactly one block also shows that the abort following a terminate adds no second one.
        // The assertion guards blocks[0] below.
        ASSERT_EQ(blocks.size(), 1u) << read_text(folder / "crash.log");
        EXPECT_EQ(blocks[0].message, c.message);
        EXPECT_FALSE(blocks[0].backtrace.empty());
        expect_crash_record(outcome.stderr_text, c.message);
        EXPECT_NE(outcome.stderr_text.find(c.default_report), std::string::npos) << outcome.stderr_text;
    }
}

// Both children share a folder and run one after the other, so the blocks must stand in the order
// of the runs. A hook that truncated the file would leave only the second.
TEST(CrashHook, TwoCrashesAppendTwoBlocks) {
    TempFolder folder;
    run_in_child(folder.path(), crash_with_hook(abort_now));
    run_in_child(folder.path(), crash_with_hook(terminate_with_active_exception));

    const std::vector<CrashBlock> blocks = parse_crash_log(read_text(folder / "crash.log"));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].message, "signal 6 (SIGABRT)");
    EXPECT_EQ(blocks[1].message, "mixer thread gave up");
}

TEST(CrashHook, CrashesAtTheSameTimeWriteWholeBlocks) {
    TempFolder folder;
    // Nothing is ever written to this pipe. A read returns only when each copy of the write end is
    // closed, the parent's and those of all the children, which is why each child closes its own
    // before reading.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    constexpr int kChildren = 8;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(std::make_unique<ChildProcess>(folder.path(), crash_with_hook([gate] {
            // Every child waits at the gate; closing it lets all crash at once.
            ::close(gate[1]);
            char byte;
            (void)!::read(gate[0], &byte, 1);
            std::abort();
        })));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // All children must have ended before the log is read, or a block could still be on its way.
    for (auto& child : children) child->wait();

    const std::vector<CrashBlock> blocks = parse_crash_log(read_text(folder / "crash.log"));
    // Overwritten blocks would lower this count, and interleaved ones fail inside parse_crash_log.
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kChildren));
    for (const CrashBlock& block : blocks) EXPECT_EQ(block.message, "signal 6 (SIGABRT)");
}

TEST(CrashHook, ReadOnlyCrashLogGetsNothingAndNothingIsLogged) {
    TempFolder folder;
    write_text(folder / "crash.log", "earlier\n");
    fs::permissions(folder / "crash.log", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // The group is dropped before the user, because a process that has given up root may no longer
    // change its group. If either call fails, exit code 125 makes expect_died_of fail instead of
    // letting root write to the file.
    const ChildOutcome outcome = run_in_child(folder.path(), [] {
        // Root writes to read-only files; an ordinary user does not.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
        crash_with_hook(terminate_with_active_exception)();
    });

    expect_died_of(outcome, SIGABRT);
    EXPECT_EQ(read_text(folder / "crash.log"), "earlier\n");
    EXPECT_EQ(outcome.stderr_text.find("CRASH: "), std::string::npos) << outcome.stderr_text;
    // The hook still hands over to the usual terminate report when it could not write its log.
    EXPECT_NE(outcome.stderr_text.find("terminate called after throwing"), std::string::npos) << outcome.stderr_text;
}

TEST(CrashHook, SymbolicLinkNamedCrashLogIsNotFollowed) {
    TempFolder folder;
    write_text(folder / "settings-backup.json", "precious\n");
    // The relative target is resolved from the folder that holds the link, so it names the file
    // written above.
    fs::create_symlink("settings-backup.json", folder / "crash.log");

    const ChildOutcome outcome = run_in_child(folder.path(), crash_with_hook(abort_now));

    expect_died_of(outcome, SIGABRT);
    EXPECT_EQ(read_text(folder / "settings-backup.json"), "precious\n");
    // symlink_status looks at the link itself, so this shows that the hook did not replace it with
    // a regular file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "crash.log")));
    EXPECT_EQ(outcome.stderr_text.find("CRASH: "), std::string::npos) << outcome.stderr_text;
}

TEST(CrashHook, LogLandsInTheWorkingDirectoryOfTheCrash) {
    TempFolder start;
    TempFolder later;
    const std::string later_path = later.path().string();
    // The hook is installed in one folder and the crash happens in another, so the log's path must
    // be resolved at the crash and not at installation. init_logging is not called here: the block
    // in crash.log does not depend on it.
    run_in_child(start.path(), [later_path] {
        install_crash_hook();
        if (::chdir(later_path.c_str()) != 0) ::_exit(125);
        std::abort();
    });

    EXPECT_FALSE(fs::exists(start / "crash.log"));
    EXPECT_EQ(parse_crash_log(read_text(later / "crash.log")).size(), 1u);
}

TEST(CrashHook, RecordFollowsTheEntryLoggersLevel) {
    TempFolder folder;
    // The variable is set in the child alone, and before crash_with_hook runs init_logging. Level
    // "off" silences the record on standard error, while crash.log still gets its block.
    const ChildOutcome outcome = run_in_child(folder.path(), [] {
        ::setenv("SPDLOG_LEVEL", "off", 1);
        crash_with_hook(abort_now)();
    });

    EXPECT_EQ(parse_crash_log(read_text(folder / "crash.log")).size(), 1u);
    EXPECT_EQ(outcome.stderr_text.find("CRASH: "), std::string::npos) << outcome.stderr_text;
}

}  // namespace
}  // namespace velmora
