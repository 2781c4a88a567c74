/*
 * Builds JSON by appending to one string, guided by a stack with one flag per open container: its
 * depth gives the indent and its top flag says whether a comma is due. Inside a container, call
 * key() or element() before each value, since both read the top flag and need an open container.
 */
#include "app/model/json_writer.h"

#include <cmath>

#include "app/model/json_numbers.h"
#include "app/model/utf8.h"

namespace velmora::json {

void Writer::open(char bracket) {
    out_ += bracket;
    has_entries_.push_back(false);
}

// Popping the flag before new_line() puts the bracket at the parent's depth: closing a container
// at depth 2 indents it by two spaces.
void Writer::close(char bracket) {
    const bool had_entries = has_entries_.back();
    has_entries_.pop_back();
    if (had_entries) new_line();
    out_ += bracket;
}

void Writer::new_line() {
    out_ += '\n';
    out_.append(has_entries_.size() * 2, ' ');
}

void Writer::element() {
    if (has_entries_.back()) out_ += ',';
    has_entries_.back() = true;
    new_line();
}

void Writer::key(std::string_view name) {
    element();
    write_string(name);
    out_ += ": ";
}

void Writer::write_f32(float value) { out_ += format_f32(std::isfinite(value) ? value : 0.0f); }

void Writer::write_string(std::string_view text) {
    // A file must hold UTF-8 to load again: bytes that are not (from a file
    // name, say) are written as U+FFFD.
    if (!is_valid_utf8(text)) {
        write_string(valid_utf8_text(text));
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the c < 0x20 test and
        // index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (c < 0x20) {
                    out_ += "\\u00";
                    out_ += kHex[c >> 4];
                    out_ += kHex[c & 0xF];
                } else {
                    out_ += ch;
                }
        }
    }
    out_ += '"';
}

}  // namespace velmora::json
