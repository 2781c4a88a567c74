/*
 * Checks how presets pass between Vst3PresetFile and JSON, and the Base64 coding of byte strings.
 * The preset tests cover short input, the written layout and a round trip; the Base64 tests cover
 * known texts, refused texts and every byte value.
 */
#include <gtest/gtest.h>

#include "app/model/base64.h"
#include "app/model/json_codec.h"
#include "app/model/preset_file.h"

namespace velmora {
namespace {

TEST(PresetFileJson, OnlyVersionNameAndPluginAreNeeded) {
    // Version 7 reads as it stands, and the unknown key is skipped.
    const auto preset = json::from_json<Vst3PresetFile>(R"({"version": 7, "name": "Warm", "plugin": "Keys", "extra": [1]})");
    ASSERT_TRUE(preset.ok()) << preset.error();
    EXPECT_EQ(preset->version, 7u);
    EXPECT_TRUE(preset->param_names.empty());
    EXPECT_EQ(preset->component_state, "");
    EXPECT_EQ(preset->quillsynth, std::nullopt);
    EXPECT_NE(json::from_json<Vst3PresetFile>(R"({"version": 1, "name": "Warm"})").error().find("missing field `plugin`"),
              std::string::npos);
    // In array form the values go by position, so `"v"` lands on version. Three values cover the
    // required fields; with two, plugin is missing and the length is refused.
    EXPECT_NE(json::from_json<Vst3PresetFile>(R"(["v"])").error().find("expected u32"), std::string::npos);
    EXPECT_TRUE(json::from_json<Vst3PresetFile>(R"([1, "Warm", "Keys"])").ok());
    EXPECT_NE(json::from_json<Vst3PresetFile>(R"([1, "Warm"])").error().find("struct Vst3PresetFile with 9 elements"),
              std::string::npos);
    EXPECT_FALSE(json::from_json<Vst3PresetFile>(R"({"version": 1, "name": "a", "plugin": "b", "param_ids": [0.5]})").ok());
}

TEST(PresetFileJson, SamplerPresetLayoutAndRoundTrip) {
    Vst3PresetFile preset;
    preset.name = "Kit";
    preset.plugin = "QuillSynth";
    preset.quillsynth = default_quillsynth_state();
    const std::string written = json::to_json(preset);
    // rfind with position 0 matches at the start or not at all, so this compares a prefix: key
    // order, indentation and the version 1 that a new preset carries.
    EXPECT_EQ(written.rfind(
              "{\n  \"version\": 1,\n  \"name\": \"Kit\",\n  \"plugin\": \"QuillSynth\",\n  \"param_names\": [],\n"
              "  \"param_ids\": [],\n  \"param_values\": [],\n  \"component_state\": \"\",\n  \"controller_state\": \"\",\n"
              "  \"quillsynth\": {\n    \"folder\": null,",
                           0),
              0u);
    const auto back = json::from_json<Vst3PresetFile>(written);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, preset);
}

TEST(Base64, EncodesWithPadding) {
    // 0xFB 0xFF 0xBF splits into the 6-bit values 62, 63, 62, 63, which are the symbols `+` and
    // `/`.
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"}, {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        const auto decoded = base64_decode(c.text);
        ASSERT_TRUE(decoded.ok()) << c.text;
        EXPECT_EQ(*decoded, c.bytes);
    }
}

TEST(Base64, RefusesAnythingButCanonicalText) {
    // `Zh==` has the right shape, but `h` is 33, binary 100001, and a single byte uses just its
    // top two bits; the other four must be zero, as in `Zg==`.
    for (const char* text : {"Zg", "Zg=", "Zg===", "Z===", "Zm9v=", "Zm=8", "Zg==Zg==", "Zm9-", "Zm9v\n", "Zh==", "Zm9=",
                             "====", "Zg = "}) {
        EXPECT_FALSE(base64_decode(text).ok()) << text;
    }
    EXPECT_EQ(base64_decode("Zm9-").error(), "Invalid symbol 45, offset 3.");
    EXPECT_EQ(base64_decode("Zh==").error(), "Invalid last symbol 104, offset 1.");
    EXPECT_EQ(base64_decode("abc").error(), "Invalid input length.");
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(255 - i));
    // Dropping 0 to 4 bytes gives lengths 256 down to 252, which cover two, one and no padding
    // signs.
    for (std::size_t n = 0; n <= 4; ++n) {
        const std::vector<std::uint8_t> part(bytes.begin(), bytes.end() - static_cast<long>(n));
        EXPECT_EQ(*base64_decode(base64_encode(part)), part);
    }
}

}  // namespace
}  // namespace velmora
