// The module's entry and its plug-in factory: one plug-in,
// "org.velmora.tests.probe".

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstring>
#include <string>

#include "clap_extensions.h"
#include "clap_instance.h"
#include "clap_lifecycle.h"
#include "probe_env.h"
#include "probe_log.h"

namespace velmora::probe {
namespace {

constexpr char kPluginId[] = "org.velmora.tests.probe";

// The null at the end is part of the format: the host reads the list up to it.
const char* kEffectFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, nullptr};
const char* kInstrumentFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

constexpr clap_plugin_descriptor_t describe(const char** features) {
    return {CLAP_VERSION_INIT, kPluginId, "VelmoraProbe", "Velmora", "", "", "", "1.0.0",
            "Logs every call of its host", features};
}

// Both descriptors live as long as the module, so the pointers handed to the host and stored in
// instances stay valid while it is loaded.
const clap_plugin_descriptor_t kEffectDescriptor = describe(kEffectFeatures);
const clap_plugin_descriptor_t kInstrumentDescriptor = describe(kInstrumentFeatures);

// The kind is read when asked, so a scan sees what an instance would be.
const clap_plugin_descriptor_t* current_descriptor() {
    return instrument_kind() ? &kInstrumentDescriptor : &kEffectDescriptor;
}

// init/deinit balance; the factory still answers outside it, with a mark.
std::atomic<int> g_init_count{0};

// The text starts with a blank, so it can be appended to log details as it is; in the balanced
// case it adds nothing.
std::string entry_order() { return g_init_count.load() > 0 ? "" : " order=entry_not_initialised"; }

uint32_t CLAP_ABI get_plugin_count(const clap_plugin_factory_t*) {
    log_line("factory.get_plugin_count", "count=1" + entry_order());
    return 1;
}

const clap_plugin_descriptor_t* CLAP_ABI get_plugin_descriptor(const clap_plugin_factory_t*, uint32_t index) {
    // The one plug-in has index 0; any other index is logged and answered with null.
    const clap_plugin_descriptor_t* descriptor = index == 0 ? current_descriptor() : nullptr;
    log_line("factory.get_plugin_descriptor",
             format("index=%u result=%d", index, descriptor != nullptr ? 1 : 0) + entry_order());
    return descriptor;
}

const clap_plugin_t* CLAP_ABI create_plugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                            const char* plugin_id) {
    std::string details = "id=" + printable(plugin_id);
    if (host == nullptr) {
        details += " host=null";
    } else {
        details += " host=\"" + printable(host->name) + "\"" +
                   format(" host_clap=%u.%u.%u", host->clap_version.major, host->clap_version.minor,
                          host->clap_version.revision);
    }
    // The order matters: the null checks come before the version is read and before strcmp, so a
    // bad call ends in a logged result=0 instead of a crash.
    const bool ok = host != nullptr && clap_version_is_compatible(host->clap_version) && plugin_id != nullptr &&
                    std::strcmp(plugin_id, kPluginId) == 0;
    if (!ok) {
        log_line("factory.create_plugin", details + " result=0" + entry_order());
        return nullptr;
    }
    // Read once, so the descriptor, the instance's flag and the logged kind agree even if the
    // setting changes meanwhile. It may still differ from what an earlier scan saw.
    const bool instrument = instrument_kind();
    Instance* instance = create_instance(host, instrument ? &kInstrumentDescriptor : &kEffectDescriptor, instrument);
    // The function table has to be filled before the host gets the pointer, since it calls through
    // it.
    install_plugin_functions(instance->plugin);
    log_line("factory.create_plugin", details + format(" kind=%s instance=%d result=1",
                                                       instrument ? "instrument" : "effect", instance->number) +
                                          entry_order());
    // The host gets the address of a member inside the instance. find_instance() later compares
    // against this same address, so the struct must not be copied or moved.
    return &instance->plugin;
}

const clap_plugin_factory_t kFactory = {get_plugin_count, get_plugin_descriptor, create_plugin};

bool CLAP_ABI entry_init(const char* plugin_path) {
    // Repeated calls are counted, not refused: the second logs count=2, and it then takes two
    // deinit calls to get back to 0.
    const int count = ++g_init_count;
    log_line("entry.init", "path=" + printable(plugin_path) + format(" count=%d result=1", count));
    return true;
}

void CLAP_ABI entry_deinit() {
    int count = g_init_count.load();
    // A surplus deinit leaves the counter at 0 and is only marked in the log. Were it to go to -1,
    // the next init would bring it to 0 and the factory would report a wrong order.
    const bool balanced = count > 0;
    if (balanced) count = --g_init_count;
    // A live instance count above 0 here shows that the host did not destroy all its plug-ins
    // first.
    log_line("entry.deinit", format("count=%d live_instances=%d", count, live_instance_count()) +
                                 (balanced ? "" : " order=not_initialised"));
}

const void* CLAP_ABI entry_get_factory(const char* factory_id) {
    const bool ok = factory_id != nullptr && std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0;
    log_line("entry.get_factory", "id=" + printable(factory_id) + format(" result=%d", ok ? 1 : 0) + entry_order());
    return ok ? &kFactory : nullptr;
}

}  // namespace
}  // namespace velmora::probe

// The host looks this symbol up by name. `extern "C"` keeps the name unmangled and also gives the
// constant external linkage, which a namespace-scope const otherwise lacks in C++.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    velmora::probe::entry_init,
    velmora::probe::entry_deinit,
    velmora::probe::entry_get_factory,
};
