/*
 * Answers a host's audio calls from one heap object and logs them, so a test can read back what
 * the host did. A host holds the address of a slot inside the object; the slot names a static
 * function table, and the functions in that table use self_of to get from the slot back to the
 * object. Bus shapes and refusals are worked out per call from the environment switches, while the
 * volume passes between set_state, process and get_state. No call order is enforced: process
 * renders whether or not set_active and setup_processing came first.
 */
#include "probe_component.h"

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <string>

#include "probe_env.h"
#include "probe_ids.h"
#include "probe_log.h"
#include "probe_object.h"
#include "probe_process.h"
#include "probe_stream.h"
#include "probe_text.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/message.h"

namespace velmora::probe {
namespace {

// An arrangement is a bit mask with one bit per speaker, so stereo is two bits joined. Layouts are
// compared as whole masks, and any extra or missing speaker makes them differ.
constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M;
// get_state writes this tag and set_state asks for it. The controller keeps the same text to read
// the component's state, so the two must change together.
constexpr const char* kStateTag = "probe-component";

// Hosts keep pointers to the slots inside this object, so it must stay at one address for its
// whole life. It is created on the heap and goes away through the reference count.
struct Component {
    InterfaceSlot<Component> component_slot;
    InterfaceSlot<Component> processor_slot;
    InterfaceSlot<Component> connection_slot;
    // Starts at one for the creator, which gives that reference up at the end of create_component.
    std::atomic<uint32_t> refs{1};
    int instance = 0;
    bool instrument = false;  // fixed at creation: a component never changes its buses' kind
    // Atomic because hosts commonly run process on an audio thread while state calls come from
    // another one.
    std::atomic<double> volume{1.0};
    std::atomic<int64_t> process_calls{0};
};

// The first component gets number 1. Controllers have their own counter, so a component and a
// controller can carry the same number in the log.
std::atomic<int> g_instances{0};

// `self` is the address of one of the three slots, not of the Component, so a plain cast would
// give wrong fields for the later slots.
Component* self_of(void* self) { return owner_of<Component>(self); }

// Builds lines such as "component.setActive" with "instance=1 state=1 result=0"; the number keeps
// several instances apart in one log.
void note(const Component& component, const char* call, const std::string& details) {
    std::string text = format("instance=%d", component.instance);
    if (!details.empty()) text += " " + details;
    log_line(std::string("component.") + call, text);
}

// An unknown number becomes "?", so a host's bad argument still shows up in the log.
const char* media_name(int32_t media) { return media == V3_AUDIO ? "audio" : media == V3_EVENT ? "event" : "?"; }
const char* direction_name(int32_t direction) {
    return direction == V3_INPUT ? "input" : direction == V3_OUTPUT ? "output" : "?";
}

// An effect's second input bus: "sidechain" makes it auxiliary (mono),
// "two_main_inputs" a second main one.
bool second_input() { return failure_enabled("sidechain") || failure_enabled("two_main_inputs"); }

// The one place that decides how many buses exist; valid_bus and set_bus_arrangements rely on it.
// An instrument has no audio input even with "sidechain" set, and an unknown media or direction
// counts as zero buses.
int32_t bus_count(const Component& component, int32_t media, int32_t direction) {
    if (media == V3_AUDIO && direction == V3_INPUT) return component.instrument ? 0 : second_input() ? 2 : 1;
    if (media == V3_AUDIO && direction == V3_OUTPUT) return failure_enabled("no_output") ? 0 : 1;
    if (media == V3_EVENT && direction == V3_INPUT) return 1;
    return 0;
}

// Since unknown kinds have a count of zero, every index is refused for them without a separate
// check.
bool valid_bus(const Component& component, int32_t media, int32_t direction, int32_t index) {
    return index >= 0 && index < bus_count(component, media, direction);
}

// --- FUnknown ---------------------------------------------------------------

void* find_interface(Component& component, const v3_tuid iid) {
    // These three interfaces share a slot because the component table begins with the functions of
    // the other two. It also keeps the COM rule that asking for FUnknown gives the same pointer
    // each time. No reference is added here; create_component does that itself.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
        v3_tuid_match(iid, v3_component_iid)) {
        return &component.component_slot;
    }
    // This interface has a different table layout, so it needs its own slot and thus its own
    // address.
    if (v3_tuid_match(iid, v3_audio_processor_iid)) return &component.processor_slot;
    if (v3_tuid_match(iid, v3_connection_point_iid)) return &component.connection_slot;
    return nullptr;
}

using Counting = Counted<Component>;

// --- IPluginBase ------------------------------------------------------------

v3_result V3_API initialize(void* self, v3_funknown** context) {
    // The context is neither kept nor required: a null one is logged and still succeeds.
    note(*self_of(self), "initialize", context != nullptr ? "context=set result=0" : "context=null result=0");
    return V3_OK;
}

// Frees nothing; the object lives on until its last reference is released.
v3_result V3_API terminate(void* self) {
    note(*self_of(self), "terminate", "result=0");
    return V3_OK;
}

// --- IComponent -------------------------------------------------------------

v3_result V3_API get_controller_class_id(void* self, v3_tuid class_id) {
    // This id is the one the factory lists for its controller class, which is how the host finds
    // the second object to create.
    if (class_id != nullptr) std::memcpy(class_id, kControllerClassId, sizeof(v3_tuid));
    const v3_result result = class_id != nullptr ? V3_OK : V3_INVALID_ARG;
    note(*self_of(self), "getControllerClassId", format("result=%d", result));
    return result;
}

v3_result V3_API set_io_mode(void* self, int32_t mode) {
    note(*self_of(self), "setIoMode", format("mode=%d result=0", mode));
    return V3_OK;
}

int32_t V3_API get_bus_count(void* self, int32_t media, int32_t direction) {
    Component* component = self_of(self);
    const int32_t count = bus_count(*component, media, direction);
    note(*component, "getBusCount",
         format("media=%s direction=%s count=%d", media_name(media), direction_name(direction), count));
    return count;
}

// A null `info` or a bus outside the count leaves the caller's memory untouched and returns
// V3_INVALID_ARG.
v3_result V3_API get_bus_info(void* self, int32_t media, int32_t direction, int32_t index, v3_bus_info* info) {
    Component* component = self_of(self);
    v3_result result = V3_INVALID_ARG;
    if (info != nullptr && valid_bus(*component, media, direction, index)) {
        std::memset(info, 0, sizeof *info);
        info->media_type = media;
        info->direction = direction;
        // With "two_main_inputs" alone, index 1 is valid but not a sidechain, so it is described
        // as a second stereo main bus that is also named "Input".
        const bool sidechain = media == V3_AUDIO && direction == V3_INPUT && index == 1 && failure_enabled("sidechain");
        // Audio buses have two channels, or one for the sidechain; the event bus reports 16.
        info->channel_count = media == V3_AUDIO ? (sidechain ? 1 : 2) : 16;
        const char* name = media == V3_EVENT ? "Events" : direction == V3_INPUT ? (sidechain ? "Sidechain" : "Input") : "Output";
        copy_utf16(info->bus_name, 128, name);
        info->bus_type = sidechain ? V3_AUX : V3_MAIN;
        // The sidechain lacks the default-active flag, so a host has to switch it on through
        // activate_bus.
        info->flags = sidechain ? 0 : V3_DEFAULT_ACTIVE;
        result = V3_OK;
    }
    note(*component, "getBusInfo",
         format("media=%s direction=%s index=%d result=%d", media_name(media), direction_name(direction), index,
                result));
    return result;
}

v3_result V3_API get_routing_info(void* self, v3_routing_info*, v3_routing_info*) {
    note(*self_of(self), "getRoutingInfo", format("result=%d", V3_NOT_IMPLEMENTED));
    return V3_NOT_IMPLEMENTED;
}

// The index is checked but the state is not stored, so switching a bus off does not change what
// process is given to render.
v3_result V3_API activate_bus(void* self, int32_t media, int32_t direction, int32_t index, v3_bool state) {
    Component* component = self_of(self);
    const v3_result result = valid_bus(*component, media, direction, index) ? V3_OK : V3_INVALID_ARG;
    note(*component, "activateBus",
         format("media=%s direction=%s index=%d state=%d result=%d", media_name(media), direction_name(direction),
                index, state, result));
    return result;
}

v3_result V3_API set_active(void* self, v3_bool state) {
    // Just switching on can be refused: with "activate" set, state 1 gives V3_FALSE and state 0
    // still gives V3_OK, so a host can back out after the failure.
    const v3_result result = state != 0 && failure_enabled("activate") ? V3_FALSE : V3_OK;
    note(*self_of(self), "setActive", format("state=%d result=%d", state, result));
    return result;
}

v3_result V3_API set_state(void* self, v3_bstream** stream) {
    Component* component = self_of(self);
    std::size_t bytes = 0;
    // The helper receives the atomic itself, so a value it stores is what the next process call
    // starts from.
    const v3_result result = read_tagged_state(stream, kStateTag, component->volume, bytes);
    note(*component, "setState", format("bytes=%zu result=%d", bytes, result));
    return result;
}

v3_result V3_API get_state(void* self, v3_bstream** stream) {
    Component* component = self_of(self);
    std::size_t bytes = 0;
    v3_result result = write_tagged_state(stream, kStateTag, component->volume.load(), bytes);
    // Written, then refused: a plug-in that fails part-way through its save.
    if (failure_enabled("get_state")) result = V3_FALSE;
    // `bytes` is what the write reported, even when the switch has turned the result into
    // V3_FALSE.
    note(*component, "getState", format("bytes=%zu result=%d", bytes, result));
    return result;
}

// --- IAudioProcessor --------------------------------------------------------

std::string arrangement_list(const v3_speaker_arrangement* arrangements, int32_t count) {
    // Covers an instrument's empty input list as well as a null array, so logging never reads
    // through a null pointer.
    if (count <= 0 || arrangements == nullptr) return "none";
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) text.push_back(',');
        // The cast makes the argument match PRIx64 whatever integer type the arrangement is. Two
        // stereo buses come out as "0x3,0x3".
        text += format("0x%" PRIx64, static_cast<uint64_t>(arrangements[i]));
    }
    return text;
}

