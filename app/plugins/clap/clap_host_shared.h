#pragma once
// What a CLAP plug-in's callbacks leave for the host, from any of its
// threads: only atomics, each request handed out once by its take. Made on
// the thread that loads the plug-in, which is its main thread from then on.

#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>


#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/plugins/clap/clap_main_thread_services.h"
#include "app/plugins/clap/clap_thread_check.h"

namespace velmora {

struct ClapHostShared {
    std::atomic<const clap_plugin_params_t*> params_ext{nullptr};
    std::atomic<const clap_plugin_state_t*> state_ext{nullptr};
    std::atomic<const clap_plugin_gui_t*> gui_ext{nullptr};
    std::atomic<const clap_plugin_latency_t*> latency_ext{nullptr};
    std::atomic<std::uint64_t> requested_gui_size{0};  // width low, height high; 0 = none
    std::atomic<std::uint32_t> param_rescan_flags{0};
    std::atomic<bool> gui_show_requested{false};
    std::atomic<bool> gui_hide_requested{false};
    std::atomic<bool> callback_requested{false};
    std::atomic<bool> restart_requested{false};
    std::atomic<bool> flush_requested{false};
    ClapMainThreadServices main_thread;  // the editor's timers and descriptors
    ClapThreadCheck threads;             // which calls came on a wrong thread
};

// The host record a plug-in is created with: name "Velmora", version "0.1",
// its callbacks writing into `shared`, which must outlive the plug-in.
clap_host_t make_clap_host(ClapHostShared& shared);

// Read-and-clear of the plug-in's requests.
std::uint32_t take_param_rescan_flags(ClapHostShared& shared);
std::optional<std::pair<std::uint32_t, std::uint32_t>> take_gui_resize_request(ClapHostShared& shared);
bool take_flag(std::atomic<bool>& flag);

}  // namespace velmora
