#pragma once
// One interface over a loaded plug-in instance, whatever its format. The
// VST3 and CLAP hosts each provide one implementation; callers never branch
// on the format.
//
// `PluginInstance` is owned by exactly one render job. `SharedPluginInstance`
// is a live instance that the UI and the audio thread use at once: it sits
// behind its own lock, which the audio thread only tries when processing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/plugins/editor_wake.h"
#include "app/plugins/midi_event.h"
#include "app/plugins/plugin_param_info.h"
#include "app/plugins/process_status.h"
#include "app/core/result.h"

namespace velmora {

using StateBlob = std::vector<std::uint8_t>;

// A parameter change the plug-in reported: its id and normalised value.
struct ReportedParamEdit {
    std::uint32_t id = 0;
    double value = 0.0;

    bool operator==(const ReportedParamEdit&) const = default;
};

// Where the song stands at a block's first frame, for plug-ins that follow
// the tempo or the transport.
struct BlockTransport {
    double sample_rate = 48000.0;
    double tempo = 120.0;  // beats per minute
    std::int64_t position_samples = 0;
    bool playing = false;
};

class PluginInstance {
public:
    virtual ~PluginInstance() = default;

    // Buffers are interleaved with `channels` channels; frames = size / channels.
    // Ok when the plug-in processed the block; otherwise why it did not.
    virtual ProcessStatus process_instrument(std::span<float> output, std::size_t channels,
                                             std::span<const MidiEvent> events, const BlockTransport& transport) = 0;
    virtual ProcessStatus process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                                         std::span<const MidiEvent> events, const BlockTransport& transport) = 0;
    virtual void set_param(std::uint32_t id, double normalized) = 0;
    // Live restore of a saved state.
    virtual Result<void> load_state(const std::optional<StateBlob>& component,
                                    const std::optional<StateBlob>& controller) = 0;
    // Restore before an offline render (a host may pause processing around it).
    virtual Result<void> restore_state(const std::optional<StateBlob>& component,
                                       const std::optional<StateBlob>& controller) {
        return load_state(component, controller);
    }
    // (component, controller); a format with one state gives it as the component.
    virtual std::pair<StateBlob, StateBlob> save_state() = 0;
    virtual std::vector<PluginParamInfo> list_params() = 0;
    // (input channels, output channels), fixed when the instance was set up.
    virtual std::pair<std::size_t, std::size_t> channel_counts() const = 0;
    // Stops processing and deactivates; the library goes with the last handle.
    virtual void prepare_unload() = 0;
    // Host-side parameter changes are switched off (a CLAP-only notion).
    virtual bool params_disabled() const { return false; }
    // The current normalised value of a parameter, where the format can tell.
    virtual std::optional<double> param_value(std::uint32_t) const { return std::nullopt; }
    // The latest parameter edit made in the plug-in's own editor (or set by
    // the host) that nobody took yet, taken out; none where the format keeps
    // no such record or it is busy.
    virtual std::optional<ReportedParamEdit> take_reported_edit() { return std::nullopt; }
    // Once per frame on the user-interface thread: what the plug-in asked of
    // its host (under the holder's lock), then its editor's timers and
    // descriptors (without it). Nothing for a format that asks nothing.
    virtual void service_host_requests() {}
    virtual void service_editor_callbacks() {}
    // What ends the user interface's wait for this instance's editor: its
    // next timer and the descriptors it reads. Nothing by default.
    virtual EditorWakeSources editor_wake_sources() const { return {}; }
};

class SharedPluginInstance {
public:
    explicit SharedPluginInstance(std::unique_ptr<PluginInstance> instance)
        : shared_(std::make_shared<Shared>(std::move(instance))) {}

private:
    struct Shared {
        explicit Shared(std::unique_ptr<PluginInstance> i)
            : instance(std::move(i)), channels(instance->channel_counts()), type(typeid(*instance)) {}
        std::mutex mutex;
        std::unique_ptr<PluginInstance> instance;
        // Fixed at set-up, so reading them never waits for the lock.
        const std::pair<std::size_t, std::size_t> channels;
        const std::type_info& type;
    };
    std::shared_ptr<Shared> shared_;

