// The Devices page of the Settings window, drawn over the list logic of
// devices_page.h. Every edit goes to app.settings at once.

#include "app/shell/devices_page_view.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/midi_device.h"
#include "app/shell/daw_app.h"
#include "app/shell/devices_page.h"
#include "app/shell/text_choice_view.h"
#include "app/transport/midi_input_commands.h"

namespace velmora {

namespace {

constexpr float kListHeight = 360.0f;
constexpr float kComboWidth = 260.0f;

// Shared by the input and output drop-downs, so `id` must differ between the two within an entry.
// A pick is written straight into `port`, which belongs to the live settings.
void port_combo(const char* id, const std::vector<std::string>& port_names, std::string& port) {
    ImGui::SetNextItemWidth(kComboWidth);
    // EndCombo may only follow a combo that opened, hence the early return. It also means the
    // choices are built only while the list is open.
    if (!begin_text_combo(id, port_choice_label(port))) return;
    const std::vector<PortChoice> choices = port_choices(port_names, port);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // Picking "None" stores an empty string, not the label. The choices hold their own copies
        // of the text, so writing to `port` mid-loop leaves them intact.
        if (text_selectable(i, choices[i].label, choices[i].current)) port = choices[i].port;
    }
    ImGui::EndCombo();
}

void profile_combo(MidiDeviceProfile& profile) {
    ImGui::SetNextItemWidth(kComboWidth);
    if (!begin_text_combo("##device_profile", midi_device_profile_label(profile))) return;
    for (std::size_t i = 0; i < kDeviceProfileChoices.size(); ++i) {
        const MidiDeviceProfile choice = kDeviceProfileChoices[i];
        if (text_selectable(i, midi_device_profile_label(choice), choice == profile)) profile = choice;
    }
    ImGui::EndCombo();
}

void channel_combo(std::uint8_t& channel) {
    ImGui::SetNextItemWidth(kComboWidth);
    if (!begin_text_combo("##device_channel", channel_choice_label(channel))) return;
    const std::vector<ChannelChoice> choices = channel_choices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The label is only shown; the comparison and the stored value use the channel number,
        // with 0 for any channel.
        if (text_selectable(i, choices[i].label, choices[i].channel == channel)) channel = choices[i].channel;
    }
    ImGui::EndCombo();
}

// One entry's group; true when its "Remove" was clicked.
bool device_group(MidiDeviceConfig& device, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& outputs) {
    draw_heading(midi_device_display_name(device));
    ImGui::SameLine();
    ImGui::Checkbox("Enabled", &device.enabled);
    ImGui::SameLine();
    // The click is remembered rather than acted on, since the widgets below still edit `device`.
    const bool remove = ImGui::Button("Remove");
    ImGui::TextUnformatted("Name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kComboWidth);
    // The "##" text is not displayed and serves only as an id. It repeats for every entry, so the
    // caller must push a different id around each group.
    ImGui::InputText("##device_name", &device.name);
    profile_combo(device.profile);
    port_combo("##device_input", inputs, device.input_port);
    port_combo("##device_output", outputs, device.output_port);
    channel_combo(device.midi_channel);
    return remove;
}

}  // namespace

void devices_settings_page(DawApp& app, SettingsRequests& requests) {
    draw_heading("Devices");
    ImGui::Separator();
    ImGui::TextUnformatted(
        "Assign controller profiles, input/output ports, and channel filters for Launchpad, APC, keyboards, and other "
        "MIDI hardware.");
    // A reference to the live list, so an entry added by a button below is already drawn in the
    // same frame.
    std::vector<MidiDeviceConfig>& devices = app.settings.midi_devices;
    for (std::size_t i = 0; i < kDeviceAddButtons.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const DeviceAddButton& button = kDeviceAddButtons[i];
        // ImGui::Button needs a null-terminated string, which a string_view does not promise.
        const std::string caption(button.label);
        if (ImGui::Button(caption.c_str())) add_midi_device(devices, button);
    }

    // The port names are fetched once per frame and shared by all the entries' drop-downs.
    const std::vector<std::string> inputs = midi_input_port_names(app);
    const std::vector<std::string> outputs = midi_output_port_names(app);
    std::optional<std::size_t> marked;
    // An empty list takes two text lines, just enough for its message; otherwise the height is
    // fixed and longer lists scroll inside the child.
    const float height = devices.empty() ? ImGui::GetTextLineHeightWithSpacing() * 2.0f : kListHeight;
    ImGui::BeginChild("device_list", ImVec2(0.0f, height), false);
    if (devices.empty()) ImGui::TextUnformatted("No controller devices configured yet.");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // The index keeps equal widget ids in different entries apart. Without it, the name fields
        // of two devices would share one id.
        ImGui::PushID(static_cast<int>(i));
        // Erasing here would shift the entries while the loop is walking them, so only the index
        // is kept.
        if (device_group(devices[i], inputs, outputs)) marked = i;
        ImGui::PopID();
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
    }
    // EndChild is required whatever BeginChild returned, so it is called unconditionally.
    ImGui::EndChild();
    remove_marked_device(devices, marked);

    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // Only a request is queued here; the page itself does not touch the connections.
    if (ImGui::Button("Reconnect MIDI Now")) requests.push_back(SettingsRequest::ReconnectMidi);
    ImGui::SameLine();
    ImGui::TextUnformatted("Enabled input ports open together. Output ports are saved for controller feedback routing.");
}

}  // namespace velmora
