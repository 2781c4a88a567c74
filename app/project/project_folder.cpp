/*
 * Reads a project's JSON file, builds and parses the names of its MIDI files, and copies media
 * between folders. The name builders and parsers are a pair: the leading track number and the
 * trailing "_clip" id written by one side are what the other side reads back, so a change of
 * format must be made in both. The copy functions share copy_tree, which walks a folder
 * recursively, keeps whatever the destination already has and stops at the first failed copy.
 * Files copied before such a failure stay in place.
 */
#include "app/project/project_folder.h"

#include <charconv>
#include <system_error>

#include "app/model/json_codec.h"
#include "app/model/file_names.h"
#include "app/model/utf8.h"
#include "app/model/path_texts.h"
#include "app/core/file_io.h"
#include "app/core/file_limits.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Numbers count from 1 and are padded to at least two digits: position 0 gives "01", position 9
// gives "10" and position 99 gives "100".
std::string track_number(std::size_t position) {
    std::string number = std::to_string(position + 1);
    if (number.size() < 2) number.insert(0, "0");
    return number;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed, so "12a" is refused; an empty text or a number too large
    // for 64 bits is reported through `error`.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

Result<ProjectState> read_project_file(const fs::path& folder) {
    // The size limit makes an oversized file a read failure instead of a parse of its contents.
    auto bytes = read_whole_file(folder / kProjectFileName, kMaxJsonFileBytes);
    if (!bytes) return fail(bytes.error());
    return json::from_json<ProjectState>(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::string> folder_display_name(const fs::path& folder) {
    // "/music/My_Song/" has no file name because of its trailing separator, so the loop steps up
    // to "/music/My_Song". The root has no relative part, which ends the loop there and leaves the
    // name empty.
    fs::path path = folder;
    while (!path.empty() && !path.has_filename() && path.has_relative_path()) path = path.parent_path();
    std::string name = path.filename().string();
    if (name.empty()) return std::nullopt;
    for (char& c : name) {
        if (c == '_') c = ' ';
    }
    return name;
}

std::string midi_clip_file_name(std::size_t track_position, std::string_view track_name, std::string_view clip_name,
                                std::uint64_t clip_id) {
    std::string name = track_number(track_position) + "_" + sanitize_file_name(track_name);
    const std::string clip_part = file_name_part(clip_name);
    // A clip name that leaves nothing usable drops out together with its underscore, so the file
    // name never holds an empty part.
    if (!clip_part.empty()) name += "_" + clip_part;
    return name + "_clip" + std::to_string(clip_id) + ".mid";
}

std::string track_notes_file_name(std::size_t track_position, std::string_view track_name) {
    return track_number(track_position) + "_" + sanitize_file_name(track_name) + ".mid";
}

std::optional<std::size_t> track_index_from_midi_file_name(std::string_view file_name) {
    std::size_t digits = 0;
    while (digits < file_name.size() && file_name[digits] >= '0' && file_name[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    const auto number = parse_unsigned(file_name.substr(0, digits));
    // Zero is refused because names count from 1, and the subtraction below would wrap around to a
    // huge index.
    if (!number || *number == 0) return std::nullopt;
    return static_cast<std::size_t>(*number - 1);
}

std::optional<std::uint64_t> clip_id_from_midi_file_name(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    // A dot in first place starts the name rather than an extension, so such a name is kept whole.
    const std::string_view stem = (dot == std::string_view::npos || dot == 0) ? file_name : file_name.substr(0, dot);
    // The last marker counts, since a track or clip name may contain "_clip" too:
    // "01_Bass_clip3_clip12.mid" gives 12.
    const std::size_t marker = stem.rfind("_clip");
    if (marker == std::string_view::npos) return std::nullopt;
    const std::string_view digits = stem.substr(marker + 5);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return parse_unsigned(digits);
}

namespace {

// Each file is copied through a temporary file in `staging`, so a copy cut
// short (a killed save) leaves no partial file that a later copy would keep
// as already present.
Result<void> copy_tree(const fs::path& source, const fs::path& destination, const fs::path& destination_root,
                       const fs::path& staging) {
    std::error_code error;
    fs::directory_iterator entries(source, error);
    if (error) return fail(error.message());
    for (const fs::directory_entry& entry : entries) {
        const fs::path target = destination / entry.path().filename();
        const fs::file_status status = entry.symlink_status(error);
        if (error) continue;  // an entry that cannot be read is skipped
        if (fs::is_symlink(status)) {
            // The status is taken without following links, so a dangling link at the target also
            // counts as present and is kept.
            if (!fs::exists(fs::symlink_status(target, error))) {
                fs::copy_symlink(entry.path(), target, error);
                if (error) return fail("Could not copy " + entry.path().string() + ": " + error.message());
            }
            continue;
        }
        if (fs::is_directory(status)) {
            // Copying a folder into one of its own subfolders must not copy
            // the copy again.
            if (fs::equivalent(entry.path(), destination_root, error)) continue;
            // A folder that already exists is no error here, so two trees merge.
            fs::create_directories(target, error);
            if (error) return fail(error.message());
            if (auto copied = copy_tree(entry.path(), target, destination_root, staging); !copied) return copied;
            continue;
        }
        if (fs::exists(fs::symlink_status(target, error))) continue;  // never overwrite
        if (auto copied = copy_file_atomically(entry.path(), target, staging); !copied) {
            return fail("Could not copy " + entry.path().string() + ": " + copied.error());
        }
    }
    return {};
}

}  // namespace

Result<void> copy_folder_recursive(const fs::path& source, const fs::path& destination) {
    // The destination serves both as the root that the walk must not enter and as the staging
    // folder.
    return copy_tree(source, destination, destination, destination);
}

Result<void> copy_project_media(const fs::path& old_folder, const fs::path& new_folder) {
    std::error_code error;
    // A missing old folder is a success with nothing to copy, and so is a save into the same
    // folder.
    if (!fs::exists(old_folder, error) || same_path(old_folder, new_folder)) return {};
    for (const char* name : {"audio", "samples", "assets/samples"}) {
        const fs::path from = old_folder / name;
        if (!fs::is_directory(from, error)) continue;
        const fs::path to = new_folder / name;
        // The target must exist before the walk, which creates only the subfolders it meets and
        // compares them with this root. For "assets/samples" both levels are made.
        fs::create_directories(to, error);
        if (error) return fail(error.message());
        // Staged at the top of the project folder, where the next save
        // removes what a killed copy left.
        if (auto copied = copy_tree(from, to, to, new_folder); !copied) return copied;
    }
    return {};
}

}  // namespace velmora
