/*
 * Loads one CLAP plug-in and carries it through its life: inactive, active, processing and back.
 * Loading resolves the binary, takes the module, checks that the factory lists the id, creates and
 * initialises the plug-in, reads its ports, activates it and then prepares the parameter queue.
 * Parameter changes arrive as 0 to 1, are scaled to the plug-in's own range and wait in that
 * queue. Requests the plug-in left in the shared host data are acted on when the main thread calls
 * service_host_requests. Teardown runs in reverse: GUI, processing, activation, plug-in, module.
 */
#include "app/plugins/clap/clap_instance.h"

#include <clap/plugin-factory.h>
#include <clap/stream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "app/model/utf8.h"
#include "app/plugins/clap/clap_binary.h"
#include "app/plugins/clap/clap_gui.h"
#include "app/plugins/module_choice.h"
#include "app/core/app_error.h"
#include "app/core/logging.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

Failure other(std::string message) { return fail(AppError{AppError::Kind::Other, std::move(message)}); }

// Only the first two failures and the version one carry a detail from the loader. Init leaves the
// switch and shares the final return, so there is a text for whatever value comes in.
std::string module_failure_text(const ClapModuleLoad& load) {
    switch (load.failure) {
        case ClapModuleFailure::Open: return "Failed to load plugin descriptor library: " + load.detail;
        case ClapModuleFailure::Path: return "Invalid plugin descriptor path: " + load.detail;
        case ClapModuleFailure::NoEntry: return "Failed to resolve plugin entry path";
        case ClapModuleFailure::NullEntry: return "Plugin entry pointer is null";
        case ClapModuleFailure::Version: return "Incompatible CLAP version: " + load.detail;
        case ClapModuleFailure::Init: break;
    }
    return "Plugin entry initialization failed";
}

// ---- state streams ----

int64_t CLAP_ABI append_bytes(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    // ctx is the byte vector of save_state_bytes. Each chunk is taken whole, so a success reports
    // the full size and the plug-in never has to write a remainder.
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(stream->ctx);
    try {
        const auto* first = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), first, first + size);
    } catch (...) {
        return -1;  // an exception must not cross into the plug-in
    }
    return static_cast<int64_t>(size);
}

// A cursor over bytes it does not own: the vector must outlive the load call. The position never
// passes the size, which keeps the subtraction in read_bytes from wrapping.
struct ByteReader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t position = 0;
};

int64_t CLAP_ABI read_bytes(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto& reader = *static_cast<ByteReader*>(stream->ctx);
    // Hands out what is left when more is asked for. With 10 bytes and reads of 8, the calls
    // return 8, then 2, then 0, and 0 tells the plug-in the stream has ended.
    const std::size_t count = std::min<std::uint64_t>(size, reader.bytes->size() - reader.position);
    if (count > 0) std::memcpy(buffer, reader.bytes->data() + reader.position, count);
    reader.position += count;
    return static_cast<int64_t>(count);
}

}  // namespace

