#pragma once
// The names of a render's output files, built from the project's metadata and
// track names. Those texts come from a project file and may hold anything, so
// each part is made safe as one file name before it is used.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/render/render_job.h"

namespace velmora {

// Longest name part in bytes: a stem file's name holds two parts plus its
// number and extension, and the name of its temporary file adds
// kTemporaryNameExtraBytes (unfinished_writes.h); that has to stay within the
// 255 bytes a Linux file name may have.
inline constexpr std::size_t kMaxRenderNamePartBytes = 100;

// The text as one file name: the project sanitiser's replacements, plus NUL
// and control characters as "_", trimmed, and cut to at most
// kMaxRenderNamePartBytes without splitting a UTF-8 sequence.
std::string safe_render_name_part(std::string_view text);

// "artist - title", the title, the artist, the project name, or "render";
// then made safe.
std::string render_stem_from(std::string_view project_name, std::string_view artist, std::string_view title);

// "<stem>.<ext>".
std::string mix_file_name(std::string_view stem, ExportFormat format);

// "<stem> - <NN>_<track name>.<ext>", with the position counted from 1 and
// at least two digits.
std::string stem_file_name(std::string_view stem, std::size_t position, std::string_view track_name,
                           ExportFormat format);

}  // namespace velmora
