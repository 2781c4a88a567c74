/*
 * Defines the probe's two class ids and turns an interface id into readable text for the log.
 * iid_name looks the id up in a fixed table and, when nothing matches, spells out its bytes, so an
 * unfamiliar interface still leaves a distinct trace.
 */
#include "probe_ids.h"

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"

namespace velmora::probe {

const v3_tuid kComponentClassId = V3_ID(0x56454C4D, 0x50524F42, 0x45434F4D, 0x504F4E54);
const v3_tuid kControllerClassId = V3_ID(0x56454C4D, 0x50524F42, 0x45435452, 0x4C4C4552);

namespace {

struct NamedIid {
    const uint8_t* iid;
    const char* name;
};

const NamedIid kNames[] = {
    {v3_funknown_iid, "FUnknown"},
    {v3_plugin_base_iid, "IPluginBase"},
    {v3_plugin_factory_iid, "IPluginFactory"},
    {v3_plugin_factory_2_iid, "IPluginFactory2"},
    {v3_plugin_factory_3_iid, "IPluginFactory3"},
    {v3_component_iid, "IComponent"},
    {v3_audio_processor_iid, "IAudioProcessor"},
    {v3_process_context_requirements_iid, "IProcessContextRequirements"},
    {v3_connection_point_iid, "IConnectionPoint"},
    {v3_edit_controller_iid, "IEditController"},
    {v3_midi_mapping_iid, "IMidiMapping"},
    {v3_unit_information_iid, "IUnitInfo"},
    {v3_host_application_iid, "IHostApplication"},
    {v3_component_handler_iid, "IComponentHandler"},
    {v3_message_iid, "IMessage"},
    {v3_bstream_iid, "IBStream"},
};

}  // namespace

std::string iid_name(const v3_tuid iid) {
    // An array parameter arrives as a pointer, so null is possible: query_interface skips its
    // lookup for a null id but still logs it through here.
    if (iid == nullptr) return "null";
    for (const NamedIid& named : kNames) {
        if (v3_tuid_match(named.iid, iid)) return named.name;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    // High half first, so byte 0x3F adds "3" and then "F"; 16 bytes make 32 digits.
    for (int i = 0; i < 16; ++i) {
        hex.push_back(kHex[iid[i] >> 4]);
        hex.push_back(kHex[iid[i] & 0xF]);
    }
    return hex;
}

}  // namespace velmora::probe
