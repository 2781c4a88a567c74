/*
 * Keeps the parameter values a host sees and edits, apart from the component that renders with its
 * own volume. Calls arrive through one of three slots in a heap object, self_of finds the object,
 * and value_of turns a parameter id into the stored number. The host carries volume across: it
 * passes the component's saved state to set_component_state, while set_state and get_state handle
 * the hidden value alone. Calls are logged with their results, except unmapped MIDI queries, which
 * are added up and reported by terminate.
 */
#include "probe_controller.h"

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <optional>
#include <string>

#include "probe_env.h"
#include "probe_ids.h"
#include "probe_log.h"
#include "probe_object.h"
#include "probe_process.h"
#include "probe_stream.h"
#include "probe_text.h"
#include "probe_view.h"
#include "travesty/edit_controller.h"
#include "travesty/message.h"

namespace velmora::probe {
namespace {

// Must equal the tag the component writes, since set_component_state reads that blob. The
// controller's own state has a different tag, so the two blobs cannot be taken for each other.
constexpr const char* kComponentStateTag = "probe-component";
constexpr const char* kStateTag = "probe-controller";

struct ParameterDecl {
    v3_param_id id;
    const char* title;
    const char* short_title;
    int32_t flags;
    double default_value;
};

// The order matters: the index is what get_parameter_info takes, and Controller picks its starting
// values from entries 0 and 1. Swapping the rows would swap those defaults.
const ParameterDecl kParameters[] = {
    {kVolumeId, "Volume", "Vol", V3_PARAM_CAN_AUTOMATE, 1.0},
    {kHiddenId, "Hidden", "Hid", V3_PARAM_IS_HIDDEN, 0.0},
};
constexpr int32_t kParameterCount = sizeof kParameters / sizeof kParameters[0];

// Host pointers lead to the slots inside, so the object must not be moved or copied while a host
// holds one.
struct Controller {
    InterfaceSlot<Controller> controller_slot;
    InterfaceSlot<Controller> midi_slot;
    InterfaceSlot<Controller> connection_slot;
    std::atomic<uint32_t> refs{1};
    int instance = 0;
    // A copy separate from the component's volume. Setting one does not change the other; the host
    // has to pass the change on.
    std::atomic<double> volume{kParameters[0].default_value};
    std::atomic<double> hidden{kParameters[1].default_value};
    // Hosts ask about every channel and controller number; only the mapped
    // answer gets its own line, the rest are counted.
    std::atomic<int64_t> unmapped_midi_queries{0};
};

std::atomic<int> g_instances{0};

// Needed before touching any field, because `self` is a slot's address and differs between the
// three interfaces.
Controller* self_of(void* self) { return owner_of<Controller>(self); }

void note(const Controller& controller, const char* call, const std::string& details) {
    std::string text = format("instance=%d", controller.instance);
    if (!details.empty()) text += " " + details;
    log_line(std::string("controller.") + call, text);
}

// With "no_params" the count is zero, which also makes value_of refuse both ids and turns off the
// MIDI mapping.
int32_t parameter_count() { return failure_enabled("no_params") ? 0 : kParameterCount; }

// Null means the id is unknown or parameters are switched off, and callers must test for it. The
// pointer leads into the controller and is valid as long as that is.
std::atomic<double>* value_of(Controller& controller, v3_param_id id) {
    if (parameter_count() == 0) return nullptr;
    if (id == kVolumeId) return &controller.volume;
    if (id == kHiddenId) return &controller.hidden;
    return nullptr;
}

// --- FUnknown ---------------------------------------------------------------

void* find_interface(Controller& controller, const v3_tuid iid) {
    // One slot serves all three because the edit controller's table starts with the other two
    // interfaces' functions. The pointer is returned without adding a reference.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
        v3_tuid_match(iid, v3_edit_controller_iid)) {
        return &controller.controller_slot;
    }
    if (v3_tuid_match(iid, v3_midi_mapping_iid)) return &controller.midi_slot;
    if (v3_tuid_match(iid, v3_connection_point_iid)) return &controller.connection_slot;
    return nullptr;
}

using Counting = Counted<Controller>;

// --- IPluginBase ------------------------------------------------------------

v3_result V3_API initialize(void* self, v3_funknown** context) {
    note(*self_of(self), "initialize", context != nullptr ? "context=set result=0" : "context=null result=0");
    return V3_OK;
}

v3_result V3_API terminate(void* self) {
    Controller* controller = self_of(self);
    // The place where the counted queries reach the log, so a host that never calls terminate
    // leaves no record of them.
    note(*controller, "terminate",
         format("unmapped_midi_queries=%" PRId64 " result=0", controller->unmapped_midi_queries.load()));
    return V3_OK;
}

// --- IEditController --------------------------------------------------------

v3_result V3_API set_component_state(void* self, v3_bstream** stream) {
    Controller* controller = self_of(self);
    std::size_t bytes = 0;
    // Fills the volume from the component's blob and leaves the hidden value alone.
    const v3_result result = read_tagged_state(stream, kComponentStateTag, controller->volume, bytes);
    note(*controller, "setComponentState", format("bytes=%zu result=%d", bytes, result));
    return result;
}

v3_result V3_API set_state(void* self, v3_bstream** stream) {
    Controller* controller = self_of(self);
    std::size_t bytes = 0;
    // The controller's own blob carries just the hidden value, so a full restore needs
    // set_component_state as well.
    const v3_result result = read_tagged_state(stream, kStateTag, controller->hidden, bytes);
    note(*controller, "setState", format("bytes=%zu result=%d", bytes, result));
    return result;
}

v3_result V3_API get_state(void* self, v3_bstream** stream) {
    Controller* controller = self_of(self);
    std::size_t bytes = 0;
    // Loads the hidden value once and writes it before the switch is looked at, so the stream may
    // hold data although the call reports failure.
    v3_result result = write_tagged_state(stream, kStateTag, controller->hidden.load(), bytes);
    // Written, then refused: a plug-in that fails part-way through its save.
    if (failure_enabled("controller_get_state")) result = V3_FALSE;
    note(*controller, "getState", format("bytes=%zu result=%d", bytes, result));
    return result;
}

int32_t V3_API get_parameter_count(void* self) {
    const int32_t count = parameter_count();
    note(*self_of(self), "getParameterCount", format("count=%d", count));
    return count;
}

v3_result V3_API get_parameter_info(void* self, int32_t index, v3_param_info* info) {
    v3_result result = V3_INVALID_ARG;
    // `index` is a position in the table, not a parameter id. With "no_params" the upper bound is
    // zero and every index is refused.
    if (info != nullptr && index >= 0 && index < parameter_count()) {
        const ParameterDecl& param = kParameters[index];
        // Clears the fields not set below and any old text after the titles.
        std::memset(info, 0, sizeof *info);
        info->param_id = param.id;
        copy_utf16(info->title, 128, param.title);
        copy_utf16(info->short_title, 128, param.short_title);
        // In VST3 a step count of zero means a continuous parameter, and unit 0 is the root unit.
        info->step_count = 0;
        info->default_normalised_value = param.default_value;
        info->unit_id = 0;
        info->flags = param.flags;
        result = V3_OK;
    }
    note(*self_of(self), "getParameterInfo", format("index=%d result=%d", index, result));
    return result;
}

v3_result V3_API get_parameter_string_for_value(void* self, v3_param_id id, double normalised, v3_str_128 output) {
    Controller* controller = self_of(self);
    // Rejects unknown ids and a null buffer before anything is written. The text comes from the
    // value passed in, not the stored one: 0.5 gives "0.50".
    const v3_result result = value_of(*controller, id) != nullptr && output != nullptr ? V3_OK : V3_FALSE;
    if (result == V3_OK) copy_utf16(output, 128, format("%.2f", normalised));
    note(*controller, "getParamStringByValue", format("id=%u value=%g result=%d", id, normalised, result));
    return result;
}

v3_result V3_API get_parameter_value_for_string(void* self, v3_param_id id, int16_t* input, double* output) {
    Controller* controller = self_of(self);
    std::optional<double> value;
    // The limit of 128 units bounds the read if the host's text has no terminator. Text that is
    // not a number leaves `value` empty.
    if (value_of(*controller, id) != nullptr && input != nullptr) value = parse_number(narrow_utf16(input, 128));
    // `output` keeps its old content on failure, and the controller's stored value is not changed
    // by this conversion.
    if (value && output != nullptr) *output = *value;
    const v3_result result = value && output != nullptr ? V3_OK : V3_FALSE;
    note(*controller, "getParamValueByString", format("id=%u result=%d", id, result));
    return result;
}

// Plain and normalised values are the same here, so both conversions return their input, without
// checking the id.
double V3_API normalised_parameter_to_plain(void* self, v3_param_id id, double normalised) {
    note(*self_of(self), "normalizedParamToPlain", format("id=%u value=%g", id, normalised));
    return normalised;
}

double V3_API plain_parameter_to_normalised(void* self, v3_param_id id, double plain) {
    note(*self_of(self), "plainParamToNormalized", format("id=%u value=%g", id, plain));
    return plain;
}

double V3_API get_parameter_normalised(void* self, v3_param_id id) {
    Controller* controller = self_of(self);
    const std::atomic<double>* value = value_of(*controller, id);
    // The return type has no room for an error, so an unknown id reads as 0.0, the same as a
    // parameter set to zero.
    const double result = value != nullptr ? value->load() : 0.0;
    note(*controller, "getParamNormalized", format("id=%u value=%g", id, result));
    return result;
}

v3_result V3_API set_parameter_normalised(void* self, v3_param_id id, double normalised) {
    Controller* controller = self_of(self);
    std::atomic<double>* value = value_of(*controller, id);
    // Out-of-range values are clamped rather than refused: 1.5 is stored as 1.0 and -0.2 as 0.0.
    // The log line below still shows the number the host sent.
    if (value != nullptr) *value = normalised < 0.0 ? 0.0 : normalised > 1.0 ? 1.0 : normalised;
    const v3_result result = value != nullptr ? V3_OK : V3_FALSE;
    note(*controller, "setParamNormalized", format("id=%u value=%g result=%d", id, normalised, result));
    return result;
}

// The handler is not stored and no reference is taken, so parameter edits are not reported back
// through it.
v3_result V3_API set_component_handler(void* self, v3_component_handler** handler) {
    note(*self_of(self), "setComponentHandler", handler != nullptr ? "handler=set result=0" : "handler=null result=0");
    return V3_OK;
}

v3_plugin_view** V3_API create_view(void* self, const char* name) {
    Controller* controller = self_of(self);
    // "editor" is the one view name answered; another name or null gets a null view.
    const bool editor = name != nullptr && std::strcmp(name, "editor") == 0;
    // The namespace prefix is required: inside this function a plain create_view would find the
    // function itself and hide the one from probe_view.h.
    v3_plugin_view** view = editor ? probe::create_view(controller->instance) : nullptr;
    note(*controller, "createView",
         format("name=%s view=%s", name != nullptr ? name : "null", view != nullptr ? "set" : "null"));
    return view;
}

// --- IMidiMapping -----------------------------------------------------------

v3_result V3_API get_midi_controller_assignment(void* self, int32_t bus, int16_t channel, int16_t cc,
                                                v3_param_id* id) {
    Controller* controller = self_of(self);
    // MIDI controller 7 is channel volume. Just bus 0, channel 0 is mapped; the same controller on
    // channel 1 is counted as unmapped.
    if (bus == 0 && channel == 0 && cc == 7 && id != nullptr && parameter_count() > 0) {
        *id = kVolumeId;
        note(*controller, "getMidiControllerAssignment",
             format("bus=%d channel=%d cc=%d id=%u result=0", bus, channel, cc, kVolumeId));
        return V3_OK;
    }
    // Also reached for a null `id`. The caller's id is left untouched, so a host must check the
    // result before using it.
    ++controller->unmapped_midi_queries;
    return V3_FALSE;
}

using Connection = LoggedConnection<Controller>;

// --- function tables --------------------------------------------------------

const v3_edit_controller_cpp kControllerTable = {
    {&Counting::query_interface, &Counting::add_ref, &Counting::release},
    {&initialize, &terminate},
    {&set_component_state, &set_state, &get_state, &get_parameter_count, &get_parameter_info,
     &get_parameter_string_for_value, &get_parameter_value_for_string, &normalised_parameter_to_plain,
     &plain_parameter_to_normalised, &get_parameter_normalised, &set_parameter_normalised, &set_component_handler,
     &create_view},
};

// MIDI mapping has its own slot and table but uses the same counting functions, so it keeps the
// same object alive.
const v3_midi_mapping_cpp kMidiTable = {
    {&Counting::query_interface, &Counting::add_ref, &Counting::release},
    {&get_midi_controller_assignment},
};

const v3_connection_point_cpp kConnectionTable = {
    {&Counting::query_interface, &Counting::add_ref, &Counting::release},
    {&Connection::connect, &Connection::disconnect, &Connection::notify},
};

}  // namespace

// Expects a non-null `instance`. Numbers start at 1 and are used up even when the iid turns out to
// be unsupported.
v3_result create_controller(const v3_tuid iid, void** instance) {
    auto* controller = new Controller;
    controller->controller_slot = {&kControllerTable, controller};
    controller->midi_slot = {&kMidiTable, controller};
    controller->connection_slot = {&kConnectionTable, controller};
    controller->instance = ++g_instances;

    // The factory's own reference is dropped once the host holds one, so an
    // unsupported iid frees the object at once.
    void* found = iid != nullptr ? find_interface(*controller, iid) : nullptr;
    // The host's reference is added while the creator's still holds the object. Releasing first
    // would destroy it before the host received its pointer.
    if (found != nullptr) ++controller->refs;
    *instance = found;
    // The controller must not be touched after this line, as this may have been the last
    // reference.
    Counting::release(&controller->controller_slot);
    return found != nullptr ? V3_OK : V3_NO_INTERFACE;
}

}  // namespace velmora::probe
