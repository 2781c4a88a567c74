#pragma once
// The texts the program shows in Japanese. The window's font merges exactly
// the characters these need, so every text in Japanese belongs here.

#include <array>
#include <string_view>

namespace velmora {

// A QuillSynth track without its sampler state: the instrument panel's notice.
inline constexpr std::string_view kQuillSynthNoSampleNotice =
    "[QuillSynth] サンプル未ロード: プリセットまたはサンプルをロードしてください";
// ... and the status when such a track's preset is to be saved.
inline constexpr std::string_view kQuillSynthNoSampleCannotSave = "[QuillSynth] サンプル未ロード: 保存できません";
inline constexpr std::string_view kQuillSynthNoSamplePresetRefused =
    "[QuillSynth] サンプル未ロード: プリセット保存不可";

inline constexpr std::array kJapaneseTexts = {
    kQuillSynthNoSampleNotice,
    kQuillSynthNoSampleCannotSave,
    kQuillSynthNoSamplePresetRefused,
};

}  // namespace velmora
