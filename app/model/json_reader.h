#pragma once
// A streaming JSON reader that the record codecs drive directly: each value is
// read by the codec of the type that expects it, so a fault is reported where
// the text holds it, with the message and position users see in our files'
// load errors ("missing field `name` at line 1 column 2").
//
// Failures are kept in the reader: every read returns false once one happened,
// and the first failure wins. A failure that belongs to a value as a whole
// (wrong type, missing field, ...) gets its position from where the reader
// stands when the enclosing value finishes, which is what places
// "missing field" after the closing brace.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora::json {

struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
};

struct ReadError {
    std::string message;
    std::optional<Position> position;

    std::string text() const;
};

// A number as the text spelt it, before a field's type looks at it.
struct ParsedNumber {
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0.0;
};

class Reader;

// Elements of an array being read; `has_next` also consumes the separating comma.
class SeqAccess {
public:
    explicit SeqAccess(Reader& reader) : reader_(reader) {}
    // 1: an element follows, 0: the array ends here, -1: failure.
    int has_next();

private:
    Reader& reader_;
    bool first_ = true;
};

// Entries of an object being read.
class MapAccess {
public:
    explicit MapAccess(Reader& reader) : reader_(reader) {}
    // 1: a key was read into `key`, 0: the object ends here, -1: failure.
    int next_key(std::string& key);
    // Same for an object whose keys are unsigned integers in quotes.
    int next_numeric_key(std::uint64_t& key);
    // Consumes the colon between a key and its value.
    bool value_follows();

private:
    int begin_key();
    Reader& reader_;
    bool first_ = true;
};

class Reader {
public:
    static constexpr int kMaxDepth = 128;

    explicit Reader(std::string_view text) : text_(text) {}

    // Typed values. Each returns false after recording a failure.
    bool read_bool(bool& out);
    bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type_name);
    bool read_f32(float& out);
    // A float that a field takes only when `accepts` says so; any other
    // number fails with "invalid value: <the number as written>, expected
    // <expected>" where the number ends.
    bool read_f32_where(float& out, bool (*accepts)(float), std::string_view expected);
    bool read_string(std::string& out);
    bool read_unit();
    // For an optional value: true with `is_null` set when null was consumed;
    // true with `is_null` clear when a value follows (nothing consumed).
    bool read_null(bool& is_null);
    bool skip_value();

    // Containers: the visitor reads the contents through the access object and
    // returns false on failure; the closing bracket is checked afterwards.
    template <class Visit>
    bool read_seq(std::string_view expected, Visit&& visit);
    template <class Visit>
    bool read_map(std::string_view expected, Visit&& visit);
    // A record: an object (map visitor) or an array of field values (seq visitor).
    template <class VisitSeq, class VisitMap>
    bool read_struct(std::string_view expected, VisitSeq&& visit_seq, VisitMap&& visit_map);
    // An enumeration: a variant name in a string, or an object with the name as
    // its only key. `content` reads what the variant carries; it receives the
    // variant index and whether the object form was used.
    template <class Content>
    bool read_enum(std::span<const std::string_view> names, Content&& content);

    // The whole text must hold one value: only white space may follow it.
    bool end();

    // Failures.
    bool fail(std::string message);  // positioned later by the enclosing value
    bool fix_position();             // gives a pending failure the current position
    bool failed() const { return error_.has_value(); }
    const std::optional<ReadError>& error() const { return error_; }

private:
    friend class SeqAccess;
    friend class MapAccess;

    int peek() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }
    void eat() { ++index_; }
    int next() { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_++]) : -1; }
    int skip_whitespace();
    Position position_of(std::size_t index) const;

    bool error_here(std::string message);   // at the bytes consumed so far
    bool error_at_peek(std::string message);  // including the byte looked at

    template <class Access, class Visit>
    bool read_container(char open, std::string_view expected, Visit& visit, bool (Reader::*close)());
    bool enter();
    void leave() { ++remaining_depth_; }
    bool finish(bool visited, bool (Reader::*close)());
    bool end_seq();
    bool end_map();
    bool object_colon();

    bool parse_ident(std::string_view rest);
    bool parse_number(bool positive, ParsedNumber& out);
    bool parse_fraction_and_exponent();
    bool skip_number();
    bool parse_str(std::string& out);
    bool parse_escape(std::string& out);
    bool parse_hex4(std::uint16_t& out);
    bool ignore_str();
    bool invalid_type_at_peek(std::string_view expected);
    bool read_variant_name(std::span<const std::string_view> names, std::size_t& index);

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = kMaxDepth;
    std::optional<ReadError> error_;
};

// Message texts shared by the codecs.
std::string invalid_type(std::string_view unexpected, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> names);

template <class Access, class Visit>
bool Reader::read_container(char open, std::string_view expected, Visit& visit, bool (Reader::*close)()) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c != open) {
        invalid_type_at_peek(expected);
        return fix_position();
    }
    if (!enter()) return false;
    eat();
    Access access(*this);
    const bool visited = visit(access);
    leave();
    return finish(visited, close);
}

template <class Visit>
bool Reader::read_seq(std::string_view expected, Visit&& visit) {
    return read_container<SeqAccess>('[', expected, visit, &Reader::end_seq);
}

template <class Visit>
bool Reader::read_map(std::string_view expected, Visit&& visit) {
    return read_container<MapAccess>('{', expected, visit, &Reader::end_map);
}

template <class VisitSeq, class VisitMap>
bool Reader::read_struct(std::string_view expected, VisitSeq&& visit_seq, VisitMap&& visit_map) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c == '[') return read_seq(expected, visit_seq);
    if (c == '{') return read_map(expected, visit_map);
    invalid_type_at_peek(expected);
    return fix_position();
}

template <class Content>
bool Reader::read_enum(std::span<const std::string_view> names, Content&& content) {
    const int c = skip_whitespace();
    if (c < 0) return error_at_peek("EOF while parsing a value");
    if (c == '"') {
        std::size_t index = 0;
        if (!read_variant_name(names, index)) return false;
        return content(index, false);
    }
    if (c != '{') return error_at_peek("expected value");
    if (!enter()) return false;
    eat();
    std::size_t index = 0;
    if (!read_variant_name(names, index) || !object_colon() || !content(index, true)) return false;
    leave();
    const int close = skip_whitespace();
    if (close == '}') {
        eat();
        return true;
    }
    return error_here(close < 0 ? "EOF while parsing an object" : "expected value");
}

}  // namespace velmora::json
