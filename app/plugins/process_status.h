#pragma once
// What became of one block handed to a plug-in. The audio thread answers
// with a plain value: building an error text there would allocate. A text a
// person needs (a log line, a status message) is made on the main thread.

#include <cstdint>

namespace velmora {

enum class [[nodiscard]] ProcessStatus : std::uint8_t {
    Ok,             // the plug-in processed the block (or there was nothing to process)
    LockBusy,       // another thread held the shared instance; the block went on without it
    Inactive,       // the plug-in is not activated (it could not be activated again after a restart)
    StartRefused,   // the plug-in refused to start processing; it is asked again with the next block
    InputTooSmall,  // the input holds fewer samples than the output needs
    Failed,         // the plug-in reported an error for the block
};

}  // namespace velmora