// Each bus's own layout: stereo, the sidechain mono.
bool declared_layout(const v3_speaker_arrangement* arrangements, int32_t count, int32_t direction) {
    // With a count of zero the loop does not run and the answer is true, so an instrument's inputs
    // may be null. A null array with a positive count fails on the first pass.
    for (int32_t i = 0; i < count; ++i) {
        const bool sidechain = direction == V3_INPUT && i == 1 && failure_enabled("sidechain");
        if (arrangements == nullptr || arrangements[i] != (sidechain ? kMono : kStereo)) return false;
    }
    return true;
}

// The counts are compared before the layouts. A plain effect accepts one stereo input and one
// stereo output; a mono input gives V3_FALSE, and no arrangement is stored either way.
v3_result V3_API set_bus_arrangements(void* self, v3_speaker_arrangement* inputs, int32_t input_count,
                                      v3_speaker_arrangement* outputs, int32_t output_count) {
    Component* component = self_of(self);
    // Only the layout the probe declares is accepted, as a plug-in with fixed
    // buses would answer.
    const bool matches = input_count == bus_count(*component, V3_AUDIO, V3_INPUT) &&
                         output_count == bus_count(*component, V3_AUDIO, V3_OUTPUT) &&
                         declared_layout(inputs, input_count, V3_INPUT) &&
                         declared_layout(outputs, output_count, V3_OUTPUT);
    const v3_result result = matches ? V3_OK : V3_FALSE;
    note(*component, "setBusArrangements",
         format("inputs=%s outputs=%s result=%d", arrangement_list(inputs, input_count).c_str(),
                arrangement_list(outputs, output_count).c_str(), result));
    return result;
}

