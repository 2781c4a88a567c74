/*
 * Implements the calls that move an instance through its life and process its blocks. The calls
 * resolve the host's pointer through find_instance first, and those that depend on the life stage
 * compare it with the one they expect before acting. The atomic stage is the shared state: init,
 * activate and start_processing raise it, stop_processing and deactivate lower it.
 * install_plugin_functions puts these functions into the table the host calls, and get_extension
 * hands out the tables for parameters, state, ports, latency and GUI.
 */
#include "clap_lifecycle.h"

#include <cstring>
#include <string>

#include "clap_block.h"
#include "clap_extensions.h"
#include "clap_instance.h"
#include "clap_params.h"
#include "probe_env.h"
#include "probe_log.h"

// Calls a host makes in the wrong order are carried out anyway (a probe must
// never crash) and marked with "order=<what was wrong>" in their log line.

namespace velmora::probe {
namespace {

// The leading space lets callers append the token straight to their result, and null yields an
// empty string, so "result=1" stays as it is for a call in order and becomes "result=1
// order=not_active" otherwise.
std::string order_token(const char* problem) { return problem != nullptr ? std::string(" order=") + problem : ""; }

bool CLAP_ABI init(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.init");
        return false;
    }
    // Taken before the stage changes below, so the log line tells in which state the call arrived.
    const char* problem = instance->stage.load() != Stage::created ? "already_initialised" : nullptr;
    // A forced failure leaves the stage at created, so a host that activates regardless is then
    // logged as not_initialised.
    if (failure_enabled("init")) {
        note(*instance, "plugin.init", "result=0" + order_token(problem));
        return false;
    }
    const clap_host_t* host = instance->host;
    // The host is asked only while no table is stored; a repeated init asks again only if the
    // earlier answer was null.
    if (instance->host_log == nullptr && host != nullptr && host->get_extension != nullptr) {
        instance->host_log = static_cast<const ClapHostLog*>(host->get_extension(host, kClapExtLog));
    }
    // A host may return a table whose log pointer is null, so both are tested before the call.
    const bool can_log = instance->host_log != nullptr && instance->host_log->log != nullptr;
    if (can_log && !instance->ready_logged) {
        // Set before calling out, so the message goes to the host once per instance even when init
        // is repeated.
        instance->ready_logged = true;
        instance->host_log->log(host, kClapLogInfo, "probe ready");
    }
    // Guarded because a repeated init must not pull an active or processing instance back to
    // initialised.
    if (instance->stage.load() == Stage::created) instance->stage = Stage::initialised;
    note(*instance, "plugin.init", format("host_log=%d result=1", can_log ? 1 : 0) + order_token(problem));
    return true;
}

void CLAP_ABI destroy(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.destroy");
        return;
    }
    // The stage is read and the line written while the instance still exists; destroy_instance
    // frees it, so nothing may use the pointer afterwards.
    const Stage stage = instance->stage.load();
    const char* problem = stage == Stage::processing ? "still_processing" : stage == Stage::active ? "still_active" : nullptr;
    note(*instance, "plugin.destroy", "result=1" + order_token(problem));
    destroy_instance(instance);
}

bool CLAP_ABI activate(const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.activate");
        return false;
    }
    const Stage stage = instance->stage.load();
    // Only initialised is in order here. The mark does not stop the call: activation goes ahead
    // from the other stages too.
    const char* problem = stage == Stage::created                                    ? "not_initialised"
                          : stage == Stage::active || stage == Stage::processing ? "already_active"
                                                                                     : nullptr;
    const std::string arguments = format("sample_rate=%g min=%u max=%u", sample_rate, min_frames, max_frames);
    // Returns before any field is written, so a refused activation keeps the previous stage,
    // sample rate and note flag.
    if (failure_enabled("activate")) {
        note(*instance, "plugin.activate", arguments + " result=0" + order_token(problem));
        return false;
    }
    // process passes this rate to describe_transport, so it has to be stored before the first
    // block.
    instance->sample_rate = sample_rate;
    instance->note_started = false;
    // Set whatever the stage was. A second activate during processing therefore drops to active,
    // and the next process call is logged as not_processing until start_processing comes again.
    instance->stage = Stage::active;
    // Once per activation, so a test sees whether the host answers with
    // on_main_thread.
    const clap_host_t* host = instance->host;
    const bool requested = host != nullptr && host->request_callback != nullptr;
    note(*instance, "plugin.activate",
         arguments + format(" callback_requested=%d result=1", requested ? 1 : 0) + order_token(problem));
    // Called last, after the stage is set and the line written, so even a host that answers from
    // inside request_callback logs on_main_thread after plugin.activate.
    if (requested) host->request_callback(host);
    return true;
}

void CLAP_ABI deactivate(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.deactivate");
        return;
    }
    const Stage stage = instance->stage.load();
    // Processing is tested first because it also differs from active and would otherwise be
    // reported as not_active.
    const char* problem = stage == Stage::processing ? "still_processing"
                          : stage != Stage::active  ? "not_active"
                                                    : nullptr;
    // From created the stage stays put; setting it unconditionally would make an instance look
    // initialised without an init.
    if (stage == Stage::active || stage == Stage::processing) instance->stage = Stage::initialised;
    note(*instance, "plugin.deactivate", "result=1" + order_token(problem));
}

