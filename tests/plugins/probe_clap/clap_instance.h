#pragma once
// One plug-in instance and the registry of live ones. Every call from the host
// looks its instance up here first, so a call on a destroyed or foreign
// instance is logged instead of touching freed memory.

#include <clap/plugin.h>

#include <atomic>
#include <string>
#include <string_view>

#include "clap_host_log.h"

namespace velmora::probe {

inline constexpr clap_id kVolumeParam = 10;
inline constexpr clap_id kHiddenParam = 20;

// Where the instance is in its life, as the host's calls moved it.
enum class Stage { created, initialised, active, processing };

struct Instance {
    clap_plugin_t plugin{};  // what the host holds; plugin_data points back here
    const clap_host_t* host = nullptr;
    const ClapHostLog* host_log = nullptr;
    int number = 0;
    bool instrument = false;  // fixed at creation: the ports never change kind
    std::atomic<Stage> stage{Stage::created};
    std::atomic<double> volume{1.0};
    std::atomic<double> hidden{0.0};
    std::atomic<double> sample_rate{0.0};
    // Audio thread: opens at the first note-on since activation or reset().
    bool note_started = false;
    bool ready_logged = false;
    // The editor GUI (clap_gui.cpp); main thread only.
    bool gui_created = false;
    bool gui_floating = false;
    unsigned long gui_parent = 0;  // the X11 window given by set_parent
    clap_id gui_timer = CLAP_INVALID_ID;
    int gui_pipe[2] = {-1, -1};  // the timer writes, the watched read end drains
};

// Creates an instance, numbered from 1 in creation order, and registers it.
Instance* create_instance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor, bool instrument);

// Unregisters and frees it.
void destroy_instance(Instance* instance);

// The live instance behind `plugin`; null for a destroyed or foreign one.
Instance* find_instance(const clap_plugin_t* plugin);

int live_instance_count();

// Logs "<call> instance=<n> <details>".
void note(const Instance& instance, std::string_view call, const std::string& details);

// Logs "<call> instance=unknown order=unknown_instance" for a call on an
// instance that does not exist (any more).
void note_unknown(std::string_view call);

const char* stage_name(Stage stage);

}  // namespace velmora::probe
