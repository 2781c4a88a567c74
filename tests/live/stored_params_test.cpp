/*
 * Checks how stored instrument values move to a newly read parameter list, and how a track's MIDI
 * program ends up in one of them. The first half runs a table of cases through
 * apply_plugin_param_values, which returns plain floats in the order of the new parameters. The
 * second half builds small tracks, finds the program parameter by its name and lets
 * apply_program_to_param_values change the track in place. No plug-in is loaded, so the matching
 * rules are tested on their own.
 */
#include "app/live/stored_params.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

// ---- apply_plugin_param_values ----

struct CarryCase {
    const char* what;
    std::vector<StoredParam> stored;
    std::vector<PluginParamInfo> params;
    // In the order of params and of the same length, so it is empty when there are no new
    // parameters.
    std::vector<float> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CarryCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CarryCase& c, std::ostream* out) { *out << c.what; }

class CarryOver : public ::testing::TestWithParam<CarryCase> {};

TEST_P(CarryOver, GivesOneValuePerNewParameter) {
    const CarryCase& c = GetParam();
    // Exact float equality is right here: values are handed over unchanged, and defaults are only
    // narrowed from double.
    EXPECT_EQ(apply_plugin_param_values(c.stored, c.params), c.expected) << c.what;
}

// Stored entries read name, id, value; new parameters read name, default, id. In the first case
// "Cut-Off" has the new id 9 but matches "Cutoff" by name and gets 0.2, "Res" gets 0.9, and
// "Drive" matches nothing and gets its default 0.25. Where id and name disagree the id decides:
// the new "Level" with id 3 takes 0.6 from "Other", not 0.1 from the old "Level".
INSTANTIATE_TEST_SUITE_P(
    StoredValues, CarryOver,
    ::testing::Values(
        CarryCase{"by normalised name, by id, by default",
                  {{"Cutoff", 5, 0.2f}, {"Res", 7, 0.9f}},
                  {{"Cut-Off", 0.5, 9}, {"Res", 0.1, 7}, {"Drive", 0.25, 11}},
                  {0.2f, 0.9f, 0.25f}},
        CarryCase{"one id with two values pairs once; the second value is unused",
                  {{std::nullopt, 5, 0.2f}, {std::nullopt, std::nullopt, 0.3f}},
                  {{"A", 0.0, 5}, {"B", 0.7, 6}},
                  {0.2f, 0.7f}},
        CarryCase{"a later pair of the same id replaces the earlier one",
                  {{std::nullopt, 5, 0.2f}, {std::nullopt, 5, 0.3f}},
                  {{"A", 0.0, 5}},
                  {0.3f}},
        CarryCase{"the id wins over a name that names another value",
                  {{"Other", 3, 0.6f}, {"Level", 4, 0.1f}},
                  {{"Level", 0.5, 3}},
                  {0.6f}},
        CarryCase{"names longer than values pair up to the values only",
                  {{"Level", std::nullopt, 0.4f}, {"Tone", std::nullopt, std::nullopt}},
                  {{"level", 0.5, 1}, {"TONE", 0.8, 2}},
                  {0.4f, 0.8f}},
        CarryCase{"ids longer than values pair up to the values only",
                  {{std::nullopt, 1, 0.4f}, {std::nullopt, 2, std::nullopt}},
                  {{"A", 0.5, 1}, {"B", 0.8, 2}},
                  {0.4f, 0.8f}},
        CarryCase{"blanks, underscores and dashes do not count; letter case neither",
                  {{"fm_ratio 2", std::nullopt, 0.33f}},
                  {{"FM-Ratio2", 0.0, 1}},
                  {0.33f}},
        CarryCase{"nothing stored: defaults as 32-bit floats",
                  {},
                  {{"A", 0.1, 1}, {"B", 2.0 / 3.0, 2}},
                  {0.1f, static_cast<float>(2.0 / 3.0)}},
        CarryCase{"no new parameters: no values", {{"A", 1, 0.5f}}, {}, {}}));

// ---- program parameter and MIDI program ----

// Stored names with values paired by position: a shorter value list leaves
// the later names without one.
Track track_with(const std::vector<std::string>& names, const std::vector<float>& values,
                 std::optional<std::uint8_t> program) {
    Track track;
    track.instrument_params = params_named(names);
    // Indexes by the position in values, so values must not be longer than names.
    for (std::size_t i = 0; i < values.size(); ++i) track.instrument_params[i].value = values[i];
    track.midi_program = program;
    return track;
}

// Keeps a missing value as nullopt, so that it stays distinct from a stored 0.
std::vector<std::optional<float>> values_of(const Track& track) {
    std::vector<std::optional<float>> values;
    for (const StoredParam& param : track.instrument_params) values.push_back(param.value);
    return values;
}

TEST(ProgramParameter, IsTheFirstNameHoldingAnyOfTheWords) {
    // The position in the list decides, not which word matches: "Patch Select" comes before
    // "Program". The next two checks show that letter case is ignored and that the shortened
    // "Prog" is not enough.
    EXPECT_EQ(program_param_index(track_with({"Patch Select", "Program"}, {}, std::nullopt)), 0u);
    EXPECT_EQ(program_param_index(track_with({"Level", "PRESET No", "Patch"}, {}, std::nullopt)), 1u);
    EXPECT_EQ(program_param_index(track_with({"Level", "Prog"}, {}, std::nullopt)), std::nullopt);
}

struct ProgramCase {
    std::uint8_t program;
    float expected;
};

// The cast is needed because a std::uint8_t is streamed as a character.
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << "program " << int(c.program); }

class ProgramValue : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramValue, IsTheProgramOver127) {
    // Both values start at 0.5, so the comparison also shows that "Level" is left alone.
    Track track = track_with({"Level", "Program"}, {0.5f, 0.5f}, GetParam().program);
    apply_program_to_param_values(track);
    EXPECT_EQ(values_of(track), (std::vector<std::optional<float>>{0.5f, GetParam().expected}));
}

// 64 gives 64 / 127, about 0.504. 200 lies above the MIDI range and would give about 1.57, so the
// result is held at 1.0.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramValue,
                         ::testing::Values(ProgramCase{127, 1.0f}, ProgramCase{0, 0.0f},
                                           ProgramCase{64, static_cast<float>(64.0 / 127.0)},
                                           ProgramCase{200, 1.0f}));

// Both names qualify, but only the first is written; "Program" keeps its 0.
TEST(ProgramValue, GoesToPatchSelectBeforeAProgramParameter) {
    Track track = track_with({"Patch Select", "Program"}, {0.0f, 0.0f}, 127);
    apply_program_to_param_values(track);
    EXPECT_EQ(values_of(track), (std::vector<std::optional<float>>{1.0f, 0.0f}));
}

TEST(ProgramValue, ChangesNothingWithoutProgramParameterOrStoredValue) {
    const std::vector<Track> untouched{
        track_with({"Level", "Program"}, {0.5f, 0.5f}, std::nullopt),  // no MIDI program
        track_with({"Level", "Tone"}, {0.5f, 0.5f}, 10),                // no program parameter
        track_with({"Level", "Program"}, {0.5f}, 10),                   // no value at its position
    };
    // Takes each track by value, since the call changes its argument and the list is const.
    for (Track track : untouched) {
        const Track before = track;
        apply_program_to_param_values(track);
        EXPECT_EQ(track, before);
    }
}

}  // namespace
}  // namespace velmora
