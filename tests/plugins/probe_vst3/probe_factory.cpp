// The module's entry points and its factory: one audio component class and
// one controller class, so a host must take the two-object path.

#include <atomic>
#include <cstring>
#include <string>

#include "probe_component.h"
#include "probe_controller.h"
#include "probe_env.h"
#include "probe_ids.h"
#include "probe_log.h"
#include "probe_text.h"
#include "travesty/factory.h"

namespace velmora::probe {
namespace {

constexpr const char* kVendor = "Velmora";
constexpr const char* kVersion = "1.0.0";
constexpr const char* kSdkVersion = "3.7.7";
// The VST3 value for a class that can be created any number of times.
constexpr int32_t kManyInstances = 0x7FFFFFFF;
// The VST3 factory flag that tells a host the class descriptions are also offered as UTF-16.
constexpr int32_t kUnicodeFlag = 1 << 4;

struct ClassDecl {
    const uint8_t* class_id;
    const char* category;
    const char* name;
};

// VST3 hosts pick out the audio class by its category text, so these strings must stay exact. The
// component has to remain at index 0, because sub_categories tests for that number.
const ClassDecl kClasses[] = {
    {kComponentClassId, "Audio Module Class", "Velmora Probe"},
    {kControllerClassId, "Component Controller Class", "Velmora Probe Controller"},
};
constexpr int32_t kClassCount = sizeof kClasses / sizeof kClasses[0];

// The kind is asked for on every call, whereas a component takes it once when created. The
// controller class has no subcategories.
const char* sub_categories(int32_t index) {
    if (index != 0) return "";
    return instrument_kind() ? "Instrument|Synth" : "Fx";
}

// The table pointer must stay the first member: the host treats the factory's address as a pointer
// to its function table. One interface chain needs no slots, unlike the component and controller.
struct Factory {
    const v3_plugin_factory_cpp* table;
    // Starts at zero because GetPluginFactory adds the caller's reference itself.
    std::atomic<uint32_t> refs{0};
};

// A direct cast is enough here, as the address handed to the host is that of the Factory.
Factory* self_of(void* self) { return static_cast<Factory*>(self); }

const char* class_name(const v3_tuid class_id) {
    if (class_id == nullptr) return "null";
    if (v3_tuid_match(class_id, kComponentClassId)) return "component";
    if (v3_tuid_match(class_id, kControllerClassId)) return "controller";
    return "unknown";
}

v3_result V3_API query_interface(void* self, const v3_tuid iid, void** object) {
    // All factory versions are answered with the same pointer, since one table holds their
    // functions one after another. A null iid counts as unknown.
    const bool known = iid != nullptr && (v3_tuid_match(iid, v3_funknown_iid) ||
                                          v3_tuid_match(iid, v3_plugin_factory_iid) ||
                                          v3_tuid_match(iid, v3_plugin_factory_2_iid) ||
                                          v3_tuid_match(iid, v3_plugin_factory_3_iid));
    if (known) ++self_of(self)->refs;
    // An unknown iid clears the output, so the caller is not left with an old pointer.
    if (object != nullptr) *object = known ? self : nullptr;
    const v3_result result = known ? V3_OK : V3_NO_INTERFACE;
    log_line("factory.queryInterface", format("iid=%s result=%d", iid_name(iid).c_str(), result));
    return result;
}

uint32_t V3_API add_ref(void* self) { return ++self_of(self)->refs; }

uint32_t V3_API release(void* self) {
    // The factory is static: reaching zero is logged, nothing is freed, and
    // GetPluginFactory can hand it out again.
    const uint32_t left = --self_of(self)->refs;
    if (left == 0) log_line("factory.release", "");
    return left;
}

v3_result V3_API get_factory_info(void*, v3_factory_info* info) {
    v3_result result = V3_INVALID_ARG;
    if (info != nullptr) {
        // Anything not filled in below reads as zero or empty text.
        std::memset(info, 0, sizeof *info);
        copy_ascii(info->vendor, sizeof info->vendor, kVendor);
        info->flags = kUnicodeFlag;
        result = V3_OK;
    }
    log_line("factory.getFactoryInfo", format("result=%d", result));
    return result;
}

int32_t V3_API num_classes(void*) {
    log_line("factory.countClasses", format("count=%d", kClassCount));
    return kClassCount;
}

// The three versions of a class description share their first fields;
// `fill_rest` writes the names and whatever else the version adds.
template <class Info, class FillRest>
v3_result describe_class(const char* call, int32_t index, Info* info, FillRest fill_rest) {
    v3_result result = V3_INVALID_ARG;
    // With two classes, indexes 0 and 1 are valid. A bad index or null `info` returns
    // V3_INVALID_ARG and writes nothing.
    if (info != nullptr && index >= 0 && index < kClassCount) {
        const ClassDecl& declared = kClasses[index];
        std::memset(info, 0, sizeof *info);
        // Class ids are raw bytes without a terminator, so they are copied by size and not as
        // text.
        std::memcpy(info->class_id, declared.class_id, sizeof(v3_tuid));
        info->cardinality = kManyInstances;
        copy_ascii(info->category, sizeof info->category, declared.category);
        // Runs after the clearing, which would otherwise wipe the names it writes.
        fill_rest(declared, *info);
        result = V3_OK;
    }
    log_line(call, format("index=%d result=%d", index, result));
    return result;
}

v3_result V3_API get_class_info(void*, int32_t index, v3_class_info* info) {
    return describe_class("factory.getClassInfo", index, info, [](const ClassDecl& declared, v3_class_info& out) {
        copy_ascii(out.name, sizeof out.name, declared.name);
    });
}

v3_result V3_API get_class_info_2(void*, int32_t index, v3_class_info_2* info) {
    // The index is captured because the lambda is handed just the declaration, and sub_categories
    // needs the position.
    return describe_class("factory.getClassInfo2", index, info, [index](const ClassDecl& declared, v3_class_info_2& out) {
        copy_ascii(out.name, sizeof out.name, declared.name);
        copy_ascii(out.sub_categories, sizeof out.sub_categories, sub_categories(index));
        copy_ascii(out.vendor, sizeof out.vendor, kVendor);
        copy_ascii(out.version, sizeof out.version, kVersion);
        copy_ascii(out.sdk_version, sizeof out.sdk_version, kSdkVersion);
    });
}

v3_result V3_API get_class_info_utf16(void*, int32_t index, v3_class_info_3* info) {
    // In this version the names, vendor and version texts are UTF-16, while category and
    // subcategories stay ASCII. The 64 is a capacity in UTF-16 units, not bytes; sizeof would give
    // twice that.
    return describe_class("factory.getClassInfoUnicode", index, info, [index](const ClassDecl& declared, v3_class_info_3& out) {
        copy_utf16(out.name, 64, declared.name);
        copy_ascii(out.sub_categories, sizeof out.sub_categories, sub_categories(index));
        copy_utf16(out.vendor, 64, kVendor);
        copy_utf16(out.version, 64, kVersion);
        copy_utf16(out.sdk_version, 64, kSdkVersion);
    });
}

// Without a place for the result nothing is created. Otherwise an unknown class and an unsupported
// iid both end in V3_NO_INTERFACE, and the class= and iid= parts of the log line tell them apart.
v3_result V3_API create_instance(void*, const v3_tuid class_id, const v3_tuid iid, void** instance) {
    v3_result result = V3_INVALID_ARG;
    if (instance != nullptr) {
        *instance = nullptr;
        if (class_id != nullptr && v3_tuid_match(class_id, kComponentClassId)) {
            result = create_component(iid, instance);
        } else if (class_id != nullptr && v3_tuid_match(class_id, kControllerClassId)) {
            result = create_controller(iid, instance);
        } else {
            result = V3_NO_INTERFACE;
        }
    }
    log_line("factory.createInstance",
             format("class=%s iid=%s result=%d", class_name(class_id), iid_name(iid).c_str(), result));
    return result;
}

// Logged but not stored, so components and controllers are created without any host context from
// here.
v3_result V3_API set_host_context(void*, v3_funknown** host) {
    log_line("factory.setHostContext", host != nullptr ? "context=set result=0" : "context=null result=0");
    return V3_OK;
}

// Groups must keep this order: base, first factory version, then the additions of the second and
// third, so that a host knowing just an older version finds its functions in the same places.
const v3_plugin_factory_cpp kFactoryTable = {
    {&query_interface, &add_ref, &release},
    {&get_factory_info, &num_classes, &get_class_info, &create_instance},
    {&get_class_info_2},
    {&get_class_info_utf16, &set_host_context},
};

// One static object serves the whole module, so repeated GetPluginFactory calls return the same
// address and share one count.
Factory g_factory{&kFactoryTable};

}  // namespace
}  // namespace velmora::probe

// C linkage keeps the plain names a host looks up, and default visibility exports them even when
// the build hides symbols.
#define VELMORA_PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// The entry point VST3 hosts call on Linux after loading the library. Returning true lets loading
// go on, even with a null handle.
VELMORA_PROBE_EXPORT bool ModuleEntry(void* library) {
    velmora::probe::log_line("ModuleEntry", library != nullptr ? "handle=set" : "handle=null");
    return true;
}

VELMORA_PROBE_EXPORT bool ModuleExit() {
    velmora::probe::log_line("ModuleExit", "");
    return true;
}

VELMORA_PROBE_EXPORT void* GetPluginFactory() {
    using velmora::probe::g_factory;
    // The returned pointer carries a reference that the caller must release. A first call followed
    // by one release takes the count from 0 to 1 and back, which logs factory.release.
    ++g_factory.refs;
    velmora::probe::log_line("GetPluginFactory", "");
    return &g_factory;
}
