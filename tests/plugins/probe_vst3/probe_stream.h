#pragma once
// Reads and writes the small state blobs through the host's stream.

#include <string>

#include "travesty/base.h"
#include "travesty/bstream.h"

namespace velmora::probe {

// Writes all of `blob`; V3_FALSE when the stream took fewer bytes.
v3_result write_blob(v3_bstream** stream, const std::string& blob);

// Reads until the stream ends (at most 64 KiB; the probe's blobs are tiny).
v3_result read_blob(v3_bstream** stream, std::string& blob);

}  // namespace velmora::probe