// Must report what set_bus_arrangements accepts, so the sidechain test here has to agree with
// declared_layout and get_bus_info. Validity is checked against the audio buses, as the event bus
// has no speakers.
v3_result V3_API get_bus_arrangement(void* self, int32_t direction, int32_t index,
                                     v3_speaker_arrangement* arrangement) {
    Component* component = self_of(self);
    v3_result result = V3_INVALID_ARG;
    if (arrangement != nullptr && valid_bus(*component, V3_AUDIO, direction, index)) {
        *arrangement = direction == V3_INPUT && index == 1 && failure_enabled("sidechain") ? kMono : kStereo;
        result = V3_OK;
    }
    note(*component, "getBusArrangement",
         format("direction=%s index=%d result=%d", direction_name(direction), index, result));
    return result;
}

v3_result V3_API can_process_sample_size(void* self, int32_t size) {
    const v3_result result = size == V3_SAMPLE_32 || size == V3_SAMPLE_64 ? V3_OK : V3_FALSE;
    note(*self_of(self), "canProcessSampleSize", format("size=%d result=%d", size, result));
    return result;
}

uint32_t V3_API get_latency_samples(void* self) {
    note(*self_of(self), "getLatencySamples", "samples=0");
    return 0;
}

v3_result V3_API setup_processing(void* self, v3_process_setup* setup) {
    Component* component = self_of(self);
    // Checked first because the log line below reads the fields of `setup`.
    if (setup == nullptr) {
        note(*component, "setupProcessing", format("setup=null result=%d", V3_INVALID_ARG));
        return V3_INVALID_ARG;
    }
    const v3_result result = failure_enabled("setup") ? V3_FALSE : V3_OK;
    // The setup is logged but not kept; process works from the block data it is handed.
    note(*component, "setupProcessing",
         format("mode=%d sample_size=%d max_block=%d sample_rate=%g result=%d", setup->process_mode,
                setup->symbolic_sample_size, setup->max_block_size, setup->sample_rate, result));
    return result;
}