bool CLAP_ABI start_processing(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.start_processing");
        return false;
    }
    const Stage stage = instance->stage.load();
    const char* problem = stage == Stage::processing ? "already_processing"
                          : stage != Stage::active   ? "not_active"
                                                     : nullptr;
    const bool ok = !failure_enabled("processing");
    // Taken even from created or initialised, so later process calls carry no mark of their own. A
    // forced failure keeps the stage, and a host that processes anyway is logged as
    // not_processing.
    if (ok) instance->stage = Stage::processing;
    note(*instance, "plugin.start_processing", format("result=%d", ok ? 1 : 0) + order_token(problem));
    return ok;
}

void CLAP_ABI stop_processing(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.stop_processing");
        return;
    }
    const char* problem = instance->stage.load() != Stage::processing ? "not_processing" : nullptr;
    // Only a processing instance steps down; a stray stop must not turn an inactive one into an
    // active one.
    if (problem == nullptr) instance->stage = Stage::active;
    note(*instance, "plugin.stop_processing", "result=1" + order_token(problem));
}

void CLAP_ABI reset(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.reset");
        return;
    }
    const Stage stage = instance->stage.load();
    const char* problem = stage != Stage::active && stage != Stage::processing ? "not_active" : nullptr;
    // Clears the note flag alone, even when the call is out of order; the stage and the parameter
    // values survive a reset.
    instance->note_started = false;
    note(*instance, "plugin.reset", "result=1" + order_token(problem));
}

clap_process_status CLAP_ABI process(const clap_plugin_t* plugin, const clap_process_t* data) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.process");
        return CLAP_PROCESS_ERROR;
    }
    // A wrong stage is only marked: the block is still rendered.
    const char* problem = instance->stage.load() != Stage::processing ? "not_processing" : nullptr;
    // Checked after the stage, so the line for a null block still carries the order mark, and
    // before the description, which reads through the pointer.
    if (data == nullptr) {
        note(*instance, "plugin.process", "process=null result=0" + order_token(problem));
        return CLAP_PROCESS_ERROR;
    }
    // Described before rendering: the log shows what the host sent.
    const std::string details =
        format("frames=%u steady_time=%lld ", data->frames_count, static_cast<long long>(data->steady_time)) +
        describe_channels(*data) + " " + describe_events(data->in_events) + " " +
        describe_transport(data->transport, instance->sample_rate.load());
    // With the failure switched on, render_block is skipped, yet the line still describes the
    // whole block the host sent.
    const clap_process_status status = failure_enabled("process") ? CLAP_PROCESS_ERROR : CLAP_PROCESS_CONTINUE;
    if (status != CLAP_PROCESS_ERROR) render_block(*instance, *data);
    note(*instance, "plugin.process", details + format(" result=%d", status) + order_token(problem));
    return status;
}

// The stage is not consulted, so a lookup before init is answered like a later one and gets no
// order mark.
const void* CLAP_ABI get_extension(const clap_plugin_t* plugin, const char* id) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.get_extension");
        return nullptr;
    }
    const void* extension = nullptr;
    // strcmp must not see a null id; such a call falls through to a null result and is logged as
    // "(null)".
    if (id != nullptr) {
        // The no_params switch withholds the table, so the host sees a plug-in without parameters;
        // no_gui does the same for the editor below.
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0 && !failure_enabled("no_params")) extension = &kParamsExtension;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0) extension = &kStateExtension;
        if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) extension = &kAudioPortsExtension;
        if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) extension = &kNotePortsExtension;
        if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) extension = &kLatencyExtension;
        if (std::strcmp(id, CLAP_EXT_GUI) == 0 && !failure_enabled("no_gui")) extension = &kGuiExtension;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) extension = kTimerSupportExtension;
        if (std::strcmp(id, "clap.posix-fd-support") == 0) extension = kPosixFdSupportExtension;
    }
    note(*instance, "plugin.get_extension",
         "id=" + printable(id) + format(" result=%d", extension != nullptr ? 1 : 0));
    return extension;
}

// The counterpart of the request made in activate. No work is queued for it, so the log line is
// its whole effect.
void CLAP_ABI on_main_thread(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("plugin.on_main_thread");
        return;
    }
    note(*instance, "plugin.on_main_thread", "");
}

}  // namespace

// Sets the functions only; the descriptor and plugin_data of the structure remain the caller's to
// fill.
void install_plugin_functions(clap_plugin_t& plugin) {
    plugin.init = init;
    plugin.destroy = destroy;
    plugin.activate = activate;
    plugin.deactivate = deactivate;
    plugin.start_processing = start_processing;
    plugin.stop_processing = stop_processing;
    plugin.reset = reset;
    plugin.process = process;
    plugin.get_extension = get_extension;
    plugin.on_main_thread = on_main_thread;
}

}  // namespace velmora::probe
