#pragma once
// The colour scheme as a list of colours that replace the toolkit's standard
// dark ones, by the role each plays; the view applies them to the toolkit.

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/shell/track_colors.h"

namespace velmora {

enum class ThemeRole {
    FloatingWindow,    // popups and floating windows
    Panel,             // the panels' background
    Faint,             // alternating rows
    Extreme,           // text fields and other sunken areas
    Text,
    WidgetIdle,        // a widget's fill at rest
    WidgetHovered,
    WidgetActive,      // while it is clicked
    Selection,         // selected text and items
    SelectionOutline,
};

struct ThemeColor {
    ThemeRole role;
    Rgba8 color;  // premultiplied
};

// In order; a later entry of a role replaces an earlier one. "Black" (exactly)
// darkens the standard style; any other name keeps it. A wallpaper makes the
// backgrounds translucent so it shows through every panel.
std::vector<ThemeColor> theme_colors(std::string_view theme, bool wallpaper);

// The logo: the product name, each letter waving on its own phase and
// stepping through the logo palette.
inline constexpr std::string_view kLogoText = "Velmora";
inline constexpr float kLogoFontSize = 28.0f;
inline constexpr float kLogoHeight = 44.0f;
struct LogoLetter {
    Rgba8 color;
    float offset_y = 0.0f;  // from the strip's vertical centre
};
LogoLetter logo_letter(double seconds, std::size_t index);

}  // namespace velmora
