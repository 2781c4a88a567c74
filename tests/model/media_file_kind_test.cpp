// File kinds by extension, as the arranger and the file sidebar see them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/media_file_kind.h"

namespace velmora {
namespace {

// The kind comes from the name alone; none of these files needs to exist.
TEST(MediaFileKind, ExtensionDecidesWithoutRegardToCase) {
    struct Case {
        std::string path;
        MediaFileKind kind;
    };
    // What follows the last dot of the last path part decides: "archive.wav.zip" is a zip, and
    // "folder.wav/inside" has no extension. "/music/.wav" counts as audio, although
    // std::filesystem would see no extension there. The literal with \xff is split because the
    // following "a" would otherwise be read as a hex digit.
    const std::vector<Case> cases = {
        {"/music/kick.wav", MediaFileKind::Audio},
        {"Loop.OGG", MediaFileKind::Audio},
        {"pad.Flac", MediaFileKind::Audio},
        {"song.mp3", MediaFileKind::Audio},
        {"take.aiff", MediaFileKind::Audio},
        {"take.AIF", MediaFileKind::Audio},
        {"tune.mid", MediaFileKind::Midi},
        {"tune.MIDI", MediaFileKind::Midi},
        {"archive.wav.zip", MediaFileKind::Unsupported},
        {"tune.mid.bak", MediaFileKind::Unsupported},
        {"wav", MediaFileKind::Unsupported},
        {"noextension", MediaFileKind::Unsupported},
        {"trailing.", MediaFileKind::Unsupported},
        {"folder.wav/inside", MediaFileKind::Unsupported},
        {"odd.w\xff" "av", MediaFileKind::Unsupported},
        {"/music/.wav", MediaFileKind::Audio},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_media_file(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace velmora
