/*
 * Parses JSON text with one index that moves forward through it, looking a byte ahead. Typed reads
 * skip white space, check the first byte and hand over to the number, string or literal parsers.
 * SeqAccess and MapAccess step through containers on the same Reader and leave the closing bracket
 * to end_seq and end_map. Failures travel up as false or -1, and the first error recorded is the
 * one kept. An error may be recorded without its place, which fix_position later fills in from
 * where the index then stands.
 */
#include "app/model/json_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/model/json_numbers.h"
#include "app/model/utf8.h"

namespace velmora::json {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything that is not a hex digit, the negative end-of-input value included.
int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A string as it appears in "invalid type: string \"...\"": quoted, with
// quotes, backslashes and control characters escaped.
std::string quoted_for_message(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        // Unsigned, so that bytes of 0x80 and above do not look like control characters where char
        // is signed; they pass through as they are.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    if (c >= 0x10) out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                    out += "}";
                } else {
                    out.push_back(ch);
                }
        }
    }
    out += "\"";
    return out;
}

// Names the number by how it was parsed, not by what was asked for: 5 is an integer, 5.0 a
// floating point.
std::string describe_number(const ParsedNumber& number) {
    switch (number.kind) {
        case ParsedNumber::Kind::Unsigned: return "integer `" + std::to_string(number.unsigned_value) + "`";
        case ParsedNumber::Kind::Signed: return "integer `" + std::to_string(number.signed_value) + "`";
        case ParsedNumber::Kind::Float: break;
    }
    return "floating point `" + format_f64(number.float_value) + "`";
}

}  // namespace

std::string ReadError::text() const {
    if (!position) return message;
    return message + " at line " + std::to_string(position->line) + " column " + std::to_string(position->column);
}

std::string invalid_type(std::string_view unexpected, std::string_view expected) {
    return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

// For a value of an acceptable kind that lies outside the accepted range, where invalid_type
// reports the wrong kind altogether.
std::string invalid_value(std::string_view unexpected, std::string_view expected) {
    return "invalid value: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string duplicate_field(std::string_view field) { return "duplicate field `" + std::string(field) + "`"; }

// Two names read as A or B, three or more as one of A, B, C; an empty list leaves nothing after
// "one of".
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> names) {
    std::string expected;
    if (names.size() == 1) {
        expected = "`" + std::string(names[0]) + "`";
    } else if (names.size() == 2) {
        expected = "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    } else {
        expected = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) expected += ", ";
            expected += "`" + std::string(names[i]) + "`";
        }
    }
    return "unknown variant `" + std::string(variant) + "`, expected " + expected;
}

// ---- positions and failures ----

Position Reader::position_of(std::size_t index) const {
    const std::string_view consumed = text_.substr(0, index);
    const std::size_t last_newline = consumed.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    Position position;
    position.line = 1 + static_cast<std::size_t>(std::count(consumed.begin(), consumed.begin() + line_start, '\n'));
    position.column = index - line_start;
    return position;
}

// Places the error at the last byte consumed. Like the other recorders it keeps an earlier error
// and returns false, so callers can return its result directly.
bool Reader::error_here(std::string message) {
    if (!error_) error_ = ReadError{std::move(message), position_of(index_)};
    return false;
}

// Blames the byte that was looked at but not consumed, hence one further; at the end of the text
// there is none, so the index is capped at the size.
bool Reader::error_at_peek(std::string message) {
    if (!error_) error_ = ReadError{std::move(message), position_of(std::min(text_.size(), index_ + 1))};
    return false;
}

// Records what is wrong without saying where, leaving the place to a later fix_position.
bool Reader::fail(std::string message) {
    if (!error_) error_ = ReadError{std::move(message), std::nullopt};
    return false;
}

// Leaves a place already recorded alone, and returns false even when it changes nothing, so it can
// end any failing path.
bool Reader::fix_position() {
    if (error_ && !error_->position) error_->position = position_of(index_);
    return false;
}

// Returns the first byte that is not white space without consuming it, or a negative value at the
// end of the text.
int Reader::skip_whitespace() {
    for (;;) {
        const int c = peek();
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            eat();
        } else {
            return c;
        }
    }
}

// The counter drops before it is tested, so with 3 left two more brackets can open and the third
// fails. A successful call needs its leave once the bracket closes.
bool Reader::enter() {
    if (--remaining_depth_ == 0) return error_at_peek("recursion limit exceeded");
    return true;
}

