// Connecting the configured MIDI inputs, and the port name lists the
// settings offer.

#include <algorithm>

#include "app/live/midi_input.h"
#include "app/live/midi_input_configs.h"
#include "app/live/midi_ports.h"
#include "app/shell/daw_app.h"
#include "app/transport/midi_input_commands.h"
#include "app/transport/playback_start_commands.h"

namespace velmora {

namespace {

// A failed listing and an empty one both give the fallback, so the settings always have at least
// one entry to show.
std::vector<std::string> names_or(Result<std::vector<std::string>> listed, std::string_view fallback) {
    if (!listed || listed->empty()) return {std::string(fallback)};
    return std::move(listed).value();
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        // Tests the text and not the position, so an empty first part brings no leading separator.
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

}  // namespace

Result<std::unique_ptr<DeviceConnection>> open_midi_input(DawApp& app, const MidiDeviceConfig& config) {
    // The callback holds the context by shared_ptr and does not touch app, so the context lives as
    // long as the callback. The sample rate is read once, here.
    auto context = std::make_shared<const MidiInputContext>(
        new_midi_input_context(app.engine, engine_sample_rate(app), config.midi_channel));
    return open_midi_source(config.input_port, [context](double timestamp, std::span<const std::uint8_t> message) {
        on_midi_input(timestamp, message, *context);
    });
}

Result<void> connect_midi_inputs(DawApp& app) {
    // Old connections are released before any port is opened again, so they are gone even when
    // this call fails.
    app.live.midi_inputs.clear();
    const std::vector<MidiDeviceConfig> configs = midi_input_configs(app.settings);
    if (configs.empty()) return fail("No MIDI input devices configured");
    std::vector<std::string> failures;
    for (const MidiDeviceConfig& config : configs) {
        auto connection = open_midi_input(app, config);
        if (connection) {
            app.live.midi_inputs.push_back(std::move(connection).value());
        } else {
            // One port that cannot be opened does not stop the others; its reason is kept for the
            // texts below.
            failures.push_back(midi_device_display_name(config) + " (" + connection.error() + ")");
        }
    }
    // An error only when no input opened; with at least one, the call succeeds and the skipped
    // ones go to the status.
    if (app.live.midi_inputs.empty()) return fail(joined(failures, "; "));
    const auto first_active =
        std::find_if(app.settings.midi_devices.begin(), app.settings.midi_devices.end(), midi_device_is_active);
    // Follows the order of the settings' list; with no active device there, midi_input keeps its
    // value.
    if (first_active != app.settings.midi_devices.end()) app.settings.midi_input = first_active->input_port;
    if (!failures.empty()) {
        app.status_text = "Connected " + std::to_string(app.live.midi_inputs.size()) + " MIDI input(s); skipped " +
                          joined(failures, ", ");
    }
    return {};
}

std::vector<std::string> midi_input_port_names(const DawApp& app) {
    // The listing is passed as a function, so the port list can hold back from running it on every
    // call.
    return app.settings_window.midi_input_port_list.get(app.clock(),
                                                        [] { return names_or(list_midi_source_ports(), "Default"); });
}

std::vector<std::string> midi_output_port_names(const DawApp& app) {
    return app.settings_window.midi_output_port_list.get(
        app.clock(), [] { return names_or(list_midi_destination_ports(), "None"); });
}

}  // namespace velmora
