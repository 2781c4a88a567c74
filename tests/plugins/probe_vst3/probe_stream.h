#pragma once
// Reads and writes the small state blobs through the host's stream.

#include <atomic>
#include <cstddef>
#include <string>

#include "travesty/base.h"
#include "travesty/bstream.h"

namespace velmora::probe {

// Writes all of `blob`; V3_FALSE when the stream took fewer bytes.
v3_result write_blob(v3_bstream** stream, const std::string& blob);

// Reads until the stream ends (at most 64 KiB; the probe's blobs are tiny).
v3_result read_blob(v3_bstream** stream, std::string& blob);

// Reads a one-value blob tagged `tag` into `value`; V3_FALSE when the blob is
// not one. `bytes` is how much was read, for the log.
v3_result read_tagged_state(v3_bstream** stream, const char* tag, std::atomic<double>& value, std::size_t& bytes);

// Writes `value` as a blob tagged `tag`; `bytes` is the blob's size.
v3_result write_tagged_state(v3_bstream** stream, const char* tag, double value, std::size_t& bytes);

}  // namespace velmora::probe
