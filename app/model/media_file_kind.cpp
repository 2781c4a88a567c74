/*
 * Sorts a path into audio, MIDI or unsupported from its name alone, without opening the file. The
 * extension is cut out, lowered and looked up in two lists.
 */
#include "app/model/media_file_kind.h"

#include <array>
#include <string>
#include <string_view>

#include "app/model/utf8.h"

namespace velmora {

namespace {

constexpr std::array<std::string_view, 6> kAudioExtensions = {"wav", "ogg", "flac", "mp3", "aiff", "aif"};
constexpr std::array<std::string_view, 2> kMidiExtensions = {"mid", "midi"};

bool listed(const std::string& extension, auto list) {
    for (const std::string_view known : list) {
        if (extension == known) return true;
    }
    return false;
}

}  // namespace

MediaFileKind classify_media_file(const std::filesystem::path& path) {
    // Taking the file name first keeps a dot in a folder name from counting as the start of an
    // extension.
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return MediaFileKind::Unsupported;
    // A name ending in a dot gives an empty extension, which matches neither list; ".mp3" alone
    // counts as audio.
    std::string extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension)) return MediaFileKind::Unsupported;
    // Only ASCII letters matter: every known extension is ASCII.
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (listed(extension, kAudioExtensions)) return MediaFileKind::Audio;
    if (listed(extension, kMidiExtensions)) return MediaFileKind::Midi;
    return MediaFileKind::Unsupported;
}

}  // namespace velmora