// The closing bracket is consumed even when the contents failed, since a
// failure of the contents as a whole is placed after it.
bool Reader::finish(bool visited, bool (Reader::*close)()) {
    if (visited) {
        if ((this->*close)()) return true;
        return fix_position();
    }
    // The contents' error is set aside so that the slot is free while closing; whatever closing
    // records is then overwritten, and the first failure stays the one reported.
    std::optional<ReadError> pending = std::move(error_);
    error_.reset();
    (this->*close)();
    error_ = std::move(pending);
    return fix_position();
}

bool Reader::end_seq() {
    const int c = skip_whitespace();
    if (c == ']') {
        eat();
        return true;
    }
    if (c == ',') {
        eat();
        // The argument is worked out before the call, so the error points at the byte after the
        // comma and any white space.
        return error_at_peek(skip_whitespace() == ']' ? "trailing comma" : "trailing characters");
    }
    return error_at_peek(c < 0 ? "EOF while parsing a list" : "trailing characters");
}

bool Reader::end_map() {
    const int c = skip_whitespace();
    if (c == '}') {
        eat();
        return true;
    }
    // The comma is not consumed here, so the error points at the comma itself.
    if (c == ',') return error_at_peek("trailing comma");
    return error_at_peek(c < 0 ? "EOF while parsing an object" : "trailing characters");
}

bool Reader::object_colon() {
    const int c = skip_whitespace();
    if (c == ':') {
        eat();
        return true;
    }
    return error_at_peek(c < 0 ? "EOF while parsing an object" : "expected `:`");
}

bool Reader::end() {
    if (skip_whitespace() >= 0) return error_at_peek("trailing characters");
    return true;
}

// ---- literals and numbers ----

bool Reader::parse_ident(std::string_view rest) {
    // The caller has consumed the first letter and passes the rest, as rue for true. What follows
    // the word is not looked at; the next step meets it.
    for (const char expected : rest) {
        const int c = next();
        if (c < 0) return error_here("EOF while parsing a value");
        if (c != static_cast<unsigned char>(expected)) return error_here("expected ident");
    }
    return true;
}

// Reads the digits after an optional minus sign (already consumed).
bool Reader::parse_number(bool positive, ParsedNumber& out) {
    // The minus sign belongs to the text handed to strtod, so the start moves back over it.
    const std::size_t start = positive ? index_ : index_ - 1;
    const int first = next();
    if (first < 0) return error_here("EOF while parsing a value");
    std::uint64_t significand = 0;
    bool overflowed = false;
    if (first == '0') {
        if (is_digit(peek())) return error_at_peek("invalid number");
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (is_digit(peek())) {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Tested before multiplying, since the product could wrap. UINT64_MAX ends in 5, so as
            // its final digit a 5 still fits and a 6 does not. Digits after an overflow are still
            // consumed, so that the whole number becomes a float.
            if (!overflowed && significand > (UINT64_MAX - digit) / 10) overflowed = true;
            if (!overflowed) significand = significand * 10 + digit;
            eat();
        }
    } else {
        return error_here("invalid number");
    }

    const int c = peek();
    if (c == '.' || c == 'e' || c == 'E' || overflowed) {
        if (!parse_fraction_and_exponent()) return false;
        const std::string lexeme(text_.substr(start, index_ - start));
        const double value = std::strtod(lexeme.c_str(), nullptr);
        // 1e400 becomes infinite and fails, while 1e-400 shrinks to zero and is accepted.
        if (std::isinf(value)) return error_here("number out of range");
        out.kind = ParsedNumber::Kind::Float;
        out.float_value = value;
        return true;
    }
    if (positive) {
        out.kind = ParsedNumber::Kind::Unsigned;
        out.unsigned_value = significand;
        return true;
    }
    // Negatives that do not fit a signed 64-bit integer, and -0, become floats.
    const auto negated = static_cast<std::int64_t>(0 - significand);
    // The subtraction wraps: 5 becomes -5, 2^63 becomes the lowest signed value, and anything
    // larger comes round to a positive one. For 0 the result is 0, so -0 keeps its sign as a
    // float.
    if (negated >= 0) {
        out.kind = ParsedNumber::Kind::Float;
        out.float_value = -static_cast<double>(significand);
    } else {
        out.kind = ParsedNumber::Kind::Signed;
        out.signed_value = negated;
    }
    return true;
}

bool Reader::parse_fraction_and_exponent() {
    if (peek() == '.') {
        eat();
        bool any_digit = false;
        while (is_digit(peek())) {
            eat();
            any_digit = true;
        }
        // A point needs at least one digit after it, so 1. and 1.e5 fail.
        if (!any_digit) return error_at_peek(peek() < 0 ? "EOF while parsing a value" : "invalid number");
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        // Taking the first exponent digit outside the loop makes 1e and 1e+ fail.
        const int c = next();
        if (c < 0) return error_here("EOF while parsing a value");
        if (!is_digit(c)) return error_here("invalid number");
        while (is_digit(peek())) eat();
    }
    return true;
}