// Every failure returns early and lets the destructor undo whatever the instance holds by then, so
// each member must be stored as soon as it is made.
Result<std::unique_ptr<ClapInstance>> ClapInstance::load(std::string_view path, std::string_view id, double sample_rate,
                                                         std::uint32_t block_size, std::size_t input_channels,
                                                         std::size_t output_channels) {
    const auto log = log_target(kLogClapHost);
    log->info("CLAP load start: path={} id={} sr={} block={} in_ch={} out_ch={}", path, id, sample_rate, block_size,
              input_channels, output_channels);
    std::unique_ptr<ClapInstance> instance(new ClapInstance());
    // The plug-in is given a pointer to the host record, and that record points at the shared
    // data. Both therefore exist before the plug-in and keep a fixed heap address for its whole
    // life.
    instance->shared_ = std::make_unique<ClapHostShared>();
    instance->host_ = std::make_unique<clap_host_t>(make_clap_host(*instance->shared_));

    auto binary = resolve_clap_binary(path);
    if (!binary) {
        log->error("CLAP load fail: resolve binary failed path={} err={}", path, binary.error());
        return fail(binary.error());
    }
    log->info("clap_plugin->init begin id={} module={}", id, binary->string());
    log_resolved_module(kLogClapHost, "CLAP", *binary);
    ClapModuleLoad module = acquire_clap_module(*binary);
    if (!module.module) {
        const std::string why = module_failure_text(module);
        std::fprintf(stderr, "CLAP load fail: loading module %s: %s\n", binary->c_str(), why.c_str());
        return other(why);
    }
    // The instance keeps the module from here on, because the factory and the plug-in are code and
    // data inside it.
    instance->module_ = std::move(module.module);
    log->info("clap_plugin->init ok id={}", id);

    const std::string id_text(id);
    // The factory takes a C string, which ends at the first zero: an id of "a", zero, "b" would be
    // looked up as "a".
    if (id_text.find('\0') != std::string::npos) return other("plug-in id contains a zero character");
    // Set only now, so the destructor logs no unload for a load that failed before this point.
    instance->id_ = id_text;

    // From here a failure destroys what was made (the destructor), then
    // releases the module.
    const auto creation_failed = [&](const std::string& why) {
        std::fprintf(stderr, "CLAP load fail: creating instance id=%s module=%s: %s\n", id_text.c_str(),
                     binary->c_str(), why.c_str());
        return other("CLAP instance failed: " + why);
    };
    const auto* factory = instance->module_->entry().get_factory
                              ? static_cast<const clap_plugin_factory_t*>(
                                    instance->module_->entry().get_factory(CLAP_PLUGIN_FACTORY_ID))
                              : nullptr;
    if (!factory || !factory->create_plugin) return creation_failed("the module has no plug-in factory");
    // A plug-in the factory does not list is never asked for: some factories
    // make whatever plug-in they have for any id.
    bool listed = false;
    const std::uint32_t count = factory->get_plugin_count ? factory->get_plugin_count(factory) : 0;
    // Stops at the first match. A factory without a count or a descriptor function lists nothing,
    // so the load fails below.
    for (std::uint32_t index = 0; index < count && !listed && factory->get_plugin_descriptor; ++index) {
        const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, index);
        listed = descriptor && descriptor->id && id_text == descriptor->id;
    }
    if (!listed) return creation_failed("no plug-in with id " + id_text + " in the module");
    // Stored before init runs, so that the destructor destroys the plug-in if init fails.
    instance->plugin_ = factory->create_plugin(factory, instance->host_.get(), id_text.c_str());
    if (!instance->plugin_) return creation_failed("create_plugin returned null");
    if (!instance->plugin_->init || !instance->plugin_->init(instance->plugin_)) {
        // A plug-in whose init failed is destroyed but never deactivated.
        return creation_failed("the plug-in's init failed");
    }
    ClapHostShared& shared = *instance->shared_;
    // Used only after init succeeded, since the standard forbids asking a plug-in for extensions
    // before that. A plug-in without get_extension simply has none, and the pointers below stay
    // null.
    const auto extension = [&](const char* name) {
        return instance->plugin_->get_extension ? instance->plugin_->get_extension(instance->plugin_, name) : nullptr;
    };
    shared.params_ext = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    shared.state_ext = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
    shared.gui_ext = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    shared.latency_ext = static_cast<const clap_plugin_latency_t*>(extension(CLAP_EXT_LATENCY));
    instance->timer_ext_ = static_cast<const clap_plugin_timer_support_t*>(extension(CLAP_EXT_TIMER_SUPPORT));
    instance->fd_ext_ = static_cast<const ClapPluginPosixFdSupport*>(extension(kClapExtPosixFdSupport));

    // A block size of 0 becomes 1, because activate passes 1 as the smallest block and the largest
    // may not lie below it. Sizes above kClapMaxBlock are cut to it.
    const std::uint32_t max_frames = std::clamp<std::uint32_t>(block_size, 1, kClapMaxBlock);
    if (max_frames != block_size) {
        std::fprintf(stderr, "CLAP load note: clamped block size %u -> %u for id=%s\n", block_size, max_frames,
                     id_text.c_str());
    }
    // The ports are fixed while the plug-in is inactive: read them now. One
    // that makes no sound would silence the track, so it is refused like a
    // VST3 plug-in without an output bus, and the track plays on without it.
    instance->input_channels_ = input_channels;
    instance->output_channels_ = output_channels;
    // Uses the clamped block size, the same one the plug-in is activated with below, not the one
    // asked for.
    instance->input_ports_ = read_clap_ports(instance->plugin_, true, input_channels, max_frames);
    instance->output_ports_ = read_clap_ports(instance->plugin_, false, output_channels, max_frames);
    // The plug-in is still inactive here, so the destructor only destroys it and has nothing to
    // deactivate.
    if (!instance->output_ports_.main) {
        std::fprintf(stderr, "CLAP load fail: no audio output ports id=%s module=%s\n", id_text.c_str(),
                     binary->c_str());
        return fail(plugin_error("CLAP has no audio output ports"));
    }
    log->info("clap_plugin->activate begin id={} block={}", id, max_frames);
    instance->max_frames_ = max_frames;
    instance->sample_rate_ = sample_rate;
    // activate() returns false for a missing function as well. The separate check only gives that
    // case its own message.
    const char* refusal = nullptr;
    if (!instance->plugin_->activate) {
        refusal = "Plugin's activate function is null";
    } else if (!instance->activate()) {
        refusal = "Unable to activate";
    }
    if (refusal) {
        const std::string message = std::string("CLAP activate failed: ") + refusal;
        std::fprintf(stderr, "CLAP load fail: activate failed id=%s err=%s\n", id_text.c_str(), message.c_str());
        return other(message);
    }
    log->info("clap_plugin->activate ok id={}", id);

    // Must come before read_param_ranges, which works from params_ext_ and would find no
    // parameters while it is null.
    instance->params_ext_ = shared.params_ext;
    instance->state_ext_ = shared.state_ext;
    instance->gui_ext_ = shared.gui_ext;
    instance->read_param_ranges();
    std::fprintf(stderr, "CLAP load ok: id=%s module=%s in_ch=%zu out_ch=%zu\n", id_text.c_str(), binary->c_str(),
                 input_channels, output_channels);
    // Made after the ranges are read because its second size depends on them: 100 parameters give
    // 200. The event list is then given room for the most one drain can return, so filling it in a
    // block does not allocate.
    instance->param_changes_ =
        std::make_unique<ParamChangeQueue>(ClapEventList::kReservedParamValues, 2 * instance->param_ranges_.size());
    instance->events_.reserve_param_values(instance->param_changes_->most_per_drain());
    return instance;
}

