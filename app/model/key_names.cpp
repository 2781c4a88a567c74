/*
 * Turns a pitch class and a minor flag into display text by looking up fixed twelve-entry tables.
 * The settings-based call hands its format string to format_key_name, which picks one lookup or
 * joins both.
 */
#include "app/model/key_names.h"

#include <array>

namespace velmora {

namespace {

constexpr std::array<std::string_view, 12> kNoteNames{"C", "C#", "D", "D#", "E", "F",
                                                      "F#", "G", "G#", "A", "A#", "B"};
// A major key and its relative minor share a number: C major 8B, A minor 8A.
constexpr std::array<std::string_view, 12> kCamelotMajor{"8B", "3B", "10B", "5B", "12B", "7B",
                                                         "2B", "9B", "4B",  "11B", "6B", "1B"};
// Indexed by the minor key's own tonic, not its relative major's: A is entry 9 and gives 8A, while
// C major is entry 0 of the major table and gives 8B.
constexpr std::array<std::string_view, 12> kCamelotMinor{"5A", "12A", "7A", "2A", "9A", "4A",
                                                         "11A", "6A", "1A", "8A", "3A", "10A"};

// Keeps any 8-bit value inside the tables: 14 becomes 2, which is D.
std::size_t table_index(std::uint8_t pitch_class) { return pitch_class % 12; }

}  // namespace

std::string traditional_key_name(std::uint8_t pitch_class, bool minor) {
    std::string name(kNoteNames[table_index(pitch_class)]);
    if (minor) name += "m";
    return name;
}

std::string camelot_key_code(std::uint8_t pitch_class, bool minor) {
    const auto& column = minor ? kCamelotMinor : kCamelotMajor;
    return std::string(column[table_index(pitch_class)]);
}

std::string format_key_name(std::string_view format, std::optional<std::uint8_t> pitch_class, bool minor) {
    // Tested before the optional is dereferenced below; the minor flag is then ignored.
    if (!pitch_class) return "Unknown";
    const std::uint8_t pc = static_cast<std::uint8_t>(table_index(*pitch_class));
    if (format == "traditional") return traditional_key_name(pc, minor);
    // Pitch class 2 in minor gives "7A / Dm".
    if (format == "both") return camelot_key_code(pc, minor) + " / " + traditional_key_name(pc, minor);
    return camelot_key_code(pc, minor);
}

std::string format_clip_key(const SettingsState& settings, std::optional<std::uint8_t> pitch_class, bool minor) {
    return format_key_name(settings.key_display_format, pitch_class, minor);
}

}  // namespace velmora
