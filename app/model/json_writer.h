#pragma once
// Writes JSON in the layout of every file the system keeps: two spaces per
// level, one key or element per line, "[]" and "{}" for empty containers, and
// nothing after the closing bracket of the top-level value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::json {

class Writer {
public:
    void begin_object() { open('{'); }
    void key(std::string_view name);
    void end_object() { close('}'); }

    void begin_array() { open('['); }
    void element();  // before each element of an array
    void end_array() { close(']'); }

    void write_null() { out_ += "null"; }
    void write_bool(bool value) { out_ += value ? "true" : "false"; }
    void write_unsigned(std::uint64_t value) { out_ += std::to_string(value); }
    // A value that is not finite has no JSON form: 0 is written instead.
    void write_f32(float value);
    void write_string(std::string_view text);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void open(char bracket);
    void close(char bracket);
    void new_line();

    std::string out_;
    std::vector<bool> has_entries_;  // one per open container
};

}  // namespace velmora::json