// Leaves the plug-in active but no longer processing. Deactivating and destroying it is left to
// the destructor.
void ClapInstance::prepare_unload() {
    log_target(kLogClapHost)->info("CLAP unload prepare: id={}", id_);
    // The GUI never outlives the instance's use: its windows go next.
    destroy_clap_gui(*this);
    stop_processing();
}

ClapInstance::~ClapInstance() {
    if (!id_.empty()) log_target(kLogClapHost)->info("CLAP unload drop: id={}", id_);
    // Null when loading failed before the plug-in was created. Then there is nothing to shut down,
    // and only the members are released.
    if (plugin_) {
        destroy_clap_gui(*this);  // a holder that never prepared the unload
        // Does nothing for a plug-in that was never activated, which covers a load that failed
        // after create_plugin.
        deactivate();
        if (plugin_->destroy) plugin_->destroy(plugin_);
    }
    // module_ goes last: the plug-in's code lives in it.
}

// ---- life ----

bool ClapInstance::activate() {
    shared_->threads.expect_main_thread("clap_plugin.activate");
    // An instance already active or processing counts as success and the plug-in is not called
    // again, since the standard allows activate only while inactive.
    if (life() != ClapLife::Inactive) return true;
    // Blocks may have from 1 to max_frames_ frames. On refusal the state stays Inactive, so a
    // later call may try again.
    if (!plugin_->activate || !plugin_->activate(plugin_, sample_rate_, 1, max_frames_)) return false;
    life_.store(ClapLife::Active, std::memory_order_release);
    return true;
}

bool ClapInstance::start_processing() {
    const ClapLife now = life();
    // Can be called before every block: while processing it returns true without calling the
    // plug-in. While inactive it returns false, as the standard requires activation first.
    if (now != ClapLife::Active) return now == ClapLife::Processing;
    // A plug-in without the function counts as started.
    if (plugin_->start_processing && !plugin_->start_processing(plugin_)) return false;
    life_.store(ClapLife::Processing, std::memory_order_release);
    return true;
}

void ClapInstance::stop_processing() {
    // Lets prepare_unload and deactivate call this in any state.
    if (life() != ClapLife::Processing) return;
    // An audio-thread call: the holder's lock keeps the audio thread out while
    // the main thread stands in for it.
    const ClapAudioThreadScope audio_thread;
    if (plugin_->stop_processing) plugin_->stop_processing(plugin_);
    life_.store(ClapLife::Active, std::memory_order_release);
}