// Checks a number's syntax only: a skipped value is never out of range.
bool Reader::skip_number() {
    if (peek() == '-') eat();
    const int first = next();
    if (first == '0') {
        if (is_digit(peek())) return error_at_peek("invalid number");
    } else if (first >= '1' && first <= '9') {
        while (is_digit(peek())) eat();
    } else {
        return error_here("invalid number");
    }
    if (peek() == '.') {
        eat();
        bool any_digit = false;
        while (is_digit(peek())) {
            eat();
            any_digit = true;
        }
        if (!any_digit) return error_at_peek("invalid number");
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        // An exponent needs a digit here too; 1e999 has one and passes, since nothing is
        // converted.
        if (!is_digit(next())) return error_here("invalid number");
        while (is_digit(peek())) eat();
    }
    return true;
}

// ---- strings ----

bool Reader::parse_hex4(std::uint16_t& out) {
    // Takes exactly four digits of either case, so the result fits 16 bits: 00e9 gives 0xE9.
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = next();
        if (c < 0) return error_here("EOF while parsing a string");
        const int digit = hex_value(c);
        if (digit < 0) return error_here("invalid escape");
        out = static_cast<std::uint16_t>(out * 16 + digit);
    }
    return true;
}

// The backslash has been consumed. Single-letter escapes finish in the switch; only u goes on to
// the hex digits.
bool Reader::parse_escape(std::string& out) {
    const int c = next();
    if (c < 0) return error_here("EOF while parsing a string");
    switch (c) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return error_here("invalid escape");
    }
    std::uint16_t unit = 0;
    if (!parse_hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return error_here("lone leading surrogate in hex escape");
    if (unit < 0xD800 || unit > 0xDBFF) {
        append_utf8(out, unit);
        return true;
    }
    // A leading surrogate must be followed by an escaped trailing one.
    if (peek() < 0) return error_here("EOF while parsing a string");
    if (peek() != '\\') return error_here("unexpected end of hex escape");
    eat();
    if (peek() < 0) return error_here("EOF while parsing a string");
    if (peek() != 'u') return error_here("unexpected end of hex escape");
    eat();
    std::uint16_t trailing = 0;
    if (!parse_hex4(trailing)) return false;
    if (trailing < 0xDC00 || trailing > 0xDFFF) return error_here("lone leading surrogate in hex escape");
    // Each half carries ten bits. D83D and DE00 give 0x3D and 0x200, joined to 0xF600, and adding
    // 0x10000 makes 0x1F600.
    const std::uint32_t code_point = ((static_cast<std::uint32_t>(unit - 0xD800) << 10) | (trailing - 0xDC00)) + 0x10000;
    if (code_point > 0x10FFFF) return error_here("invalid unicode code point");
    append_utf8(out, code_point);
    return true;
}

// The opening quote has been consumed.
bool Reader::parse_str(std::string& out) {
    out.clear();
    // Marks the first byte not yet copied, so plain stretches are appended in one piece instead of
    // byte by byte.
    std::size_t start = index_;
    for (;;) {
        while (index_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[index_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++index_;
        }
        if (index_ == text_.size()) return error_here("EOF while parsing a string");
        const auto c = static_cast<unsigned char>(text_[index_]);
        out.append(text_.substr(start, index_ - start));
        if (c == '"') {
            ++index_;
            return true;
        }
        // Consumed before the check, so that an error points at the control character itself.
        ++index_;
        if (c != '\\') return error_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (!parse_escape(out)) return false;
        // Moves past the escape, whose decoded form is already in out; otherwise its raw text
        // would be copied as well.
        start = index_;
    }
}

bool Reader::ignore_str() {
    // Decodes into a throwaway string, so a skipped string must obey the same rules as one that is
    // read.
    std::string scratch;
    return parse_str(scratch);
}

// ---- typed values ----

// What a wrong value is reported as: the value is consumed so that the
// failure is placed after it (containers are not entered).
bool Reader::invalid_type_at_peek(std::string_view expected) {
    // White space must have been skipped. The result is false in each case: a malformed value
    // reports its own error, a well-formed one the type mismatch, still without a place.
    const int c = peek();
    switch (c) {
        case 'n':
            eat();
            if (!parse_ident("ull")) return false;
            return fail(invalid_type("null", expected));
        case 't':
            eat();
            if (!parse_ident("rue")) return false;
            return fail(invalid_type("boolean `true`", expected));
        case 'f':
            eat();
            if (!parse_ident("alse")) return false;
            return fail(invalid_type("boolean `false`", expected));
        case '"': {
            eat();
            std::string text;
            if (!parse_str(text)) return false;
            return fail(invalid_type("string " + quoted_for_message(text), expected));
        }
        case '[': return fail(invalid_type("sequence", expected));
        case '{': return fail(invalid_type("map", expected));
        default: break;
    }
    if (c == '-' || is_digit(c)) {
        const bool positive = c != '-';
        if (!positive) eat();
        ParsedNumber number;
        if (!parse_number(positive, number)) return false;
        return fail(invalid_type(describe_number(number), expected));
    }
    return error_at_peek("expected value");
}

bool Reader::read_bool(bool& out) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c == 't') {
        eat();
        // Set before the remaining letters are checked, so out counts only when the call returns
        // true.
        out = true;
        return parse_ident("rue");
    }
    if (c == 'f') {
        eat();
        out = false;
        return parse_ident("alse");
    }
    // The result is not needed here: fix_position returns false too, after giving the error its
    // place.
    invalid_type_at_peek("a boolean");
    return fix_position();
}

bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type_name) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(c)) {
        invalid_type_at_peek(type_name);
        return fix_position();
    }
    const bool positive = c != '-';
    if (!positive) eat();
    ParsedNumber number;
    if (!parse_number(positive, number)) return false;
    // With a limit of 255, 300 and -1 are invalid values, while 1.0 is an invalid type. So is an
    // integer too large for 64 bits, because it arrives here as a float.
    switch (number.kind) {
        case ParsedNumber::Kind::Unsigned:
            if (number.unsigned_value <= max) {
                out = number.unsigned_value;
                return true;
            }
            fail(invalid_value(describe_number(number), type_name));
            break;
        case ParsedNumber::Kind::Signed: fail(invalid_value(describe_number(number), type_name)); break;
        case ParsedNumber::Kind::Float: fail(invalid_type(describe_number(number), type_name)); break;
    }
    return fix_position();
}

bool Reader::read_f32(float& out) { return read_f32_where(out, nullptr, {}); }

bool Reader::read_f32_where(float& out, bool (*accepts)(float), std::string_view expected) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(c)) {
        invalid_type_at_peek("f32");
        return fix_position();
    }
    const bool positive = c != '-';
    if (!positive) eat();
    ParsedNumber number;
    if (!parse_number(positive, number)) return false;
    switch (number.kind) {
        case ParsedNumber::Kind::Unsigned: out = static_cast<float>(number.unsigned_value); break;
        case ParsedNumber::Kind::Signed: out = static_cast<float>(number.signed_value); break;
        case ParsedNumber::Kind::Float: out = static_cast<float>(number.float_value); break;
    }
    // The test sees the value after conversion to 32 bits, while the message shows the number as
    // it was parsed.
    if (accepts == nullptr || accepts(out)) return true;
    fail(invalid_value(describe_number(number), expected));
    return fix_position();
}

bool Reader::read_string(std::string& out) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c != '"') {
        invalid_type_at_peek("a string");
        return fix_position();
    }
    eat();
    return parse_str(out);
}

bool Reader::read_unit() {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c == 'n') {
        eat();
        return parse_ident("ull");
    }
    invalid_type_at_peek("unit");
    return fix_position();
}

bool Reader::read_null(bool& is_null) {
    // Anything but an n, the end of the text included, counts as not null and succeeds; the reader
    // of the actual value then deals with it.
    is_null = skip_whitespace() == 'n';
    if (!is_null) return true;
    eat();
    return parse_ident("ull");
}

bool Reader::read_variant_name(std::span<const std::string_view> names, std::size_t& index) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c != '"') {
        invalid_type_at_peek("variant identifier");
        return fix_position();
    }
    eat();
    std::string name;
    if (!parse_str(name)) return false;
    // Names must match exactly, case included; the position found is what the caller gets.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            index = i;
            return true;
        }
    }
    fail(unknown_variant(name, names));
    return fix_position();
}

