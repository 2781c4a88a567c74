// Reader messages and the positions they point at: what a user sees when a
// project, settings or preset file fails to load.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "app/model/json_codec.h"
#include "app/model/midi_device.h"
#include "app/model/note_json.h"
#include "app/model/project.h"
#include "app/model/quillsynth_state.h"
#include "app/model/settings.h"

namespace velmora {
namespace {

// Returns a fixed text for a successful read, so a case that expects an error fails with a
// readable difference instead of asking a good result for its error. T decides which record's
// reader is tried.
template <class T>
std::string read_error(const std::string& text) {
    const auto result = json::from_json<T>(text);
    if (result.ok()) return "<read without error>";
    return result.error();
}

struct ErrorCase {
    // Also becomes the test name, so within one suite it must stay distinct after case_name has
    // replaced its punctuation.
    const char* what;
    std::string text;
    std::string message;
};

// Test names from the case descriptions, so that a failing case names itself.
std::string case_name(const ::testing::TestParamInfo<ErrorCase>& info) {
    std::string name;
    // GoogleTest does not accept spaces or punctuation in a test name, so "byte-order mark"
    // becomes "byte_order_mark". The cast is needed because std::isalnum is undefined for a
    // negative char.
    for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ErrorCase.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.what; }

// Has no closing brace, so that a case can add keys before closing it. It is 55 bytes long, which
// puts the 300 of the velocity case in columns 70 to 72.
const std::string kNote = R"({"start_beats": 1, "length_beats": 0.5, "midi_note": 60)";

class NoteErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(NoteErrors, ReportsMessageAndPosition) {
    EXPECT_EQ(read_error<PianoRollNote>(GetParam().text), GetParam().message) << GetParam().what;
}

// Columns count the bytes read on the line, so an empty text gives column 0. A complete value of
// the wrong type or range is reported at its last byte: 300 ends in column 72. A syntax error
// points at the byte that does not fit, such as the 1 in column 8 where a colon is due. A repeated
// key is reported at its second closing quote, and a missing field at the closing brace, since
// only there is it known to be absent. Where the input ends early, the position is the last byte
// read.
INSTANTIATE_TEST_SUITE_P(
    Json, NoteErrors,
    ::testing::Values(
        ErrorCase{"empty file", "", "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"only white space", "  \n ", "EOF while parsing a value at line 2 column 1"},
        ErrorCase{"byte-order mark", "\xEF\xBB\xBF" + kNote + "}", "expected value at line 1 column 1"},
        ErrorCase{"comment", "// note\n" + kNote + "}", "expected value at line 1 column 1"},
        ErrorCase{"second value", kNote + "} {}", "trailing characters at line 1 column 58"},
        ErrorCase{"missing field after closing brace", R"({"start_beats": 1, "midi_note": 60})",
                  "missing field `length_beats` at line 1 column 35"},
        ErrorCase{"first missing field in declaration order", "{}", "missing field `start_beats` at line 1 column 2"},
        ErrorCase{"key in other letter case is unknown", R"({"Start_beats": 1, "length_beats": 1, "midi_note": 1})",
                  "missing field `start_beats` at line 1 column 53"},
        ErrorCase{"duplicate field at the second key", R"({"midi_note": 1, "midi_note": 2})",
                  "duplicate field `midi_note` at line 1 column 28"},
        ErrorCase{"null in a defaulted float", R"({"pan": null, "pan": 0})", "invalid type: null, expected f32 at line 1 column 12"},
        ErrorCase{"velocity above 8 bits", kNote + R"(, "velocity": 300})",
                  "invalid value: integer `300`, expected u8 at line 1 column 72"},
        ErrorCase{"negative key", R"({"start_beats": 1, "length_beats": 1, "midi_note": -1})",
                  "invalid value: integer `-1`, expected u8 at line 1 column 53"},
        ErrorCase{"fraction in an integer", R"({"midi_note": 1.0})",
                  "invalid type: floating point `1.0`, expected u8 at line 1 column 17"},
        ErrorCase{"exponent in an integer", R"({"midi_note": 1e3})",
                  "invalid type: floating point `1000.0`, expected u8 at line 1 column 17"},
        ErrorCase{"string in a float", R"({"pan": "left"})", R"(invalid type: string "left", expected f32 at line 1 column 14)"},
        ErrorCase{"boolean in a float", R"({"pan": true})", "invalid type: boolean `true`, expected f32 at line 1 column 12"},
        ErrorCase{"record of the wrong kind", R"("note")", R"(invalid type: string "note", expected struct PianoRollNote at line 1 column 6)"},
        ErrorCase{"number as record", "7", "invalid type: integer `7`, expected struct PianoRollNote at line 1 column 1"},
        ErrorCase{"array form too short", "[1, 2]",
                  "invalid length 2, expected struct PianoRollNote with 7 elements at line 1 column 6"},
        ErrorCase{"array form too long", "[1,2,3,4,5,6,7,8]", "trailing characters at line 1 column 16"},
        ErrorCase{"array form with trailing comma", "[1,2,3,]", "trailing comma at line 1 column 8"},
        ErrorCase{"missing colon", R"({"pan" 1})", "expected `:` at line 1 column 8"},
        ErrorCase{"missing comma between keys", R"({"pan": 1 "cutoff": 1})", "expected `,` or `}` at line 1 column 11"},
        ErrorCase{"missing comma in array", "[1 2]", "expected `,` or `]` at line 1 column 4"},
        ErrorCase{"misspelt literal", R"({"pan": nul})", "expected ident at line 1 column 12"},
        ErrorCase{"literal cut by the end", R"({"pan": nu)", "EOF while parsing a value at line 1 column 10"},
        ErrorCase{"leading zero", R"({"pan": 01})", "invalid number at line 1 column 10"},
        ErrorCase{"minus without digits", R"({"pan": -x})", "invalid number at line 1 column 10"},
        ErrorCase{"point without digits", R"({"pan": 1.})", "invalid number at line 1 column 11"},
        ErrorCase{"exponent without digits", R"({"pan": 1e})", "invalid number at line 1 column 11"},
        ErrorCase{"number beyond 64-bit floats", R"({"pan": 1e999})", "number out of range at line 1 column 13"},
        ErrorCase{"key that is not a string", "{pan: 1}", "key must be a string at line 1 column 2"},
        ErrorCase{"trailing comma in object", R"({"pan": 1,})", "trailing comma at line 1 column 11"},
        ErrorCase{"object cut after a value", R"({"pan": 1)", "EOF while parsing an object at line 1 column 9"},
        ErrorCase{"object cut after a key", R"({"pan")", "EOF while parsing an object at line 1 column 6"},
        ErrorCase{"object cut after a colon", R"({"pan":)", "EOF while parsing a value at line 1 column 7"},
        ErrorCase{"array cut", "[1, 2", "EOF while parsing a list at line 1 column 5"},
        ErrorCase{"string cut", R"({"pan)", "EOF while parsing a string at line 1 column 5"},
        ErrorCase{"value that is no JSON", R"({"pan": @})", "expected value at line 1 column 9"},
        ErrorCase{"lines and columns count bytes", "{\n  \"pan\": 0,\n  \"velocity\": 256\n}",
                  "invalid value: integer `256`, expected u8 at line 3 column 17"},
        ErrorCase{"missing field on the closing line", "{\n  \"start_beats\": 0\n}",
                  "missing field `length_beats` at line 3 column 1"}),
    case_name);

// The record read here accepts a text without any of its own keys, so a case can hold just the key
// under test.
class StringErrors : public ::testing::TestWithParam<ErrorCase> {};

// Strings are read through a settings field, the only text a user edits by hand most.
TEST_P(StringErrors, ReportsMessageAndPosition) {
    EXPECT_EQ(read_error<MidiDeviceConfig>(GetParam().text), GetParam().message) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Json, StringErrors,
    ::testing::Values(
        ErrorCase{"unknown escape", R"({"name": "a\qb"})", "invalid escape at line 1 column 13"},
        ErrorCase{"bad hex digit", R"({"name": "\u12G4"})", "invalid escape at line 1 column 15"},
        ErrorCase{"hex escape cut", R"({"name": "\u12)", "EOF while parsing a string at line 1 column 14"},
        ErrorCase{"trailing surrogate alone", R"({"name": "\udc00"})",
                  "lone leading surrogate in hex escape at line 1 column 16"},
        ErrorCase{"leading surrogate alone", R"({"name": "\ud800x"})", "unexpected end of hex escape at line 1 column 16"},
        ErrorCase{"leading surrogate with a non-surrogate", R"({"name": "\ud800\u0041"})",
                  "lone leading surrogate in hex escape at line 1 column 22"},
        ErrorCase{"raw control character", "{\"name\": \"a\tb\"}",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
        ErrorCase{"number in a string field", R"({"name": 12})", "invalid type: integer `12`, expected a string at line 1 column 11"},
        ErrorCase{"string in a boolean field", R"({"enabled": "yes"})",
                  R"(invalid type: string "yes", expected a boolean at line 1 column 17)"},
        ErrorCase{"quotes in the reported string", R"({"enabled": "a\"b"})",
                  R"(invalid type: string "a\"b", expected a boolean at line 1 column 18)"},
        ErrorCase{"profile in other letter case", R"({"profile": "Keyboard"})",
                  "unknown variant `Keyboard`, expected one of `keyboard`, `launchpad`, `apc`, `pad_controller`, "
                  "`control_surface`, `generic` at line 1 column 22"},
        ErrorCase{"profile as a number", R"({"profile": 1})", "expected value at line 1 column 13"},
        ErrorCase{"profile as true", R"({"profile": true})", "expected value at line 1 column 13"},
        ErrorCase{"profile object with a value", R"({"profile": {"apc": 1}})",
                  "invalid type: integer `1`, expected unit at line 1 column 21"},
        ErrorCase{"profile object with a number key", R"({"profile": {1: null}})",
                  "invalid type: integer `1`, expected variant identifier at line 1 column 14"},
        ErrorCase{"profile object with two keys", R"({"profile": {"apc": null, "generic": null}})",
                  "expected value at line 1 column 24"},
        ErrorCase{"channel above 8 bits", R"({"midi_channel": 256})",
                  "invalid value: integer `256`, expected u8 at line 1 column 20"}),
    case_name);

TEST(JsonErrors, IntegerKeyedMapKeysMustBeDecimalUnsigned) {
    // Ends with the opening brace of the map in column 76, so the opening quote of each key lies
    // in column 77.
    const std::string head = R"({"name": "p", "tempo_bpm": 120, "tracks": [], "performance_clip_settings": {)";
    const struct {
        std::string key;
        std::string message;
    } cases[] = {
        {"\"abc\"", "invalid value: expected key to be a number in quotes at line 1 column 77"},
        {"\"12x\"", "expected `\"` at line 1 column 80"},
        {"\"-1\"", "invalid value: integer `-1`, expected u64 at line 1 column 79"},
        {"\"1.5\"", "invalid type: floating point `1.5`, expected u64 at line 1 column 80"},
        {"\"\"", "invalid value: expected key to be a number in quotes at line 1 column 77"},
    };
    // The added text closes the entry, the map and the project. JSON keys are strings, so the
    // number is parsed inside the quotes and the closing quote must follow it: 12x stops at the x
    // in column 80. A key that does not begin like a number, such as abc or the empty one, is
    // refused at its opening quote.
    for (const auto& c : cases) {
        EXPECT_EQ(read_error<ProjectState>(head + c.key + ": {}}}"), c.message) << c.key;
    }
}

TEST(JsonErrors, ListOfTheWrongKindPointsBeforeIt) {
    // The brace of the map is in column 43, but the error names column 42. A wrong number or
    // string is read to its end before it is reported, while the map is refused at the sight of
    // its first byte.
    EXPECT_EQ(read_error<ProjectState>(R"({"name": "p", "tempo_bpm": 120, "tracks": {}})"),
              "invalid type: map, expected a sequence at line 1 column 42");
}

TEST(JsonErrors, ColourNeedsExactlyThreeBytes) {
    const std::string head = R"({"path": "a.wav", "name": "a", "root_note": 60, "gain": 1, "pan": 0, "start": 0, "end": 1, "color": )";
    EXPECT_EQ(read_error<QuillSynthSample>(head + "[1, 2]}"),
              "invalid length 2, expected an array of length 3 at line 1 column 106");
    // The list opens in column 101. With too few values the error is at the closing bracket,
    // column 106; with too many it is at the first one beyond three, the 4 in column 111.
    EXPECT_EQ(read_error<QuillSynthSample>(head + "[1, 2, 3, 4]}"), "trailing characters at line 1 column 111");
    EXPECT_EQ(read_error<QuillSynthSample>(head + "[1, 2, 256]}"),
              "invalid value: integer `256`, expected u8 at line 1 column 110");
    EXPECT_EQ(read_error<QuillSynthSample>(head + "\"red\"}"),
              R"(invalid type: string "red", expected an array of length 3 at line 1 column 105)");
}

TEST(JsonErrors, NestingBeyondTheLimitFailsEvenInSkippedValues) {
    // The record itself is the first level; the skipped value opens the rest.
    std::string deep = R"({"unknown": )" + std::string(200, '[');
    // Twelve bytes come before the brackets, so column 139 holds bracket 127. Together with the
    // record that is level 128, the first one refused. The text has no closing brackets, but the
    // reader stops before it could notice.
    EXPECT_EQ(read_error<MidiDeviceConfig>(deep), "recursion limit exceeded at line 1 column 139");

    // 126 brackets and the record make 127 levels, the deepest nesting that is still read.
    std::string fine = R"({"unknown": )" + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_TRUE(json::from_json<MidiDeviceConfig>(fine).ok());
}

TEST(JsonErrors, SkippedValuesMustStillBeJson) {
    // The key x is unknown to the record, so its value is passed over, but its syntax must still
    // be followed to find where it ends. A comma before the closing bracket gives "expected value"
    // here, where an array read as a note gives "trailing comma".
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {R"({"x": [1,]})", "expected value at line 1 column 10"},
        {R"({"x": {"a" 1}})", "expected `:` at line 1 column 12"},
        {R"({"x": {1: 2}})", "key must be a string at line 1 column 8"},
        {R"({"x": [1 2]})", "expected `,` or `]` at line 1 column 10"},
        {R"({"x": {"a": 1 "b": 2}})", "expected `,` or `}` at line 1 column 15"},
        {R"({"x": [)", "EOF while parsing a list at line 1 column 7"},
        {R"({"x": [1)", "EOF while parsing a list at line 1 column 8"},
        {R"({"x": 01})", "invalid number at line 1 column 8"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<MidiDeviceConfig>(c.text), c.message) << c.text;
    // A skipped number is only checked, never converted.
    EXPECT_TRUE(json::from_json<MidiDeviceConfig>(R"({"x": 1e999, "y": -0.5e-3})").ok());
}

}  // namespace
}  // namespace velmora