// Goes down one state at a time, because a plug-in must stop processing before it is deactivated.
// The audio-thread scope inside stop_processing has ended by the time the main thread is checked
// below.
void ClapInstance::deactivate() {
    stop_processing();
    if (life() != ClapLife::Active) return;
    shared_->threads.expect_main_thread("clap_plugin.deactivate");
    if (plugin_->deactivate) plugin_->deactivate(plugin_);
    life_.store(ClapLife::Inactive, std::memory_order_release);
}

// ---- parameters ----

void ClapInstance::read_param_ranges() {
    // A repeated read replaces the old ranges. A plug-in that lacks count or get_info ends up with
    // none, and set_param then ignores every id.
    param_ranges_.clear();
    if (!params_ext_ || !params_ext_->count || !params_ext_->get_info) return;
    const std::uint32_t count = params_ext_->count(plugin_);
    for (std::uint32_t index = 0; index < count; ++index) {
        clap_param_info_t info{};
        // A parameter that cannot be described, or has the invalid id, is left out and cannot be
        // set.
        if (!params_ext_->get_info(plugin_, index, &info) || info.id == CLAP_INVALID_ID) continue;
        param_ranges_.push_back({info.id, info.min_value, info.max_value});
    }
    // range_of does a binary search by id, so the list must stay sorted by it.
    std::sort(param_ranges_.begin(), param_ranges_.end(), [](const ParamRange& a, const ParamRange& b) { return a.id < b.id; });
}

const ClapInstance::ParamRange* ClapInstance::range_of(clap_id id) const {
    // lower_bound gives the first id not below the wanted one, so equality has to be checked
    // afterwards. With ids 3, 7 and 9, looking for 8 lands on 9 and returns null.
    const auto found = std::lower_bound(param_ranges_.begin(), param_ranges_.end(), id,
                                        [](const ParamRange& range, clap_id wanted) { return range.id < wanted; });
    return found != param_ranges_.end() && found->id == id ? &*found : nullptr;
}

std::vector<PluginParamInfo> ClapInstance::list_params() {
    std::vector<PluginParamInfo> params;
    if (!params_ext_ || !params_ext_->count || !params_ext_->get_info) return params;
    const std::uint32_t count = params_ext_->count(plugin_);
    for (std::uint32_t index = 0; index < count; ++index) {
        clap_param_info_t info{};
        if (!params_ext_->get_info(plugin_, index, &info)) continue;
        // Hidden parameters are missing from this list only. Their ranges are kept, so set_param
        // still accepts their ids.
        if (info.flags & CLAP_PARAM_IS_HIDDEN) continue;
        const double span = info.max_value - info.min_value;
        // The default is given as a share of the range: with -60 to 12 and a default of 0 it is 60
        // / 72, about 0.83. A range without width gives 0 instead of a division by zero.
        const double normalized = span > 0 ? std::clamp((info.default_value - info.min_value) / span, 0.0, 1.0) : 0.0;
        // Bounded by the array, so a name that fills it without a terminating zero is not read
        // past its end.
        const std::string name(info.name, strnlen(info.name, sizeof info.name));
        params.push_back({valid_utf8_text(name), normalized, info.id});
    }
    return params;
}

void ClapInstance::set_param(std::uint32_t id, double normalized) {
    // NaN would pass through the clamp below unchanged and reach the plug-in. Infinities are
    // dropped too, not clamped.
    if (params_disabled_ || !std::isfinite(normalized)) return;
    const ParamRange* range = range_of(id);
    // An id the plug-in did not report has no range to scale to, so the change is ignored.
    if (!range) return;
    const double value = std::clamp(normalized, 0.0, 1.0);
    // Scales to the plug-in's own units: 0.5 in a range of -60 to 12 is queued as -24, and 1.5 is
    // first clamped to 1 and queued as 12.
    param_changes_->push(id, range->min + value * (range->max - range->min));
}

// ---- state ----

std::vector<std::uint8_t> ClapInstance::save_state_bytes() const {
    std::vector<std::uint8_t> bytes;
    if (!state_ext_ || !state_ext_->save) return bytes;
    const clap_ostream_t stream{&bytes, append_bytes};
    // A failed save may have written part of its data already. Dropping it gives the same empty
    // result as a plug-in without state support, so the caller sees no half state.
    if (!state_ext_->save(plugin_, &stream)) bytes.clear();
    return bytes;
}

