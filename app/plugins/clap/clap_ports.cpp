#include "app/plugins/clap/clap_ports.h"

#include <clap/ext/audio-ports.h>

namespace velmora {

void ClapPorts::prepare(std::size_t frames) {
    for (std::size_t port = 0; port < buffers.size(); ++port) {
        buffers[port].prepare(widths[port], frames);
        described[port] = {buffers[port].pointers.data(), nullptr, static_cast<std::uint32_t>(widths[port]), 0, 0};
    }
}

ClapPorts read_clap_ports(const clap_plugin_t* plugin, bool is_input, std::size_t fallback_width,
                          std::size_t max_frames) {
    ClapPorts ports;
    const auto* extension =
        plugin->get_extension
            ? static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS))
            : nullptr;
    if (!extension || !extension->count || !extension->get) {
        if (fallback_width > 0) {
            ports.widths.push_back(fallback_width);
            ports.main = 0;
        }
    } else {
        const std::uint32_t count = extension->count(plugin, is_input);
        for (std::uint32_t index = 0; index < count; ++index) {
            clap_audio_port_info_t info{};
            // A port it cannot describe is still the plug-in's: it gets the
            // caller's width, as the whole plug-in would without the extension.
            const bool described = extension->get(plugin, index, is_input, &info);
            ports.widths.push_back(described ? info.channel_count : fallback_width);
            if (described && (info.flags & CLAP_AUDIO_PORT_IS_MAIN) && !ports.main) ports.main = index;
        }
        // Plug-ins that flag no port as main use their first one as such.
        if (!ports.main && count > 0) ports.main = 0;
    }
    ports.buffers.resize(ports.widths.size());
    ports.described.resize(ports.widths.size());
    ports.prepare(max_frames);
    return ports;
}

}  // namespace velmora
