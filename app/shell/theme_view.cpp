/*
 * Keeps everything the toolkit draws in one colour convention, premultiplied alpha, and paints the
 * wallpaper, outlined text and logo in it. The font atlas is converted once at start. Then, in
 * each frame, apply_theme installs converted style colours and paint_background queues the
 * callback that changes the renderer's blending. These parts depend on each other: converted
 * colours under straight-alpha blending would come out too dark, and unconverted ones under
 * premultiplied blending too bright. Wallpaper state lives in the application object, and its
 * loading is left to the theme commands.
 */
#include "app/shell/theme_view.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>

#include <cfloat>
#include <array>

#include "app/shell/daw_app.h"
#include "app/shell/theme.h"
#include "app/shell/theme_commands.h"

namespace velmora {
namespace {

// Only the scale changes, bytes to 0..1; an Rgba8 is premultiplied already, so alpha is not
// applied here.
ImVec4 to_vec4(Rgba8 c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// For the toolkit's own straight-alpha colours: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
ImVec4 premultiplied(const ImVec4& c) { return ImVec4(c.x * c.w, c.y * c.w, c.z * c.w, c.w); }

// Two slots, because Extreme and Selection each set two toolkit colours.
struct RoleColors {
    ThemeRole role;
    std::array<ImGuiCol, 2> colors;  // ImGuiCol_COUNT: unused
};

// Which of the toolkit's colours play each role.
constexpr RoleColors kRoleColors[] = {
    {ThemeRole::FloatingWindow, {ImGuiCol_PopupBg, ImGuiCol_COUNT}},
    {ThemeRole::Panel, {ImGuiCol_WindowBg, ImGuiCol_COUNT}},
    {ThemeRole::Faint, {ImGuiCol_TableRowBgAlt, ImGuiCol_COUNT}},
    {ThemeRole::Extreme, {ImGuiCol_FrameBg, ImGuiCol_ScrollbarBg}},
    {ThemeRole::Text, {ImGuiCol_Text, ImGuiCol_COUNT}},
    {ThemeRole::WidgetIdle, {ImGuiCol_Button, ImGuiCol_COUNT}},
    {ThemeRole::WidgetHovered, {ImGuiCol_ButtonHovered, ImGuiCol_COUNT}},
    {ThemeRole::WidgetActive, {ImGuiCol_ButtonActive, ImGuiCol_COUNT}},
    {ThemeRole::Selection, {ImGuiCol_TextSelectedBg, ImGuiCol_Header}},
    {ThemeRole::SelectionOutline, {ImGuiCol_NavHighlight, ImGuiCol_COUNT}},
};

// Runs in the renderer before any panel's triangles: the renderer set its
// straight-alpha blending already and keeps whatever a callback sets.
void use_premultiplied_blending(const ImDrawList*, const ImDrawCmd*) {
    // The source factor is ONE because the colour already carries its alpha. With GL_SRC_ALPHA,
    // white at half alpha, stored as 128, would add only about 64.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The lists after this one are not uploaded yet.
    if (ImDrawData* draw_data = ImGui::GetDrawData()) clear_transparent_vertices(*draw_data);
}

// The toolkit places text by its top left corner, so the anchor becomes a shift by the text's
// size. A 40 × 10 text centred both ways on (100, 50) starts at (80, 45); Left and Top shift
// nothing.
ImVec2 anchored_origin(const ImVec2& position, TextAnchor anchor, const ImVec2& size) {
    ImVec2 origin = position;
    if (anchor.horizontal == HorizontalAnchor::Center) origin.x -= size.x * 0.5f;
    if (anchor.horizontal == HorizontalAnchor::Right) origin.x -= size.x;
    if (anchor.vertical == VerticalAnchor::Center) origin.y -= size.y * 0.5f;
    if (anchor.vertical == VerticalAnchor::Bottom) origin.y -= size.y;
    return origin;
}

}  // namespace

// Edits the toolkit's own buffer in place, so it must run only once per atlas: coverage 128 gives
// channels of 128 on the first pass, but 64 on a second.
void premultiply_font_atlas(ImGuiIO& io) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The atlas is white with coverage in alpha: premultiplied, each colour
    // channel equals the alpha. The renderer uploads these same pixels.
    for (int i = 0; i < width * height; ++i) {
        unsigned char* pixel = pixels + std::size_t(i) * 4;
        for (int channel = 0; channel < 3; ++channel) pixel[channel] = static_cast<unsigned char>(pixel[channel] * pixel[3] / 255);
    }
}

void apply_theme(const DawApp& app) {
    // Starts from the standard dark colours on each call. Premultiplying the installed ones
    // instead would darken translucent colours further with every frame.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    for (ImVec4& color : style.Colors) color = premultiplied(color);
    // Laid over the converted colours and written as they are, being premultiplied already. Going
    // through the list in order is what lets a later entry of a role replace an earlier one.
    for (const ThemeColor& themed : theme_colors(app.settings.theme, wallpaper_enabled(app))) {
        for (const RoleColors& role : kRoleColors) {
            if (role.role != themed.role) continue;
            for (ImGuiCol index : role.colors) {
                if (index != ImGuiCol_COUNT) style.Colors[index] = to_vec4(themed.color);
            }
        }
    }
    // Only the colours change; sizes and spacing stay as the context has them.
    ImGuiStyle& installed = ImGui::GetStyle();
    for (int i = 0; i < ImGuiCol_COUNT; ++i) installed.Colors[i] = style.Colors[i];
}

void paint_background(DawApp& app) {
    ImDrawList* background = ImGui::GetBackgroundDrawList();
    // The background list is rendered ahead of the windows, and the callback is first in it, so
    // the wallpaper and the panels are all blended this way. It is queued before the early returns
    // because the panels need it without a wallpaper too.
    background->AddCallback(use_premultiplied_blending, nullptr);
    if (!wallpaper_enabled(app)) {
        forget_wallpaper_texture(app);
        return;
    }
    // A failure shows no picture; the loader decides when to read again.
    if (!load_wallpaper_texture(app).ok() || !app.textures.wallpaper_texture) return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 min = viewport->Pos;
    const ImVec2 max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    // The toolkit's handle type merely carries the texture's number; it is not an address to read
    // from.
    const ImTextureID texture = reinterpret_cast<ImTextureID>(app.textures.wallpaper_texture->id());
    // The whole picture is stretched over the viewport, so its proportions follow the window's.
    background->AddImage(texture, min, max, ImVec2(0, 0), ImVec2(1, 1),
                         to_im_color(wallpaper_tint(app.settings.wallpaper_opacity)));
}

// With a source factor of ONE, a vertex such as (200, 80, 0, 0) would still add its red and green,
// leaving a bright fringe where an edge should fade out. Vertices with any alpha left are not
// touched.
void clear_transparent_vertices(ImDrawData& draw_data) {
    for (int list = 0; list < draw_data.CmdListsCount; ++list) {
        for (ImDrawVert& vertex : draw_data.CmdLists[list]->VtxBuffer) {
            if ((vertex.col & IM_COL32_A_MASK) == 0) vertex.col = 0;
        }
    }
}

TextBox paint_outlined_text(ImDrawList& painter, const ImVec2& position, TextAnchor anchor, std::string_view text,
                            ImFont* font, float font_size, Rgba8 color) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // No width limit and no wrapping, so the size is that of the text as AddText lays it out
    // below.
    const ImVec2 size = font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, begin, end);
    static const ImVec2 kOutlineOffsets[] = {{-0.75f, 0.0f}, {0.75f, 0.0f}, {0.0f, -0.75f}, {0.0f, 0.75f},
                                             {-0.6f, -0.6f}, {0.6f, -0.6f}, {-0.6f, 0.6f},  {0.6f, 0.6f}};
    // Black needs no premultiplying: its channels are 0 at any alpha.
    constexpr ImU32 kOutline = IM_COL32(0, 0, 0, 150);
    // Eight shifted copies go down first, so the coloured text covers their middle and only the
    // rim shows.
    for (const ImVec2& offset : kOutlineOffsets) {
        const ImVec2 shifted(position.x + offset.x, position.y + offset.y);
        painter.AddText(font, font_size, anchored_origin(shifted, anchor, size), kOutline, begin, end);
    }
    const ImVec2 origin = anchored_origin(position, anchor, size);
    painter.AddText(font, font_size, origin, to_im_color(color), begin, end);
    // Measured from the unshifted origin, so the outline reaches up to 0.75 beyond this box.
    return {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
}

void paint_title_logo() {
    ImFont* font = ImGui::GetFont();
    const ImVec2 strip_min = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // Reserves the strip in the layout, since letters painted straight into the draw list take no
    // space. It moves the cursor, so the strip's corner and width are read before it.
    ImGui::Dummy(ImVec2(width, kLogoHeight));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float centre_y = strip_min.y + kLogoHeight * 0.5f;
    float x = strip_min.x;
    for (std::size_t i = 0; i < kLogoText.size(); ++i) {
        const LogoLetter letter = logo_letter(ImGui::GetTime(), i);
        const char* glyph = kLogoText.data() + i;
        // One byte is one letter here, which holds while kLogoText is plain ASCII.
        const ImVec2 size = font->CalcTextSizeA(kLogoFontSize, FLT_MAX, 0.0f, glyph, glyph + 1);
        painter->AddText(font, kLogoFontSize, ImVec2(x, centre_y + letter.offset_y - size.y * 0.5f),
                         to_im_color(letter.color), glyph, glyph + 1);
        x += size.x + 1.0f;
    }
}

}  // namespace velmora