Result<void> ClapInstance::load_state_bytes(const std::vector<std::uint8_t>& bytes) {
    // A plug-in that cannot load state counts as a success, and the queued changes are kept
    // because no state replaces them.
    if (!state_ext_ || !state_ext_->load) return {};
    // Changes queued before the state would otherwise be sent after it, at
    // the next block, and undo part of it.
    param_changes_->discard();
    // Lives on the stack for this one call, so the plug-in must do all its reading before load
    // returns.
    ByteReader reader{&bytes};
    const clap_istream_t stream{&reader, read_bytes};
    // The queue has been emptied by now, so a refused state does not bring the discarded changes
    // back.
    if (!state_ext_->load(plugin_, &stream)) return other("Failed to load plugin state");
    return {};
}

Result<void> ClapInstance::load_state(const std::optional<StateBlob>& component, const std::optional<StateBlob>&) {
    // No saved state leaves the plug-in as it is and is not an error.
    if (!component) return {};
    return load_state_bytes(*component);
}

// CLAP has a single state, so it goes into the first blob and the second stays empty, just as
// load_state reads only the first.
std::pair<StateBlob, StateBlob> ClapInstance::save_state() { return {save_state_bytes(), {}}; }

// ---- requests ----

std::uint32_t ClapInstance::take_param_rescan_flags() { return velmora::take_param_rescan_flags(*shared_); }

std::optional<std::pair<std::uint32_t, std::uint32_t>> ClapInstance::take_gui_resize_request() {
    auto size = velmora::take_gui_resize_request(*shared_);
    // Stores the size asked for, so clap_gui_size agrees with the request handed to the caller.
    // Without a request the old size stays.
    if (size) gui_.size = size;
    return size;
}

// Meant to be called again and again on the main thread. In each test below the flag is taken
// first, so a request is used up even when the plug-in or its present state gives nothing to do.
void ClapInstance::service_host_requests() {
    shared_->threads.expect_main_thread("ClapInstance::service_host_requests");
    if (take_flag(shared_->callback_requested) && plugin_->on_main_thread) plugin_->on_main_thread(plugin_);
    // Processing -> Active -> Inactive -> Active; the next block starts processing again.
    if (take_flag(shared_->restart_requested) && life() != ClapLife::Inactive) {
        deactivate();
        // The plug-in then stays inactive, so start_processing keeps returning false. The text in
        // last_error_ records why.
        if (!activate()) {
            log_target(kLogClapHost)->error("CLAP restart: activate failed id={}", id_);
            last_error_ = "CLAP restart failed: the plug-in could not be activated again";
        }
    }
    // While blocks run, the next one delivers the changes anyway.
    if (take_flag(shared_->flush_requested) && life() != ClapLife::Processing && params_ext_ && params_ext_->flush) {
        // Fills the event list that flush reads through events_.input(), so it has to come first.
        take_pending_changes_as_events();
        params_ext_->flush(plugin_, events_.input(), discarding_clap_output_events());
    }
}

void ClapInstance::service_editor_callbacks() {
    shared_->threads.expect_main_thread("ClapInstance::service_editor_callbacks");
    // Timers and descriptors are served only if the plug-in offers the matching extension, since
    // that is where their callbacks live.
    if (timer_ext_) shared_->main_thread.fire_timers(plugin_, *timer_ext_, ClapMainThreadServices::Clock::now());
    if (fd_ext_) shared_->main_thread.poll_fds(plugin_, *fd_ext_);
}

EditorWakeSources ClapInstance::editor_wake_sources() const {
    // Tells the editor loop what to wait for, so each source reported here must be one that
    // service_editor_callbacks can serve.
    EditorWakeSources sources = shared_->main_thread.wake_sources();
    // A timer nobody fires never moves on: waking for it would spin the loop.
    if (!timer_ext_ || !timer_ext_->on_timer) sources.next_timer.reset();
    // In the same way, a descriptor nobody reads would stay readable and wake the loop each time.
    if (!fd_ext_ || !fd_ext_->on_fd) sources.readable.clear();
    return sources;
}

// Each request is handed out once: a second call returns false until the plug-in asks again.
bool ClapInstance::take_gui_show_request() { return take_flag(shared_->gui_show_requested); }
bool ClapInstance::take_gui_hide_request() { return take_flag(shared_->gui_hide_requested); }

}  // namespace velmora
