#include "clap_instance.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "probe_log.h"

namespace velmora::probe {
namespace {

std::mutex g_registry_mutex;
std::vector<Instance*> g_live;  // guarded by g_registry_mutex
int g_created = 0;              // guarded by g_registry_mutex

}  // namespace

Instance* create_instance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor, bool instrument) {
    auto* instance = new Instance;
    instance->host = host;
    instance->instrument = instrument;
    instance->plugin.desc = descriptor;
    instance->plugin.plugin_data = instance;
    std::lock_guard lock(g_registry_mutex);
    instance->number = ++g_created;
    g_live.push_back(instance);
    return instance;
}

void destroy_instance(Instance* instance) {
    // A pipe the host was told to keep watching is closed with the instance:
    // a host that still polls it then meets a closed descriptor.
    for (int& fd : instance->gui_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    {
        std::lock_guard lock(g_registry_mutex);
        std::erase(g_live, instance);
    }
    delete instance;
}

Instance* find_instance(const clap_plugin_t* plugin) {
    if (plugin == nullptr) return nullptr;
    std::lock_guard lock(g_registry_mutex);
    // Compared as addresses only: a stale pointer is never dereferenced.
    for (Instance* instance : g_live) {
        if (&instance->plugin == plugin) return instance;
    }
    return nullptr;
}

int live_instance_count() {
    std::lock_guard lock(g_registry_mutex);
    return static_cast<int>(g_live.size());
}

void note(const Instance& instance, std::string_view call, const std::string& details) {
    std::string text = format("instance=%d", instance.number);
    if (!details.empty()) text += " " + details;
    log_line(call, text);
}

void note_unknown(std::string_view call) { log_line(call, "instance=unknown order=unknown_instance"); }

const char* stage_name(Stage stage) {
    switch (stage) {
        case Stage::created: return "created";
        case Stage::initialised: return "initialised";
        case Stage::active: return "active";
        case Stage::processing: return "processing";
    }
    return "?";
}

}  // namespace velmora::probe