    friend ProcessStatus process_shared_instrument(const SharedPluginInstance&, std::span<float>, std::size_t,
                                                   std::span<const MidiEvent>, const BlockTransport&);
    friend ProcessStatus process_shared_effect(const SharedPluginInstance&, std::span<const float>, std::span<float>,
                                               std::size_t, std::span<const MidiEvent>, const BlockTransport&);
    friend void set_shared_plugin_param(const SharedPluginInstance&, std::uint32_t, double);
    friend Result<void> load_shared_plugin_state(const SharedPluginInstance&, const std::optional<StateBlob>&,
                                                 const std::optional<StateBlob>&);
    friend std::pair<StateBlob, StateBlob> save_shared_plugin_state(const SharedPluginInstance&);
    friend std::vector<PluginParamInfo> list_shared_plugin_params(const SharedPluginInstance&);
    friend std::pair<std::size_t, std::size_t> shared_plugin_channels(const SharedPluginInstance&);
    friend void unload_shared_plugin(const SharedPluginInstance&);
    friend bool shared_plugin_params_disabled(const SharedPluginInstance&);
    friend std::optional<double> shared_plugin_param_value(const SharedPluginInstance&, std::uint32_t);
    friend std::optional<ReportedParamEdit> try_take_shared_reported_edit(const SharedPluginInstance&);
    friend void service_shared_plugin_requests(const SharedPluginInstance&);
    friend class PluginInstanceLock;
    friend const std::type_info& shared_plugin_type(const SharedPluginInstance&);
    friend bool same_shared_plugin(const SharedPluginInstance&, const SharedPluginInstance&);
    friend EditorWakeSources shared_plugin_wake_sources(const SharedPluginInstance&);
};

// The instance's lock, held: the instance itself is reachable only through
// it, for the code that needs its format's own interface (an editor).
class PluginInstanceLock {
public:
    // Waits for the lock.
    explicit PluginInstanceLock(const SharedPluginInstance& instance);
    // None while another thread holds the lock (the audio thread, say).
    static std::optional<PluginInstanceLock> try_lock(const SharedPluginInstance& instance);

    PluginInstance& instance() const { return *instance_; }

private:
    PluginInstanceLock(std::unique_lock<std::mutex> lock, PluginInstance& instance)
        : lock_(std::move(lock)), instance_(&instance) {}
    std::unique_lock<std::mutex> lock_;
    PluginInstance* instance_;
};

// The instance's own type (which format hosts it): no lock.
const std::type_info& shared_plugin_type(const SharedPluginInstance& instance);

// True when both handles hold the same instance.
bool same_shared_plugin(const SharedPluginInstance& a, const SharedPluginInstance& b);

// The audio thread's calls: the lock is only tried; a busy lock gives
// LockBusy and the block goes on without the plug-in.
ProcessStatus process_shared_instrument(const SharedPluginInstance& instance, std::span<float> output,
                                        std::size_t channels, std::span<const MidiEvent> events,
                                        const BlockTransport& transport = {});
ProcessStatus process_shared_effect(const SharedPluginInstance& instance, std::span<const float> input,
                                    std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                    const BlockTransport& transport = {});

// (input channels, output channels) as the instance was set up: no lock.
std::pair<std::size_t, std::size_t> shared_plugin_channels(const SharedPluginInstance& instance);

// These wait for the lock, on every thread.
void set_shared_plugin_param(const SharedPluginInstance& instance, std::uint32_t id, double normalized);
Result<void> load_shared_plugin_state(const SharedPluginInstance& instance, const std::optional<StateBlob>& component,
                                      const std::optional<StateBlob>& controller);
std::pair<StateBlob, StateBlob> save_shared_plugin_state(const SharedPluginInstance& instance);
std::vector<PluginParamInfo> list_shared_plugin_params(const SharedPluginInstance& instance);
void unload_shared_plugin(const SharedPluginInstance& instance);
bool shared_plugin_params_disabled(const SharedPluginInstance& instance);
std::optional<double> shared_plugin_param_value(const SharedPluginInstance& instance, std::uint32_t id);

// The per-frame service of a live instance on the user-interface thread:
// the plug-in's requests under the lock when it is free (else next frame),
// then its editor's timers and descriptors with the lock released, so a
// redraw never costs a block.
void service_shared_plugin_requests(const SharedPluginInstance& instance);

// What ends the user interface's wait for the instance's editor, read on the
// user-interface thread without the holder's lock (the editor's services
// keep their own), so computing the wait never costs a block.
EditorWakeSources shared_plugin_wake_sources(const SharedPluginInstance& instance);

// The user interface's poll: only tries the lock (none while it is busy).
std::optional<ReportedParamEdit> try_take_shared_reported_edit(const SharedPluginInstance& instance);

inline SharedPluginInstance clone_shared_plugin(const SharedPluginInstance& instance) { return instance; }

}  // namespace velmora
