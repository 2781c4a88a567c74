/*
 * Builds output file names from free text. The stem and each track name are cleaned and cut
 * separately, then joined with fixed separators, a number and the extension.
 */
#include "app/render/render_file_names.h"

#include "app/core/text.h"
#include "app/model/file_names.h"

namespace velmora {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte dropped. If it continues a character, the cut moves back to that
    // character's first byte: with a limit of 100 and a three-byte character at bytes 99 to 101,
    // 99 bytes remain.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string safe_render_name_part(std::string_view text) {
    std::string cleaned(text);
    for (char& c : cleaned) {
        if (is_control(static_cast<unsigned char>(c))) c = '_';
    }
    const std::string sanitized = sanitize_file_name(cleaned);
    // Trimmed after the cut, which may have left a space at the end.
    const std::string cut(trim_white(cut_utf8(sanitized, kMaxRenderNamePartBytes)));
    // A cut may leave only dots or spaces; sanitising again gives the default.
    return sanitize_file_name(cut);
}

std::string render_stem_from(std::string_view project_name, std::string_view artist, std::string_view title) {
    const std::string_view a = trim_white(artist);
    const std::string_view t = trim_white(title);
    std::string stem;
    // Blank counts as missing: an artist of spaces with the title "Dawn" gives "Dawn".
    if (!a.empty() && !t.empty()) {
        stem = std::string(a) + " - " + std::string(t);
    } else if (!t.empty()) {
        stem = t;
    } else if (!a.empty()) {
        stem = a;
    } else if (!is_blank(project_name)) {
        stem = project_name;
    } else {
        stem = "render";
    }
    return safe_render_name_part(stem);
}

std::string mix_file_name(std::string_view stem, ExportFormat format) {
    return std::string(stem) + "." + std::string(export_format_extension(format));
}

std::string stem_file_name(std::string_view stem, std::size_t position, std::string_view track_name,
                           ExportFormat format) {
    std::string number = std::to_string(position);
    // Position 3 becomes "03", while 12 and 120 stay as they are. The stem is used as given, so
    // callers pass one already made safe.
    if (number.size() < 2) number.insert(0, "0");
    return std::string(stem) + " - " + number + "_" + safe_render_name_part(track_name) + "." +
           std::string(export_format_extension(format));
}

}  // namespace velmora
