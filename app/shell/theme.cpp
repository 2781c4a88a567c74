/*
 * Works out colours from plain values: a scheme name and a wallpaper flag become a list of role
 * colours, and a time and a letter's index become that letter's tint and height. Neither function
 * keeps state or touches the toolkit, so the same arguments give the same result.
 */
#include "app/shell/theme.h"

#include <cmath>

namespace velmora {

std::vector<ThemeColor> theme_colors(std::string_view theme, bool wallpaper) {
    std::vector<ThemeColor> colors;
    if (theme == "Black") {
        colors = {
            {ThemeRole::FloatingWindow, opaque(0, 0, 0)}, {ThemeRole::Panel, opaque(0, 0, 0)},
            {ThemeRole::Faint, opaque(10, 10, 10)},       {ThemeRole::Extreme, opaque(0, 0, 0)},
            {ThemeRole::Text, opaque(245, 245, 245)},     {ThemeRole::WidgetIdle, opaque(14, 14, 14)},
            {ThemeRole::WidgetHovered, opaque(22, 22, 22)}, {ThemeRole::WidgetActive, opaque(36, 36, 36)},
            {ThemeRole::Selection, opaque(60, 60, 60)},   {ThemeRole::SelectionOutline, opaque(240, 240, 240)},
        };
    }
    // Appended last so that these win. With "Black" and a wallpaper, Panel is listed with alpha
    // 255 and then with 176, and the second stands.
    if (wallpaper) {
        colors.insert(colors.end(), {
                                        {ThemeRole::FloatingWindow, Rgba8{0, 0, 0, 208}},
                                        {ThemeRole::Panel, Rgba8{0, 0, 0, 176}},
                                        {ThemeRole::Faint, Rgba8{10, 10, 10, 176}},
                                        {ThemeRole::Extreme, Rgba8{0, 0, 0, 224}},
                                    });
    }
    return colors;
}

LogoLetter logo_letter(double seconds, std::size_t index) {
    const double phase = seconds * 2.4;
    // Truncated to an unsigned step; a negative or absurd time starts at 0.
    const std::size_t step = phase > 0.0 && phase < 1e15 ? static_cast<std::size_t>(phase) : 0;
    // At 1 second the phase is 2.4 and the step 2, so letter 3 takes palette entry 5 and sits at 2
    // × sin(3.9), about -1.4.
    return {logo_palette(step + index), static_cast<float>(2.0 * std::sin(phase + 0.5 * double(index)))};
}

}  // namespace velmora
