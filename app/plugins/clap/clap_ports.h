#pragma once
// The audio ports a CLAP plug-in declares, with the buffers handed to it for
// each. Every declared port is passed: a plug-in may refuse any block that
// lacks one (a sidechain input, a side output). The main ports carry the
// track's audio; the other inputs get silence and the other outputs are
// discarded.

#include <clap/audio-buffer.h>
#include <clap/plugin.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/plugins/channel_buffers.h"

namespace velmora {

struct ClapPorts {
    std::vector<ChannelBuffers> buffers;         // one per port, in the plug-in's order
    std::vector<clap_audio_buffer_t> described;  // what a process call is handed
    std::vector<std::size_t> widths;             // channels per port
    std::optional<std::size_t> main;             // the port the track's audio goes through

    // Every port silent for a block of `frames` (at most the size the ports
    // were first prepared for, so that no block allocates), and described.
    void prepare(std::size_t frames);
    ChannelBuffers* main_buffers() { return main ? &buffers[*main] : nullptr; }
};

// The ports of one direction, read from the plug-in's audio-ports extension
// and sized for blocks of `max_frames`. Without the extension the plug-in is
// taken to have one main port of `fallback_width` channels (none for 0).
ClapPorts read_clap_ports(const clap_plugin_t* plugin, bool is_input, std::size_t fallback_width,
                          std::size_t max_frames);

}  // namespace velmora
