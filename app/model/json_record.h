#pragma once
// Records map to JSON through a table of their fields, in declaration order:
// each entry names the key, the member, and what a reader does when the key
// is absent (fail, take a default, or leave an optional value empty). One
// generic reader and writer serve every record of the model.
//
//   const auto kNoteSchema = json::record<PianoRollNote>("PianoRollNote",
//       json::required("start_beats", &PianoRollNote::start_beats),
//       json::defaulted("velocity", &PianoRollNote::velocity, 100));

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/model/json_codec.h"

namespace velmora::json {

enum class Presence {
    Required,   // absent key: "missing field"
    Defaulted,  // absent key (or array too short): the default value
    Optional,   // absent key: none; in the array form the element is needed
};

// A float field that reading accepts only within a range of its own. A value
// outside it is written as `written_instead`, so every file written reads
// back.
struct FloatRule {
    bool (*accepts)(float);
    std::string_view expected;  // "a finite tempo", in the message
    float written_instead;
};

template <class Record, class Value>
struct Field {
    std::string_view key;
    Value Record::*member;
    Presence presence;
    Value default_value;
    const FloatRule* rule = nullptr;
};

template <class Record, class Value>
Field<Record, Value> required(std::string_view key, Value Record::*member) {
    return {key, member, Presence::Required, Value{}};
}

template <class Record>
Field<Record, float> required(std::string_view key, float Record::*member, const FloatRule& rule) {
    return {key, member, Presence::Required, 0.0f, &rule};
}

template <class Record, class Value>
Field<Record, Value> defaulted(std::string_view key, Value Record::*member, std::type_identity_t<Value> value) {
    return {key, member, Presence::Defaulted, std::move(value)};
}

template <class Record, class Value>
Field<Record, std::optional<Value>> optional(std::string_view key, std::optional<Value> Record::*member) {
    return {key, member, Presence::Optional, std::nullopt};
}

template <class Record, class... Fields>
struct Schema {
    std::string expected;        // "struct Clip", in type messages
    std::string expected_array;  // "struct Clip with 22 elements", in length messages
    std::tuple<Fields...> fields;
};

template <class Record, class... Fields>
Schema<Record, Fields...> record(std::string_view type_name, Fields... fields) {
    const std::string expected = "struct " + std::string(type_name);
    return {expected, expected + " with " + std::to_string(sizeof...(Fields)) + " elements",
            std::make_tuple(std::move(fields)...)};
}

namespace detail {

// A float that is not finite has no JSON form; its field's default (or 0) is
// written in its place so that the file always loads again.
template <class Record, class Value>
Value writable_value(const Field<Record, Value>& field, const Value& value) {
    if constexpr (std::is_same_v<Value, float>) {
        if (field.rule != nullptr && !field.rule->accepts(value)) return field.rule->written_instead;
        if (!std::isfinite(value)) return field.presence == Presence::Defaulted ? field.default_value : 0.0f;
    } else if constexpr (std::is_same_v<Value, std::optional<float>>) {
        if (value && !std::isfinite(*value)) return field.default_value;
    }
    return value;
}

template <class Record, class Value>
bool read_field(Reader& r, const Field<Record, Value>& field, Value& value) {
    if constexpr (std::is_same_v<Value, float>) {
        if (field.rule != nullptr) return r.read_f32_where(value, field.rule->accepts, field.rule->expected);
    }
    return Codec<Value>::read(r, value);
}

template <class Tuple, class Visit, std::size_t... I>
void for_each_field(const Tuple& fields, Visit&& visit, std::index_sequence<I...>) {
    (visit(std::integral_constant<std::size_t, I>{}, std::get<I>(fields)), ...);
}

template <class Tuple, class Visit>
void for_each_field(const Tuple& fields, Visit&& visit) {
    for_each_field(fields, visit, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

}  // namespace detail

template <class Record, class... Fields>
void write_record(Writer& w, const Record& value, const Schema<Record, Fields...>& schema) {
    w.begin_object();
    detail::for_each_field(schema.fields, [&](auto, const auto& field) {
        w.key(field.key);
        using Value = std::remove_cvref_t<decltype(value.*field.member)>;
        Codec<Value>::write(w, detail::writable_value(field, value.*field.member));
    });
    w.end_object();
}

template <class Record, class... Fields>
bool read_record(Reader& r, Record& out, const Schema<Record, Fields...>& schema) {
    constexpr std::size_t kCount = sizeof...(Fields);

    // The array form: field values in declaration order.
    auto visit_seq = [&](SeqAccess& seq) {
        bool ok = true;
        bool ended = false;
        detail::for_each_field(schema.fields, [&](auto index, const auto& field) {
            if (!ok) return;
            if (!ended) {
                const int next = seq.has_next();
                if (next < 0) {
                    ok = false;
                    return;
                }
                ended = next == 0;
            }
            if (!ended) {
                ok = detail::read_field(r, field, out.*field.member);
            } else if (field.presence == Presence::Defaulted) {
                out.*field.member = field.default_value;
            } else {
                ok = r.fail(invalid_length(index, schema.expected_array));
            }
        });
        return ok;
    };

    // The object form: keys in any order, unknown keys skipped, each known key
    // at most once, absent keys settled once the closing brace is reached.
    auto visit_map = [&](MapAccess& map) {
        std::array<bool, kCount> seen{};
        std::string key;
        for (;;) {
            const int next = map.next_key(key);
            if (next < 0) return false;
            if (next == 0) break;
            bool known = false;
            bool ok = true;
            detail::for_each_field(schema.fields, [&](auto index, const auto& field) {
                if (known || key != field.key) return;
                known = true;
                if (seen[index]) {
                    ok = r.fail(duplicate_field(field.key));
                    return;
                }
                seen[index] = true;
                ok = map.value_follows() && detail::read_field(r, field, out.*field.member);
            });
            if (!ok) return false;
            if (!known && !(map.value_follows() && r.skip_value())) return false;
        }
        bool ok = true;
        detail::for_each_field(schema.fields, [&](auto index, const auto& field) {
            if (!ok || seen[index]) return;
            if (field.presence == Presence::Required) {
                ok = r.fail(missing_field(field.key));
            } else {
                out.*field.member = field.default_value;
            }
        });
        return ok;
    };

    return r.read_struct(schema.expected, visit_seq, visit_map);
}

}  // namespace velmora::json
