/*
 * Forwards calls to a plug-in instance that several handles and threads share behind one mutex.
 * Block processing and the per-frame polls only try that mutex and give up at once when it is
 * taken, while parameter, state and unload calls wait for it. Channel counts and type come from
 * values captured when the handle was built, so they need no lock. Editor callbacks and wake
 * sources reach the instance without the mutex.
 */
#include "app/plugins/plugin_instance.h"

namespace velmora {

ProcessStatus process_shared_instrument(const SharedPluginInstance& instance, std::span<float> output,
                                        std::size_t channels, std::span<const MidiEvent> events,
                                        const BlockTransport& transport) {
    // On LockBusy the plug-in was never called and output is untouched, so the buffer still holds
    // whatever the caller put there.
    std::unique_lock lock(instance.shared_->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return ProcessStatus::LockBusy;
    return instance.shared_->instance->process_instrument(output, channels, events, transport);
}

ProcessStatus process_shared_effect(const SharedPluginInstance& instance, std::span<const float> input,
                                    std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                    const BlockTransport& transport) {
    std::unique_lock lock(instance.shared_->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return ProcessStatus::LockBusy;
    return instance.shared_->instance->process_effect(input, output, channels, events, transport);
}

void set_shared_plugin_param(const SharedPluginInstance& instance, std::uint32_t id, double normalized) {
    std::lock_guard lock(instance.shared_->mutex);
    instance.shared_->instance->set_param(id, normalized);
}

std::pair<std::size_t, std::size_t> shared_plugin_channels(const SharedPluginInstance& instance) {
    return instance.shared_->channels;
}

Result<void> load_shared_plugin_state(const SharedPluginInstance& instance, const std::optional<StateBlob>& component,
                                      const std::optional<StateBlob>& controller) {
    // Held for the whole restore, so a block that arrives meanwhile gets LockBusy instead of
    // running on a half-loaded state.
    std::lock_guard lock(instance.shared_->mutex);
    return instance.shared_->instance->load_state(component, controller);
}

std::pair<StateBlob, StateBlob> save_shared_plugin_state(const SharedPluginInstance& instance) {
    std::lock_guard lock(instance.shared_->mutex);
    return instance.shared_->instance->save_state();
}

std::vector<PluginParamInfo> list_shared_plugin_params(const SharedPluginInstance& instance) {
    std::lock_guard lock(instance.shared_->mutex);
    return instance.shared_->instance->list_params();
}

// The instance object is not destroyed here; it lives on until the last handle sharing it is gone.
void unload_shared_plugin(const SharedPluginInstance& instance) {
    std::lock_guard lock(instance.shared_->mutex);
    instance.shared_->instance->prepare_unload();
}

bool shared_plugin_params_disabled(const SharedPluginInstance& instance) {
    std::lock_guard lock(instance.shared_->mutex);
    return instance.shared_->instance->params_disabled();
}

std::optional<double> shared_plugin_param_value(const SharedPluginInstance& instance, std::uint32_t id) {
    std::lock_guard lock(instance.shared_->mutex);
    return instance.shared_->instance->param_value(id);
}

std::optional<ReportedParamEdit> try_take_shared_reported_edit(const SharedPluginInstance& instance) {
    std::unique_lock lock(instance.shared_->mutex, std::try_to_lock);
    // An empty result means either no edit or a busy mutex; in the busy case the record is not
    // touched, so a later poll can still take it.
    if (!lock.owns_lock()) return std::nullopt;
    return instance.shared_->instance->take_reported_edit();
}

void service_shared_plugin_requests(const SharedPluginInstance& instance) {
    {
        // A busy instance (a block being processed) is served next frame:
        // the user interface never waits for the audio thread here.
        std::unique_lock lock(instance.shared_->mutex, std::try_to_lock);
        if (lock.owns_lock()) instance.shared_->instance->service_host_requests();
    }
    // The instance outlives the call: only this thread lets go of it.
    instance.shared_->instance->service_editor_callbacks();
}

// lock_ is declared before instance_, so the mutex is held before the pointer is read. Neither
// member keeps the instance alive: a handle must outlive this object.
PluginInstanceLock::PluginInstanceLock(const SharedPluginInstance& instance)
    : lock_(instance.shared_->mutex), instance_(instance.shared_->instance.get()) {}

std::optional<PluginInstanceLock> PluginInstanceLock::try_lock(const SharedPluginInstance& instance) {
    std::unique_lock lock(instance.shared_->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    // Moving the lock hands over ownership without unlocking, so the mutex stays held until the
    // returned object is destroyed.
    return PluginInstanceLock(std::move(lock), *instance.shared_->instance);
}

const std::type_info& shared_plugin_type(const SharedPluginInstance& instance) { return instance.shared_->type; }

// Compares the shared block's address: a clone equals its source, but two separate loads of one
// file differ.
bool same_shared_plugin(const SharedPluginInstance& a, const SharedPluginInstance& b) { return a.shared_ == b.shared_; }

EditorWakeSources shared_plugin_wake_sources(const SharedPluginInstance& instance) {
    return instance.shared_->instance->editor_wake_sources();
}

}  // namespace velmora
