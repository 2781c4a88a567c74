/*
 * Checks that a Track survives the trip through JSON: json::from_json reads a text, the result is
 * inspected or changed, and json::to_json writes it again. The first tests start from one constant
 * text and splice keys into it or rename them, so they depend on its exact ending. The later ones
 * deal with the effect chain, which the track holds as one slot per effect but the JSON stores as
 * parallel lists. There lists() builds the keys, track_with_lists() reads them, a case may edit
 * the chain, and written_lists() cuts the same keys from the output for a comparison as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <utility>

#include "app/model/json_codec.h"
#include "app/model/track.h"
#include "support/effect_slots.h"

namespace velmora {
namespace {

using testing::bypassed;
using testing::effect_slot;

// The text has to end in the closing brace with nothing after it, because several tests drop the
// last character and append further keys.
constexpr const char* kSmallestTrack =
    R"({"name": "T", "clips": [], "level": 0.8, "muted": false, "solo": true, "midi_notes": [],
        "effect_paths": ["a.vst3", "b.clap"], "params": ["Gain"], "automation_channels": []})";

TEST(TrackJson, SmallestTrackReadsWithEmptyExtras) {
    const auto track = json::from_json<Track>(kSmallestTrack);
    ASSERT_TRUE(track.ok()) << track.error();
    // Exact comparison works because the reader has to give the float nearest to 0.8, which is the
    // value the literal has.
    EXPECT_EQ(track->level, 0.8f);
    EXPECT_TRUE(track->solo);
    EXPECT_EQ(track->instrument_path, std::nullopt);
    EXPECT_EQ(track->instrument_clap_id, std::nullopt);
    // Two effects with no per-effect entries, and one parameter name alone.
    const EffectListEntries none{false, false, false, false, false};
    EXPECT_EQ(track->effects, (std::vector<EffectSlot>{EffectSlot{"a.vst3", std::nullopt, false, {}, none},
                                                       EffectSlot{"b.clap", std::nullopt, false, {}, none}}));
    EXPECT_TRUE(track->extra_effect_entries.empty());
    EXPECT_EQ(track->instrument_params, params_named({"Gain"}));
    EXPECT_EQ(track->plugin_state_component, std::nullopt);
    EXPECT_EQ(track->midi_program, std::nullopt);
    EXPECT_EQ(track->quillsynth, std::nullopt);
}

// Works on the written form of the track rather than on the constant, so the spacing after a key
// is the writer's. An unknown key is passed over without an error; otherwise the message would be
// about the renamed key and not the missing one.
TEST(TrackJson, EachRequiredKeyIsNeeded) {
    for (const char* key : {"name", "clips", "level", "muted", "solo", "midi_notes", "effect_paths", "params",
                            "automation_channels"}) {
        auto text = json::to_json(*json::from_json<Track>(kSmallestTrack));
        // The opening quote ties the match to a whole key: a search for "params" cannot stop
        // inside "effect_params", where an underscore and not a quote comes before the name.
        const std::string quoted = std::string("\"") + key + "\": ";
        const auto at = text.find(quoted);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 1, "\"x_");  // rename the key so that it is unknown
        const auto result = json::from_json<Track>(text);
        ASSERT_FALSE(result.ok()) << key;
        // The position after " at " differs from key to key and is cut off. Without that part find
        // gives npos and substr returns the whole message.
        EXPECT_EQ(result.error().substr(0, result.error().find(" at ")), std::string("missing field `") + key + "`");
    }
}

TEST(TrackJson, InstrumentPathNullOrAbsentIsNoInstrument) {
    const std::string text = kSmallestTrack;
    // Drops the closing brace, then adds the key and a new brace. The absent key is covered by the
    // smallest track, which has no instrument_path.
    const auto with_null = json::from_json<Track>(text.substr(0, text.size() - 1) + R"(, "instrument_path": null})");
    ASSERT_TRUE(with_null.ok()) << with_null.error();
    EXPECT_EQ(with_null->instrument_path, std::nullopt);
}

TEST(TrackJson, ArrayFormNeedsTwentyOneValues) {
    // Values are matched by position: six basic ones, the instrument's path and CLAP id, nine
    // lists for effects and parameters, two state blobs, the automation lanes and, as the 21st,
    // the automation channels. The remaining three of the 24 may be left out and take their
    // defaults.
    const std::string twenty_one = R"(["T", [], 1, false, false, [], null, null, [], [], [], [], [], [], [], [], [], null, null, [], ["Cutoff"]])";
    const auto track = json::from_json<Track>(twenty_one);
    ASSERT_TRUE(track.ok()) << track.error();
    EXPECT_EQ(track->automation_channels, std::vector<std::string>{"Cutoff"});
    EXPECT_TRUE(track->midi_cc_lanes.empty());

    // instrument_path has no default: an array ending before it fails there.
    const auto short_one = json::from_json<Track>(R"(["T", [], 1, false, false, []])");
    ASSERT_FALSE(short_one.ok());
    // Column 30 is the closing bracket, where the seventh value turns out to be missing. The
    // message names all 24 elements although 21 are enough.
    EXPECT_EQ(short_one.error(), "invalid length 6, expected struct Track with 24 elements at line 1 column 30");
    // One value short: automation_channels, the 21st, is missing, and it has no default either.
    const auto twenty = json::from_json<Track>(R"(["T", [], 1, false, false, [], null, null, [], [], [], [], [], [], [], [], [], null, null, []])");
    ASSERT_FALSE(twenty.ok());
    EXPECT_NE(twenty.error().find("invalid length 20, expected struct Track with 24 elements"), std::string::npos);
}

TEST(TrackJson, StateBlobsAreByteArrays) {
    const std::string text = kSmallestTrack;
    const std::string head = text.substr(0, text.size() - 1);
    const auto empty = json::from_json<Track>(head + R"(, "plugin_state_component": []})");
    ASSERT_TRUE(empty.ok());
    ASSERT_TRUE(empty->plugin_state_component.has_value());  // an empty blob is not "no state"
    EXPECT_TRUE(empty->plugin_state_component->empty());
    // 256 does not fit a byte. The whole read fails; the value is not cut down to 0.
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "plugin_state_controller": [1, 256]})").ok());
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "param_ids": ["1"]})").ok());
    // 4294967296 is 2^32, one more than a 32-bit id can hold. The round trip below uses
    // 4294967295, the largest that fits.
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "param_ids": [4294967296]})").ok());
    EXPECT_FALSE(json::from_json<Track>(head + R"(, "midi_program": 256})").ok());
}

TEST(TrackJson, FullTrackRoundTrips) {
    Track track;
    track.name = "Keys";
    track.level = 0.5f;
    track.muted = true;
    track.midi_notes = {new_piano_roll_note(0.5f, 1.0f, 60, 100)};
    track.instrument_path = "synths/Keys.clap";
    track.instrument_clap_id = "org.example.keys";
    track.effects = {bypassed(effect_slot("fx/Big_Verb.vst3", {{"Mix", 12, 0.5f}})),
                     effect_slot("fx/Delay.clap", {{"Time", 1, 0.25f}, {"Feedback", 2, 0.75f}})};
    track.effects[1].clap_id = "org.example.delay";
    // 0.8 and 0.3 have no exact binary form, so the written text needs enough digits to lead back
    // to the same float.
    track.instrument_params = {{"Gain", 0, 0.8f}, {"Cutoff", 4294967295u, 0.3f}};
    track.plugin_state_component = std::vector<std::uint8_t>{0, 1, 2, 255};
    // Present but empty, which has to come back as an empty blob and not as nullopt.
    track.plugin_state_controller = std::vector<std::uint8_t>{};
    track.automation_lanes = {{"Cutoff", 4294967295u, AutomationTarget::instrument(), {{0.0f, 0.0f}, {4.0f, 1.0f}}}};
    track.automation_channels = {"Cutoff"};
    track.midi_cc_lanes = {{65, {{1.0f, 1.0f}}}};
    track.midi_program = 80;
    track.quillsynth = default_quillsynth_state();
    const auto back = json::from_json<Track>(json::to_json(track));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, track);
}

// ---- the effect chain and the instrument's parameters as parallel lists ----

// The nine list keys of a track object, in their order, without blanks.
std::string lists(const char* paths, const char* clap_ids, const char* bypass, const char* names, const char* ids,
                  const char* values, const char* params, const char* param_ids, const char* param_values) {
    // Each argument is pasted in as raw JSON. The result has no comma at either end, since the
    // caller supplies those, and it must equal what written_lists cuts out, character for
    // character.
    return std::string(R"("effect_paths":)") + paths + R"(,"effect_clap_ids":)" + clap_ids +
           R"(,"effect_bypass":)" + bypass + R"(,"effect_params":)" + names + R"(,"effect_param_ids":)" + ids +
           R"(,"effect_param_values":)" + values + R"(,"params":)" + params + R"(,"param_ids":)" + param_ids +
           R"(,"param_values":)" + param_values;
}

Track track_with_lists(const std::string& list_keys) {
    const auto track = json::from_json<Track>(R"({"name":"T","clips":[],"level":1,"muted":false,"solo":false,)"
                                              R"("midi_notes":[],)" +
                                              list_keys + R"(,"automation_channels":[]})");
    EXPECT_TRUE(track.ok()) << track.error();
    // A function that returns a value cannot use ASSERT, so a failed read is recorded above and an
    // empty track returned, which avoids dereferencing a result without a value.
    return track.ok() ? *track : Track{};
}

// The nine list keys as the track is written.
std::string written_lists(const Track& track) {
    std::string text = json::to_json(track);
    // isspace needs a value in the range of unsigned char, hence the parameter type. Blanks inside
    // strings vanish as well, so the names and paths in the cases have none.
    std::erase_if(text, [](unsigned char c) { return std::isspace(c); });
    const std::size_t from = text.find(R"("effect_paths":)");
    // Relies on plugin_state_component being written right after the lists, even when the track
    // has no state. The search includes the comma before it, so the cut ends without one.
    const std::size_t to = text.find(R"(,"plugin_state_component":)");
    return text.substr(from, to - from);
}

struct ListCase {
    const char* what;
    std::string read;
    std::function<void(Track&)> change;  // none: written as read
    std::string written;
};

// GoogleTest finds this overload through the argument's namespace and prints the sentence for a
// failed case instead of the bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.what; }

class ParallelLists : public ::testing::TestWithParam<ListCase> {};

// Text is compared and not tracks, because a short list and one padded with empty values can
// describe the same effects, while just one of them is what was read.
TEST_P(ParallelLists, AreWrittenAsTheyWereReadAndFollowEachEffect) {
    const ListCase& c = GetParam();
    Track track = track_with_lists(c.read);
    if (c.change) c.change(track);
    EXPECT_EQ(written_lists(track), c.change ? c.written : c.read);
}

// The slot must be a valid index. One erase serves all the lists, because a slot carries its own
// entries and the later slots move down with theirs.
void drop(Track& track, std::size_t slot) { track.effects.erase(track.effects.begin() + static_cast<long>(slot)); }

// The first cases read and write without a change, the others edit the chain in between. Dropping
// slot 1 of three turns the flags [true,false,true] into [true,true] and the ids [null,"x"] into
// [null]; a list too short to reach the slot stays as it is. Entries past the chain stay behind
// it: with no effects and the flags [true], an added effect gives [false,true]. A new effect gets
// an entry in each effect list, while a value set on an existing one pads just its own list.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ParallelLists,
    ::testing::Values(
        ListCase{"every list as long as the chain",
                 lists(R"(["a.vst3","b.clap"])", R"([null,"x"])", "[true,false]", R"([["m"],[]])", "[[1],[]]",
                       "[[0.5],[]]", R"(["g"])", "[3]", "[0.25]"),
                 {}, {}},
        ListCase{"shorter lists stay short",
                 lists(R"(["a.vst3","b.vst3"])", "[]", "[true]", R"([["m"]])", "[]", "[[0.5]]", R"(["g","h","i"])",
                       "[3]", "[]"),
                 {}, {}},
        ListCase{"a null CLAP id, a false flag and an empty parameter list are entries",
                 lists(R"(["a.clap","b.clap","c.clap"])", "[null]", "[false]", "[[]]", "[[],[]]", "[]", "[]", "[]",
                       "[]"),
                 {}, {}},
        ListCase{"names, ids and values of one effect of different lengths",
                 lists(R"(["a.vst3"])", "[null]", "[false]", R"([["m","n","o"]])", "[[1]]", "[[0.5,0.25]]", "[]",
                       "[1,2]", "[0.5,0.25,0.125]"),
                 {}, {}},
        ListCase{"lists longer than the chain keep their entries past it",
                 lists(R"(["a.vst3"])", R"([null,"x"])", "[false,true,true]", R"([[],["m"]])", "[[1],[2]]",
                       "[[0.5]]", "[]", "[]", "[]"),
                 {}, {}},
        ListCase{"entries without any effect",
                 lists("[]", "[]", "[true]", R"([["m"]])", "[[7]]", "[]", R"(["g"])", "[]", "[0.5]"), {}, {}},
        ListCase{"dropping the last effect leaves a list that has no entry for it as it is",
                 lists(R"(["a.vst3","b.vst3"])", "[]", "[true]", "[]", "[]", "[]", "[]", "[]", "[]"),
                 [](Track& t) { drop(t, 1); },
                 lists(R"(["a.vst3"])", "[]", "[true]", "[]", "[]", "[]", "[]", "[]", "[]")},
        ListCase{"dropping an effect takes its entry from every list that has one",
                 lists(R"(["a.vst3","b.clap","c.vst3"])", R"([null,"x"])", "[true,false,true]", R"([["m"],["n"]])",
                       "[]", "[[0.5]]", "[]", "[]", "[]"),
                 [](Track& t) { drop(t, 1); },
                 lists(R"(["a.vst3","c.vst3"])", "[null]", "[true,true]", R"([["m"]])", "[]", "[[0.5]]", "[]", "[]",
                       "[]")},
        ListCase{"dropping an effect moves the entries past the chain down",
                 lists(R"(["a.vst3"])", "[]", "[false,true]", "[]", "[]", "[]", "[]", "[]", "[]"),
                 [](Track& t) { drop(t, 0); },
                 lists("[]", "[]", "[true]", "[]", "[]", "[]", "[]", "[]", "[]")},
        ListCase{"moving an effect swaps its entries in every list",
                 lists(R"(["a.vst3","b.clap"])", R"([null,"x"])", "[true,false]", R"([["m"],["n"]])", "[[1],[2]]",
                       "[[0.5],[0.25]]", "[]", "[]", "[]"),
                 [](Track& t) { std::swap(t.effects[0], t.effects[1]); },
                 lists(R"(["b.clap","a.vst3"])", R"(["x",null])", "[false,true]", R"([["n"],["m"]])", "[[2],[1]]",
                       "[[0.25],[0.5]]", "[]", "[]", "[]")},
        ListCase{"an added effect appends one entry to each list",
                 lists(R"(["a.vst3"])", "[null]", "[true]", R"([["m"]])", "[[1]]", "[[0.5]]", "[]", "[]", "[]"),
                 [](Track& t) { t.effects.push_back(EffectSlot{"b.clap", "y", false, {}, {}}); },
                 lists(R"(["a.vst3","b.clap"])", R"([null,"y"])", "[true,false]", R"([["m"],[]])", "[[1],[]]",
                       "[[0.5],[]]", "[]", "[]", "[]")},
        ListCase{"an added effect comes before the entries past the chain and pads the shorter lists",
                 lists("[]", "[]", "[true]", "[]", "[]", "[]", "[]", "[]", "[]"),
                 [](Track& t) { t.effects.push_back(effect_slot("b.vst3")); },
                 lists(R"(["b.vst3"])", "[null]", "[false,true]", "[[]]", "[[]]", "[[]]", "[]", "[]", "[]")},
        ListCase{"a value given where the file had no entry pads the list up to it",
                 lists(R"(["a.vst3","b.vst3"])", "[]", "[]", "[]", "[]", "[]", "[]", "[]", "[]"),
                 [](Track& t) { t.effects[1].bypass = true; },
                 lists(R"(["a.vst3","b.vst3"])", "[]", "[false,true]", "[]", "[]", "[]", "[]", "[]", "[]")},
        ListCase{"a part missing before one that is there is written as its empty value",
                 lists("[]", "[]", "[]", "[]", "[]", "[]", "[]", "[]", "[]"),
                 [](Track& t) { t.instrument_params = {{std::nullopt, 4, std::nullopt}, {"b", std::nullopt, 0.5f}}; },
                 lists("[]", "[]", "[]", "[]", "[]", "[]", R"(["","b"])", "[4]", "[0.0,0.5]")}));

TEST(TrackJson, MissingEntriesReadAsEmptyValues) {
    const Track track = track_with_lists(lists(R"(["a.vst3","b.clap"])", R"(["x"])", "[true]", R"([["m","n"]])", "[]",
                                               "[[0.5]]", R"(["g","h"])", "[3,4,5]", "[0.25]"));
    ASSERT_EQ(track.effects.size(), 2u);
    EXPECT_EQ(track.effects[0].clap_id, "x");
    EXPECT_TRUE(track.effects[0].bypass);
    // The longest of the three lists sets the number of parameters: two names, no ids and one
    // value give two, the second with a name alone.
    EXPECT_EQ(track.effects[0].params,
              (std::vector<StoredParam>{{"m", std::nullopt, 0.5f}, {"n", std::nullopt, std::nullopt}}));
    // The per-effect lists all end before the second effect, which is left with its path.
    EXPECT_EQ(track.effects[1].path, "b.clap");
    EXPECT_EQ(track.effects[1].clap_id, std::nullopt);
    EXPECT_FALSE(track.effects[1].bypass);
    EXPECT_TRUE(track.effects[1].params.empty());
    // Here the ids are the longest list, so there is a third parameter with an id and neither name
    // nor value.
    EXPECT_EQ(track.instrument_params, (std::vector<StoredParam>{{"g", 3, 0.25f},
                                                                 {"h", 4, std::nullopt},
                                                                 {std::nullopt, 5, std::nullopt}}));
}

}  // namespace
}  // namespace velmora