v3_result V3_API set_processing(void* self, v3_bool state) {
    // As in set_active, a request to stop is accepted even with the switch on.
    const v3_result result = state != 0 && failure_enabled("processing") ? V3_FALSE : V3_OK;
    note(*self_of(self), "setProcessing", format("state=%d result=%d", state, result));
    return result;
}

v3_result V3_API process(void* self, v3_process_data* data) {
    Component* component = self_of(self);
    if (data == nullptr) {
        note(*component, "process", format("data=null result=%d", V3_INVALID_ARG));
        return V3_INVALID_ARG;
    }
    // Counted before the failure switch is read, so refused blocks are included, while calls with
    // null data are not. The first block logs calls=1.
    const int64_t calls = ++component->process_calls;
    const v3_result result = failure_enabled("process") ? V3_FALSE : V3_OK;
    if (result == V3_OK) {
        // Read once, so rendering and volume_after_block start from the same value even if
        // set_state runs meanwhile.
        const double volume = component->volume.load();
        if (component->instrument) {
            render_silence(*data);
        } else {
            render_effect(*data, volume);
        }
        // Stored after rendering: the result becomes the next block's starting volume and what
        // get_state saves. A refused block skips this and keeps the old volume.
        component->volume = volume_after_block(*data, volume);
    }
    note(*component, "process",
         describe_block(*data) + format(" calls=%" PRId64 " result=%d", calls, result));
    return result;
}

uint32_t V3_API get_tail_samples(void* self) {
    note(*self_of(self), "getTailSamples", "samples=0");
    return 0;
}

using Connection = LoggedConnection<Component>;

// --- function tables --------------------------------------------------------

const v3_component_cpp kComponentTable = {
    {&Counting::query_interface, &Counting::add_ref, &Counting::release},
    {&initialize, &terminate},
    {&get_controller_class_id, &set_io_mode, &get_bus_count, &get_bus_info, &get_routing_info, &activate_bus,
     &set_active, &set_state, &get_state},
};

// Entries are matched by position, so their order must follow the interface. All three tables
// begin with the same counting functions, so a reference taken through one slot may be released
// through another.
const v3_audio_processor_cpp kProcessorTable = {
    {&Counting::query_interface, &Counting::add_ref, &Counting::release},
    {&set_bus_arrangements, &get_bus_arrangement, &can_process_sample_size, &get_latency_samples,
     &setup_processing, &set_processing, &process, &get_tail_samples},
};

const v3_connection_point_cpp kConnectionTable = {
    {&Counting::query_interface, &Counting::add_ref, &Counting::release},
    {&Connection::connect, &Connection::disconnect, &Connection::notify},
};

}  // namespace

// `instance` must not be null, which the factory checks before calling. For a supported iid the
// count goes from 1 to 2 and back to 1, owned by the host; for any other it goes from 1 to 0.
v3_result create_component(const v3_tuid iid, void** instance) {
    auto* component = new Component;
    // The slots are filled before any pointer leaves this function, because a host calls straight
    // through them.
    component->component_slot = {&kComponentTable, component};
    component->processor_slot = {&kProcessorTable, component};
    component->connection_slot = {&kConnectionTable, component};
    component->instance = ++g_instances;
    component->instrument = instrument_kind();

    // The factory's own reference is dropped once the host holds one, so an
    // unsupported iid frees the object at once.
    void* found = iid != nullptr ? find_interface(*component, iid) : nullptr;
    // Must come before the release below, or the count would reach zero and free the object that
    // `found` points into.
    if (found != nullptr) ++component->refs;
    *instance = found;
    Counting::release(&component->component_slot);
    return found != nullptr ? V3_OK : V3_NO_INTERFACE;
}

}  // namespace velmora::probe
