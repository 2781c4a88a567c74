/*
 * Answers a CLAP plug-in's calls to its host. The plug-in asks get_extension for a table by name,
 * and the callbacks in that table find their ClapHostShared through the host record's host_data.
 * Requests that need the host to act are left as atomic values, and the take functions read and
 * clear them later, so several equal requests between two takes count as one. Timer and descriptor
 * calls go straight to main_thread and return its answer. Callbacks bound to a thread report their
 * caller to the thread check first.
 */
#include "app/plugins/clap/clap_host_shared.h"

#include <string>

#include "app/model/utf8.h"
#include "app/plugins/clap/clap_log_ext.h"
#include "app/core/logging.h"

namespace velmora {

namespace {

// Valid only for a host record from make_clap_host, which stores the ClapHostShared address in
// host_data. The cast checks nothing, so another record would be read as the wrong type.
ClapHostShared& shared_of(const clap_host_t* host) { return *static_cast<ClapHostShared*>(host->host_data); }

// ---- clap.log ----

constexpr const char* kSeverityNames[] = {"Debug", "Info", "Warning", "Error", "Fatal", "HostMisbehaving",
                                          "PluginMisbehaving"};

void CLAP_ABI log_message(const clap_host_t*, ClapLogSeverity severity, const char* message) {
    const auto log = log_target(kLogClapHost);
    // Guards the index into the seven names. A severity of 7 is logged as Warning and followed by
    // a line that gives the number itself.
    const bool known = severity >= 0 && severity <= 6;
    // A null message becomes an empty text, since building a string_view from a null pointer is
    // undefined.
    const std::string_view raw = message ? std::string_view(message) : std::string_view();
    const bool valid = is_valid_utf8(raw);
    // The message is written first and the remarks on its level or encoding after it, so a badly
    // formed message still reaches the log, with its invalid bytes converted.
    log->info("[CLAP {}] {}", known ? kSeverityNames[severity] : "Warning", valid ? std::string(raw) : valid_utf8_text(raw));
    if (!known) log->info("[CLAP PluginMisbehaving] Plugin logged with unknown log level: {}", severity);
    if (!valid) log->info("[CLAP PluginMisbehaving] Plugin logged invalid UTF-8 data. Some characters may be invalid.");
}

constexpr ClapHostLog kLog{log_message};

// Each callback whose thread the standard fixes checks it first.

// ---- clap.params ----

void CLAP_ABI params_rescan(const clap_host_t* host, clap_param_rescan_flags flags) {
    shared_of(host).threads.expect_main_thread("clap.params.rescan");
    // Flags add up until they are taken: a rescan with 1 followed by one with 4 is handed out once
    // as 5. A plain store would lose the first.
    shared_of(host).param_rescan_flags.fetch_or(flags);
}
void CLAP_ABI params_clear(const clap_host_t* host, clap_id, clap_param_clear_flags) {
    shared_of(host).threads.expect_main_thread("clap.params.clear");
}
void CLAP_ABI params_request_flush(const clap_host_t* host) {
    shared_of(host).threads.expect_off_audio_thread("clap.params.request_flush");
    // Only noted here. ClapInstance::service_host_requests does the flush, and leaves it out while
    // blocks are being processed because the next block delivers the changes.
    shared_of(host).flush_requested = true;
}

constexpr clap_host_params_t kParams{params_rescan, params_clear, params_request_flush};

// ---- clap.state, clap.latency ----

void CLAP_ABI state_mark_dirty(const clap_host_t* host) {
    shared_of(host).threads.expect_main_thread("clap.state.mark_dirty");
}
constexpr clap_host_state_t kState{state_mark_dirty};

void CLAP_ABI latency_changed(const clap_host_t* host) {
    shared_of(host).threads.expect_main_thread("clap.latency.changed");
}
constexpr clap_host_latency_t kLatency{latency_changed};

// ---- clap.gui ----

void CLAP_ABI gui_resize_hints_changed(const clap_host_t*) {}
bool CLAP_ABI gui_request_resize(const clap_host_t* host, uint32_t width, uint32_t height) {
    // Both sides travel in one atomic value, so a reader cannot pair the width of one request with
    // the height of another. For 800 by 600 the low 32 bits hold 800 and the high 32 bits 600. A
    // newer request replaces one not yet taken.
    shared_of(host).requested_gui_size = static_cast<std::uint64_t>(width) | (static_cast<std::uint64_t>(height) << 32);
    return true;
}
bool CLAP_ABI gui_request_show(const clap_host_t* host) {
    // Show and hide have separate flags, so both can be pending at once, and which came first is
    // not recorded.
    shared_of(host).gui_show_requested = true;
    return true;
}
bool CLAP_ABI gui_request_hide(const clap_host_t* host) {
    shared_of(host).gui_hide_requested = true;
    return true;
}
void CLAP_ABI gui_closed(const clap_host_t*, bool) {}

// The entries are matched by position to the fields of the CLAP struct. Show and hide have the
// same signature, so swapping them would still compile.
constexpr clap_host_gui_t kGui{gui_resize_hints_changed, gui_request_resize, gui_request_show, gui_request_hide,
                               gui_closed};

// ---- clap.timer-support, clap.posix-fd-support ----

bool CLAP_ABI timer_register(const clap_host_t* host, uint32_t period_ms, clap_id* id) {
    shared_of(host).threads.expect_main_thread("clap.timer-support.register_timer");
    // The id is passed on as a reference, so a null pointer has to be refused before it is
    // dereferenced.
    if (!id) return false;
    return shared_of(host).main_thread.register_timer(period_ms, *id);
}
bool CLAP_ABI timer_unregister(const clap_host_t* host, clap_id id) {
    shared_of(host).threads.expect_main_thread("clap.timer-support.unregister_timer");
    return shared_of(host).main_thread.unregister_timer(id);
}

constexpr clap_host_timer_support_t kTimers{timer_register, timer_unregister};

bool CLAP_ABI fd_register(const clap_host_t* host, int fd, ClapPosixFdFlags flags) {
    shared_of(host).threads.expect_main_thread("clap.posix-fd-support.register_fd");
    // The result goes back to the plug-in unchanged, so it learns whether the descriptor was
    // accepted.
    return shared_of(host).main_thread.register_fd(fd, flags);
}
bool CLAP_ABI fd_modify(const clap_host_t* host, int fd, ClapPosixFdFlags flags) {
    shared_of(host).threads.expect_main_thread("clap.posix-fd-support.modify_fd");
    return shared_of(host).main_thread.modify_fd(fd, flags);
}
bool CLAP_ABI fd_unregister(const clap_host_t* host, int fd) {
    shared_of(host).threads.expect_main_thread("clap.posix-fd-support.unregister_fd");
    return shared_of(host).main_thread.unregister_fd(fd);
}

constexpr ClapHostPosixFdSupport kPosixFds{fd_register, fd_modify, fd_unregister};

// ---- the host record ----

const void* CLAP_ABI get_extension(const clap_host_t*, const char* id) {
    // A null id must be caught before the string_view is built from it.
    if (!id) return nullptr;
    // Compares the characters, not the pointers: the plug-in's copy of an extension name lies at
    // another address than the host's. The tables returned are constants that last as long as the
    // program.
    const std::string_view name(id);
    if (name == CLAP_EXT_PARAMS) return &kParams;
    if (name == CLAP_EXT_STATE) return &kState;
    if (name == CLAP_EXT_GUI) return &kGui;
    if (name == CLAP_EXT_LATENCY) return &kLatency;
    if (name == kClapExtLog) return &kLog;
    if (name == CLAP_EXT_TIMER_SUPPORT) return &kTimers;
    if (name == kClapExtPosixFdSupport) return &kPosixFds;
    // Null tells the plug-in that the host does not offer this extension.
    return nullptr;
}

// A restart deactivates the plug-in, which cannot be done from inside its own call and perhaps on
// another thread. The flag hands it to the main thread.
void CLAP_ABI request_restart(const clap_host_t* host) { shared_of(host).restart_requested = true; }
void CLAP_ABI request_process(const clap_host_t*) {}
void CLAP_ABI request_callback(const clap_host_t* host) { shared_of(host).callback_requested = true; }

}  // namespace

// The fields are filled by position. The record holds the address of the shared data, so the
// record may be copied, but the shared data must stay where it is.
clap_host_t make_clap_host(ClapHostShared& shared) {
    return clap_host_t{CLAP_VERSION_INIT, &shared, "Velmora", "Velmora", "", "0.1",
                       get_extension,     request_restart, request_process, request_callback};
}

// The exchange reads and clears in one step. With a separate load and store, a flag set between
// the two would be lost.
std::uint32_t take_param_rescan_flags(ClapHostShared& shared) { return shared.param_rescan_flags.exchange(0); }

std::optional<std::pair<std::uint32_t, std::uint32_t>> take_gui_resize_request(ClapHostShared& shared) {
    const std::uint64_t size = shared.requested_gui_size.exchange(0);
    // Zero stands for no request, so a request of 0 by 0 is the same as none. One with a single
    // zero side is still handed out.
    if (size == 0) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(size & 0xFFFFFFFFu), static_cast<std::uint32_t>(size >> 32)};
}

bool take_flag(std::atomic<bool>& flag) { return flag.exchange(false); }

}  // namespace velmora
