#pragma once
// Finds text by what a frame drew, the way a user finds a button by its
// caption: the glyph quads of the frame's draw lists are read back into
// lines of text with their rectangles. Buttons whose ids hide their caption
// (icon buttons, "##" ids) are found the same way.
//
//     const auto discard = find_drawn_label("Discard");   // after a frame
//     click_at(imgui, discard->centre(), [&] { draw(app); });
//
// Glyphs must be drawn at the font's own size (headings drawn larger are not
// read); a glyph cut by a clip rectangle is not read either.

#include <imgui.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

struct DrawnText {
    std::string text;
    ImVec2 min;
    ImVec2 max;
    ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};

// The character as UTF-8.
inline std::string utf8_of(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Every run of text in the last rendered frame, in draw order. Glyphs that
// follow one another on the pen line form one run; a gap of whole spaces
// becomes that many spaces.
inline std::vector<DrawnText> drawn_texts(const ImDrawData* data = ImGui::GetDrawData()) {
    std::vector<DrawnText> runs;
    if (data == nullptr) return runs;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    struct GlyphInfo {
        const ImFontGlyph* glyph;
        const ImFont* font;
    };
    std::map<std::pair<float, float>, GlyphInfo> by_uv;
    for (const ImFont* font : atlas->Fonts) {
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible) by_uv.emplace(std::pair(glyph.U0, glyph.V0), GlyphInfo{&glyph, font});
        }
    }
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        std::optional<DrawnText> run;
        float next_pen_x = 0.0f;
        float line_y = 0.0f;
        float space_advance = 0.0f;
        const auto flush = [&] {
            if (run) runs.push_back(std::move(*run));
            run.reset();
        };
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr || cmd.TextureId != atlas->TexID) {
                flush();
                continue;
            }
            // Triangles are whole; a glyph is a quad of two (corners 0 1 2, 0 2 3
            // of four fresh vertices), other shapes take any number.
            for (unsigned i = 0; i + 3 <= cmd.ElemCount;) {
                const ImDrawIdx* idx = &list->IdxBuffer[cmd.IdxOffset + i];
                const bool quad = i + 6 <= cmd.ElemCount && idx[1] == idx[0] + 1 && idx[2] == idx[0] + 2 &&
                                  idx[3] == idx[0] && idx[4] == idx[0] + 2 && idx[5] == idx[0] + 3;
                const ImDrawVert& top_left = list->VtxBuffer[idx[0] + cmd.VtxOffset];
                const ImDrawVert& bottom_right = list->VtxBuffer[idx[2] + cmd.VtxOffset];
                const auto found = quad ? by_uv.find(std::pair(top_left.uv.x, top_left.uv.y)) : by_uv.end();
                if (found == by_uv.end() || bottom_right.uv.x != found->second.glyph->U1) {
                    i += quad ? 6 : 3;
                    continue;
                }
                i += 6;
                const ImFontGlyph& glyph = *found->second.glyph;
                const float pen_x = top_left.pos.x - glyph.X0;
                const float pen_y = top_left.pos.y - glyph.Y0;
                const char32_t code = glyph.Codepoint;
                const std::string glyph_text = utf8_of(code);
                bool continues = false;
                int spaces = 0;
                if (run && std::fabs(pen_y - line_y) < 0.5f && space_advance > 0.0f) {
                    const float gap = pen_x - next_pen_x;
                    const float in_spaces = gap / space_advance;
                    spaces = static_cast<int>(std::lround(in_spaces));
                    continues = gap > -0.5f && spaces <= 4 && std::fabs(in_spaces - spaces) * space_advance < 0.5f;
                }
                if (!continues) {
                    flush();
                    run = DrawnText{{}, top_left.pos, bottom_right.pos};
                    spaces = 0;
                }
                run->text += std::string(static_cast<std::size_t>(spaces), ' ') + glyph_text;
                run->min = ImVec2(std::min(run->min.x, top_left.pos.x), std::min(run->min.y, top_left.pos.y));
                run->max = ImVec2(std::max(run->max.x, bottom_right.pos.x), std::max(run->max.y, bottom_right.pos.y));
                next_pen_x = pen_x + glyph.AdvanceX;
                line_y = pen_y;
                const ImFontGlyph* space = found->second.font->FindGlyphNoFallback(' ');
                space_advance = space != nullptr ? space->AdvanceX : 0.0f;
            }
        }
        flush();
    }
    return runs;
}

// The last run drawn with exactly this text (the topmost when windows
// overlap); none when the frame drew no such text.
inline std::optional<DrawnText> find_drawn_label(const std::string& text, const ImDrawData* data = ImGui::GetDrawData()) {
    std::optional<DrawnText> found;
    for (DrawnText& run : drawn_texts(data)) {
        if (run.text == text) found = std::move(run);
    }
    return found;
}

inline bool label_drawn(const std::string& text) { return find_drawn_label(text).has_value(); }

}  // namespace velmora::testing
