#pragma once
// Where a CLAP plug-in stands in its life: one value that the main thread
// and the audio thread both read. The main thread activates and deactivates
// the plug-in (stopping its processing first); a block starts processing.

#include <cstdint>

namespace velmora {

enum class ClapLife : std::uint8_t {
    Inactive,    // not activated: before activation, after deactivation, or after
                 // a restart that could not activate it again (blocks are refused)
    Active,      // activated and not processing: the next block starts processing
    Processing,  // between start_processing and stop_processing
};

}  // namespace velmora
