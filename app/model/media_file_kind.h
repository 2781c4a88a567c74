#pragma once
// What a file dropped or dragged onto the arranger is, by its extension.

#include <cstdint>
#include <filesystem>

namespace velmora {

enum class MediaFileKind : std::uint8_t { Audio = 0, Midi = 1, Unsupported = 2 };

// The extension after the file name's last ".", compared without regard to
// case: wav, ogg, flac, mp3, aiff, aif are audio; mid, midi are MIDI. No
// extension, or one that is not valid UTF-8, is unsupported.
MediaFileKind classify_media_file(const std::filesystem::path& path);

}  // namespace velmora
