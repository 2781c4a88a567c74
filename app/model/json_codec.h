/*
 * Turns model values into JSON text and back, choosing a codec from the value's type at compile
 * time. to_json and from_json start at the outermost value; containers then call the codec of
 * their element type, and records join in through their own free functions. A failed read returns
 * false up through the nested calls, while the message waits in the shared Reader until from_json
 * turns it into a result. A target may be partly filled after a failed read, and from_json then
 * drops it.
 */
#pragma once
// How each kind of model value maps to JSON. `Codec<T>` writes and reads one
// value of type T; records plug in through the free functions
// `write_json(Writer&, const R&)` and `read_json(Reader&, R&)` found next to
// them, and enumerations through `variant_names(E)`, the names of their
// values in declaration order.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/model/json_reader.h"
#include "app/model/json_writer.h"
#include "app/core/result.h"

namespace velmora::json {

// An enumeration's value serves as an index into its names and back, so the values must run from 0
// without gaps, in the order of the names.
template <class T>
struct Codec {
    static void write(Writer& w, const T& value) {
        if constexpr (std::is_enum_v<T>) {
            w.write_string(variant_names(value)[static_cast<std::size_t>(value)]);
        } else {
            write_json(w, value);
        }
    }
    static bool read(Reader& r, T& value) {
        if constexpr (std::is_enum_v<T>) {
            return r.read_enum(variant_names(T{}), [&](std::size_t index, bool object_form) {
                value = static_cast<T>(index);
                // The object form carries a value besides the name; for these plain enumerations
                // it must be null.
                return !object_form || r.read_unit();
            });
        } else {
            return read_json(r, value);
        }
    }
};

// Reads through 64 bits and checks Max before narrowing, so the cast loses nothing: 256 read as a
// u8 fails instead of becoming 0.
template <class Unsigned, std::uint64_t Max>
struct UnsignedCodec {
    static constexpr std::string_view type_name() {
        if constexpr (Max == UINT8_MAX) return "u8";
        else if constexpr (Max == UINT32_MAX) return "u32";
        else return "u64";
    }
    static void write(Writer& w, Unsigned value) { w.write_unsigned(value); }
    static bool read(Reader& r, Unsigned& value) {
        std::uint64_t wide = 0;
        if (!r.read_unsigned(wide, Max, type_name())) return false;
        value = static_cast<Unsigned>(wide);
        return true;
    }
};

template <>
struct Codec<std::uint8_t> : UnsignedCodec<std::uint8_t, UINT8_MAX> {};
template <>
struct Codec<std::uint32_t> : UnsignedCodec<std::uint32_t, UINT32_MAX> {};
template <>
struct Codec<std::uint64_t> : UnsignedCodec<std::uint64_t, UINT64_MAX> {};

template <>
struct Codec<bool> {
    static void write(Writer& w, bool value) { w.write_bool(value); }
    static bool read(Reader& r, bool& value) { return r.read_bool(value); }
};

template <>
struct Codec<float> {
    static void write(Writer& w, float value) { w.write_f32(value); }
    static bool read(Reader& r, float& value) { return r.read_f32(value); }
};

template <>
struct Codec<std::string> {
    static void write(Writer& w, const std::string& value) { w.write_string(value); }
    static bool read(Reader& r, std::string& value) { return r.read_string(value); }
};

template <class T>
struct Codec<std::optional<T>> {
    static void write(Writer& w, const std::optional<T>& value) {
        if (value) {
            Codec<T>::write(w, *value);
        } else {
            w.write_null();
        }
    }
    static bool read(Reader& r, std::optional<T>& value) {
        bool is_null = false;
        // Looks for null first; anything else is left unread for the inner codec.
        if (!r.read_null(is_null)) return false;
        if (is_null) {
            value.reset();
            return true;
        }
        // A separate value keeps the caller's optional unchanged when the inner read fails.
        T inner{};
        if (!Codec<T>::read(r, inner)) return false;
        value = std::move(inner);
        return true;
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void write(Writer& w, const std::vector<T>& values) {
        w.begin_array();
        for (const T& value : values) {
            w.element();
            Codec<T>::write(w, value);
        }
        w.end_array();
    }
    static bool read(Reader& r, std::vector<T>& values) {
        values.clear();
        return r.read_seq("a sequence", [&](SeqAccess& seq) {
            for (;;) {
                const int next = seq.has_next();
                // has_next gives 1 for another element, 0 at the closing bracket and -1 for an
                // error already recorded, so only 0 ends the list with success.
                if (next <= 0) return next == 0;
                T value{};
                if (!Codec<T>::read(r, value)) return false;
                values.push_back(std::move(value));
            }
        });
    }
};

// A colour: exactly three bytes.
template <>
struct Codec<std::array<std::uint8_t, 3>> {
    static void write(Writer& w, const std::array<std::uint8_t, 3>& bytes) {
        w.begin_array();
        for (const std::uint8_t byte : bytes) {
            w.element();
            w.write_unsigned(byte);
        }
        w.end_array();
    }
    static bool read(Reader& r, std::array<std::uint8_t, 3>& bytes) {
        static constexpr std::string_view kExpected = "an array of length 3";
        return r.read_seq(kExpected, [&](SeqAccess& seq) {
            // Stops after the third byte without asking for a fourth. With only two given, i is 2
            // and the message reads: invalid length 2, expected an array of length 3.
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const int next = seq.has_next();
                if (next < 0) return false;
                if (next == 0) return r.fail(invalid_length(i, kExpected));
                if (!Codec<std::uint8_t>::read(r, bytes[i])) return false;
            }
            return true;
        });
    }
};

// A map keyed by unsigned integers, written with the decimal digits as keys.
// A key given twice keeps its later value.
template <class T>
struct Codec<std::map<std::uint64_t, T>> {
    static void write(Writer& w, const std::map<std::uint64_t, T>& entries) {
        w.begin_object();
        for (const auto& [key, value] : entries) {
            // JSON keys are strings, and the map's own ordering makes the output run by ascending
            // key.
            w.key(std::to_string(key));
            Codec<T>::write(w, value);
        }
        w.end_object();
    }
    static bool read(Reader& r, std::map<std::uint64_t, T>& entries) {
        entries.clear();
        return r.read_map("a map", [&](MapAccess& map) {
            for (;;) {
                std::uint64_t key = 0;
                const int next = map.next_numeric_key(key);
                if (next <= 0) return next == 0;
                T value{};
                // value_follows consumes the colon, so it has to run before the value is read.
                if (!map.value_follows() || !Codec<T>::read(r, value)) return false;
                entries.insert_or_assign(key, std::move(value));
            }
        });
    }
};

// The whole text of a file: one value, and nothing but white space after it.
template <class T>
std::string to_json(const T& value) {
    Writer w;
    Codec<T>::write(w, value);
    return w.take();
}

template <class T>
Result<T> from_json(std::string_view text) {
    Reader r(text);
    T value{};
    // The end check runs only after a good value; it rejects text such as 1 2, where more follows
    // a complete value.
    if (!Codec<T>::read(r, value) || !r.end()) {
        // Some failures are recorded without a place; they need one before the text is built.
        r.fix_position();
        return fail(r.error()->text());
    }
    return value;
}

}  // namespace velmora::json
