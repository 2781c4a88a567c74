/*
 * Moves small state blobs between strings and the host's stream. The tagged functions sit on top
 * of the blob functions and add the conversion between text and a number. Both set `bytes` before
 * they can return an error, so the caller can log the size of a failed transfer too.
 */
#include "probe_stream.h"

#include "probe_text.h"

namespace velmora::probe {

v3_result write_blob(v3_bstream** stream, const std::string& blob) {
    if (stream == nullptr) return V3_INVALID_ARG;
    std::string copy = blob;  // write() takes a non-const buffer
    int32_t written = 0;
    const v3_result result =
        v3_cpp_obj(stream)->write(stream, copy.data(), static_cast<int32_t>(copy.size()), &written);
    if (result != V3_OK) return result;
    return written == static_cast<int32_t>(copy.size()) ? V3_OK : V3_FALSE;
}

v3_result read_blob(v3_bstream** stream, std::string& blob) {
    blob.clear();
    if (stream == nullptr) return V3_INVALID_ARG;
    constexpr std::size_t kLimit = 64 * 1024;
    char chunk[256];
    while (blob.size() < kLimit) {
        int32_t got = 0;
        const v3_result result = v3_cpp_obj(stream)->read(stream, chunk, sizeof chunk, &got);
        // An error ends the loop just as the end of the stream does; what came in so far is kept,
        // and the parser judges it.
        if (result != V3_OK || got <= 0) break;
        // Clamped so that a stream reporting more than it was asked for cannot make append read
        // past the chunk.
        const std::size_t length = static_cast<std::size_t>(got) < sizeof chunk ? static_cast<std::size_t>(got)
                                                                                  : sizeof chunk;
        blob.append(chunk, length);
    }
    return V3_OK;
}

v3_result read_tagged_state(v3_bstream** stream, const char* tag, std::atomic<double>& value, std::size_t& bytes) {
    std::string blob;
    const v3_result result = read_blob(stream, blob);
    bytes = blob.size();
    if (result != V3_OK) return result;
    const auto parsed = parse_tagged_value(blob, tag);
    if (!parsed) return V3_FALSE;
    // Stored only once the parse has succeeded, so a rejected blob leaves the current value alone.
    value = *parsed;
    return V3_OK;
}

v3_result write_tagged_state(v3_bstream** stream, const char* tag, double value, std::size_t& bytes) {
    const std::string blob = tagged_value(tag, value);
    bytes = blob.size();
    return write_blob(stream, blob);
}

}  // namespace velmora::probe
