#pragma once
// Declares the reader and writer that record headers name in their
// write_json/read_json declarations, without pulling in the codec.

namespace velmora::json {
class Reader;
class Writer;
}  // namespace velmora::json