// Skips any value, however nested, without building it. Nesting counts
// towards the same depth limit as values that are read.
bool Reader::skip_value() {
    // An explicit stack replaces recursion: each pass of the outer loop takes one value, and the
    // inner loop closes the containers that this value completes.
    std::string frames;  // the open brackets, innermost last
    for (;;) {
        int c = skip_whitespace();
        if (c < 0) return error_at_peek("EOF while parsing a value");
        bool opened = false;
        switch (c) {
            case 'n': eat(); if (!parse_ident("ull")) return false; break;
            case 't': eat(); if (!parse_ident("rue")) return false; break;
            case 'f': eat(); if (!parse_ident("alse")) return false; break;
            case '"': eat(); if (!ignore_str()) return false; break;
            case '[':
            case '{':
                if (!enter()) return false;
                eat();
                frames.push_back(static_cast<char>(c));
                opened = true;
                break;
            default:
                if (c == '-' || is_digit(c)) {
                    if (!skip_number()) return false;
                    break;
                }
                return error_at_peek("expected value");
        }

        // After a complete value: close brackets and find the next value.
        bool accept_comma = !opened;
        // Right after an opening bracket a comma is not allowed, but a closing bracket is, which
        // lets [] and {} through. For [1,2], the 1 is followed by a comma and a new pass, the 2 by
        // the bracket, and the empty stack then ends the call.
        for (;;) {
            if (frames.empty()) return true;
            const char frame = frames.back();
            c = skip_whitespace();
            if (accept_comma && c == ',') {
                eat();
                break;
            }
            if ((frame == '[' && c == ']') || (frame == '{' && c == '}')) {
                eat();
                frames.pop_back();
                leave();
                accept_comma = true;
                continue;
            }
            if (c < 0) return error_at_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            if (accept_comma) return error_at_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            // Reached only just after an opening bracket, when the first element or key comes
            // next.
            break;
        }
        // An object's next value comes after its key and colon, so both are consumed here. A key
        // is required, which rejects a comma before the closing brace.
        if (frames.back() == '{') {
            c = skip_whitespace();
            if (c < 0) return error_at_peek("EOF while parsing an object");
            if (c != '"') return error_at_peek("key must be a string");
            eat();
            if (!ignore_str()) return false;
            c = skip_whitespace();
            if (c < 0) return error_at_peek("EOF while parsing an object");
            if (c != ':') return error_at_peek("expected `:`");
            eat();
        }
    }
}

// ---- container access ----

int SeqAccess::has_next() {
    Reader& r = reader_;
    const int c = r.skip_whitespace();
    // The comma operator drops the false and returns -1 instead.
    if (c < 0) return r.error_at_peek("EOF while parsing a list"), -1;
    if (c == ']') return 0;
    if (first_) {
        first_ = false;
        return 1;
    }
    if (c != ',') return r.error_at_peek("expected `,` or `]`"), -1;
    r.eat();
    const int after = r.skip_whitespace();
    if (after == ']') return r.error_at_peek("trailing comma"), -1;
    if (after < 0) return r.error_at_peek("EOF while parsing a value"), -1;
    return 1;
}

// Positions the reader on the opening quote of the next key.
int MapAccess::begin_key() {
    Reader& r = reader_;
    int c = r.skip_whitespace();
    if (c == '}') return 0;
    if (c < 0) return r.error_at_peek("EOF while parsing an object"), -1;
    // The first key needs no comma; for later ones c is renewed behind the comma, and the checks
    // below serve both.
    if (first_) {
        first_ = false;
    } else if (c == ',') {
        r.eat();
        c = r.skip_whitespace();
    } else {
        return r.error_at_peek("expected `,` or `}`"), -1;
    }
    if (c == '"') return 1;
    if (c == '}') return r.error_at_peek("trailing comma"), -1;
    if (c < 0) return r.error_at_peek("EOF while parsing a value"), -1;
    return r.error_at_peek("key must be a string"), -1;
}

int MapAccess::next_key(std::string& key) {
    const int begun = begin_key();
    if (begun <= 0) return begun;
    reader_.eat();
    return reader_.parse_str(key) ? 1 : -1;
}

int MapAccess::next_numeric_key(std::uint64_t& key) {
    const int begun = begin_key();
    if (begun <= 0) return begun;
    Reader& r = reader_;
    r.eat();
    const int c = r.peek();
    // Checked here because read_unsigned would skip white space and accept a blank before the
    // digits.
    if (c != '-' && !is_digit(c)) return r.error_here("invalid value: expected key to be a number in quotes"), -1;
    if (!r.read_unsigned(key, UINT64_MAX, "u64")) return -1;
    // In a key such as 42x the number ends before the x, so the missing quote makes the key fail.
    if (r.peek() != '"') return r.error_at_peek("expected `\"`"), -1;
    r.eat();
    return 1;
}

// Consumes the colon, so it is called once between a key and its value.
bool MapAccess::value_follows() { return reader_.object_colon(); }

}  // namespace velmora::json
