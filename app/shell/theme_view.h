#pragma once
// The window's look: the colour scheme, the wallpaper behind every panel,
// premultiplied drawing, outlined text and the About window's logo.
//
// Every colour is drawn premultiplied: the renderer blends with (ONE,
// ONE_MINUS_SRC_ALPHA), the font atlas and the toolkit's own colours are
// premultiplied to match, so colours with channels above alpha (an additive
// glow such as a clip body (r, g, b, 70)) draw as given.

#include <string_view>

#include "app/shell/track_colors.h"

struct ImDrawList;
struct ImFont;
struct ImGuiIO;
struct ImDrawData;
struct ImVec2;

namespace velmora {

struct DawApp;

// Premultiplies the font atlas; call once its fonts are added, before the
// renderer uploads it (before the first frame).
void premultiply_font_atlas(ImGuiIO& io);

// Builds the style from the settings' scheme and installs it, premultiplied;
// every frame.
void apply_theme(const DawApp& app);

// Every frame, after apply_theme and before any panel: switches the renderer
// to premultiplied blending for the frame, then paints the wallpaper over the
// whole window (or forgets it when none is set).
void paint_background(DawApp& app);

// Vertices the toolkit fades to transparency keep their colour (an additive
// colour under premultiplied blending); they become fully transparent.
void clear_transparent_vertices(ImDrawData& draw_data);

enum class HorizontalAnchor { Left, Center, Right };
enum class VerticalAnchor { Top, Center, Bottom };
struct TextAnchor {
    HorizontalAnchor horizontal = HorizontalAnchor::Left;
    VerticalAnchor vertical = VerticalAnchor::Top;
};

struct TextBox {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

// The text with a dark outline, readable on any colour; the box of the text
// itself. The text is drawn as it is, never read as a format.
TextBox paint_outlined_text(ImDrawList& painter, const ImVec2& position, TextAnchor anchor, std::string_view text,
                            ImFont* font, float font_size, Rgba8 color);

// The product name in waving rainbow letters over the full available width.
void paint_title_logo();

}  // namespace velmora
