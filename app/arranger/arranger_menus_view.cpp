// The arranger's context menus: the clip menu, the loop menu on the ruler and
// the track header menu, and the image-and-text button they share with the
// tool row.

#include "app/arranger/arranger_menus_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/shell/daw_app.h"
#include "app/arranger/clip_merge_commands.h"
#include "app/shell/theme_commands.h"

namespace velmora {

namespace {

constexpr float kMenuIconSize = 12.0f;

ImU32 opaque(OpaqueColor c) { return IM_COL32(c[0], c[1], c[2], 255); }

// Drops the track colour's alpha; opaque() later sets it to 255, so icons and captions are drawn
// at full strength.
OpaqueColor menu_track_color(const DawApp& app, std::size_t track) {
    const Rgba8 colour = track_color_for(app, track);
    return {colour.r, colour.g, colour.b};
}

// The icon, rasterised for the screen's scale, tinted like its caption.
void draw_icon(DawApp& app, ImDrawList* painter, std::string_view icon, ImVec2 min, float size, ImU32 tint) {
    // A 12-unit icon on a screen scaled by 1.5 is rasterised at 18 pixels but still drawn 12 units
    // wide. Rounding up avoids stretching a smaller image, and the caller's minimum of 1 covers a
    // scale of 0.
    const int pixels = static_cast<int>(std::ceil(size * ImGui::GetIO().DisplayFramebufferScale.x));
    if (const std::optional<TextureId> texture = icon_texture(app, icon, std::max(pixels, 1))) {
        painter->AddImage(reinterpret_cast<ImTextureID>(*texture), min, ImVec2(min.x + size, min.y + size),
                          ImVec2(0, 0), ImVec2(1, 1), tint);
    }
}

// Draws one menu entry and returns true in the frame it is clicked. Being a plain button, it does
// not close the menu by itself, so it must be called inside the open popup that CloseCurrentPopup
// is to end.
bool menu_item(DawApp& app, std::string_view id, std::string_view icon, std::string_view caption,
               OpaqueColor colour) {
    const bool clicked =
        draw_icon_text_button(app, id, icon, caption, opaque(colour), kMenuIconSize, 0.0f, 0.0f, std::nullopt);
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

}  // namespace

// Submits a button without a visible label, then paints the icon and caption over it, so clicks,
// hover and the background stay with the toolkit. The width is the sum of both paddings, icon, gap
// and text: 4 + 12 + 4 + 60 + 4 gives 84, unless min_width is larger.
bool draw_icon_text_button(DawApp& app, std::string_view id, std::string_view icon, std::string_view caption, std::uint32_t tint,
                           float icon_size, float min_width, float min_height, std::optional<std::uint32_t> fill) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // A string_view need not end in a zero, so the end pointer goes along to measuring and
    // drawing.
    const char* caption_end = caption.data() + caption.size();
    // An empty caption still counts as one line high, so icon-only buttons match the height of
    // those with text.
    const ImVec2 text = caption.empty() ? ImVec2(0.0f, ImGui::GetFontSize()) : ImGui::CalcTextSize(caption.data(), caption_end);
    const ImVec2 size(
        std::max(min_width, style.FramePadding.x * 2.0f + icon_size + style.ItemInnerSpacing.x + text.x),
        std::max(min_height, style.FramePadding.y * 2.0f + std::max(icon_size, text.y)));

    // The buttons share one label, so the pushed id alone tells them apart; two with the same id
    // in one window scope would clash.
    ImGui::PushID(id.data(), id.data() + id.size());
    if (fill) ImGui::PushStyleColor(ImGuiCol_Button, *fill);
    const bool clicked = ImGui::Button("##icon_text_button", size);
    if (fill) ImGui::PopStyleColor();
    ImGui::PopID();

    // These describe the last submitted item, so they must be read before another item follows the
    // button.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float centre_y = (min.y + max.y) * 0.5f;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 icon_at(min.x + style.FramePadding.x, centre_y - icon_size * 0.5f);
    draw_icon(app, painter, icon, icon_at, icon_size, tint);
    // The caption is drawn as text, never as a format. An empty view may
    // have no characters at all, which the toolkit would measure with strlen.
    if (!caption.empty()) {
        painter->AddText(ImVec2(icon_at.x + icon_size + style.ItemInnerSpacing.x, centre_y - text.y * 0.5f), tint,
                         caption.data(), caption_end);
    }
    return clicked;
}

// Runs each frame while the menu is open and only records the choice; the project is left as it
// is, so the clip pointer found below stays valid to the end.
void draw_clip_context_menu(DawApp& app, std::uint64_t clip_id, std::size_t track, ArrangerInputRecords& records) {
    const Clip* clip = nullptr;
    if (track < app.project.tracks.size()) {
        for (const Clip& candidate : app.project.tracks[track].clips) {
            if (candidate.id == clip_id) clip = &candidate;
        }
    }
    // The clip may have gone while its menu was open; the menu then has no entries.
    if (!clip) return;
    const OpaqueColor colour = menu_track_color(app, track);
    const bool in_selection = app.selected_clips.contains(clip_id);
    const bool has_link = clip->link_id.has_value();

    // Follows the rule in clone_clips_from_menu: the whole selection is cloned only when it holds
    // this clip. With a different clip selected, the caption stays singular and this clip alone is
    // cloned.
    const char* clone_caption = in_selection && app.selected_clips.size() > 1 ? "Clone Selected Clips" : "Clone Clip";
    const auto choose = [&](ClipMenuItem item) { records.clip_menu_choice = ClipMenuChoice{item, track, clip_id}; };
    if (menu_item(app, "clip_menu_clone", "copy.svg", clone_caption, colour)) choose(ClipMenuItem::Clone);
    if (has_link && menu_item(app, "clip_menu_unique", "link-2.svg", "Make Unique", colour))
        choose(ClipMenuItem::MakeUnique);
    // Merging works on the selection rather than on the clicked clip, so the clip must belong to
    // it. A disabled button never reports a click, and EndDisabled must run whatever the condition
    // was.
    ImGui::BeginDisabled(!(in_selection && can_merge_selected_clips(app)));
    if (menu_item(app, "clip_menu_merge", "git-merge.svg", "Merge Clips", colour)) choose(ClipMenuItem::Merge);
    ImGui::EndDisabled();
    // Deletion has its own record because it is carried out later than the other clip choices,
    // after the selection changes.
    if (menu_item(app, "clip_menu_delete", "trash-2.svg", "Delete Clip", colour)) records.clip_delete = clip_id;
}

void draw_loop_menu(DawApp& app, std::optional<CanvasPoint> position, float origin_x, float pixels_per_beat,
                    OpaqueColor colour, ArrangerInputRecords& records) {
    if (!position) {
        ImGui::TextUnformatted("No cursor position");
        return;
    }
    // Uses the position from when the menu opened, as the pointer has since moved to an entry.
    // With beat 0 at x 160 and 22 pixels per beat, x 380 gives beat 10; the beat is not snapped.
    const float beat = pixel_to_beat(position->x, origin_x, pixels_per_beat);
    struct Item {
        LoopMenuItem item;
        const char* id;
        const char* icon;
        const char* caption;
    };
    static constexpr Item kItems[] = {
        {LoopMenuItem::SetStart, "loop_menu_start", "flag.svg", "Set Loop Start"},
        {LoopMenuItem::SetEnd, "loop_menu_end", "flag.svg", "Set Loop End"},
        {LoopMenuItem::MovePointHere, "loop_menu_move", "move.svg", "Move Loop Point Here"},
        {LoopMenuItem::Clear, "loop_menu_clear", "x.svg", "Clear Loop"},
    };
    for (const Item& item : kItems) {
        if (menu_item(app, item.id, item.icon, item.caption, colour))
            records.loop_menu_choice = LoopMenuChoice{item.item, beat};
    }
}

// Offers every entry whatever the track's place in the list; carry_out_track_menu_action ignores
// Move Up on the first track and Move Down on the last. The captions double as button ids, so they
// must differ from each other.
void draw_track_header_menu(std::size_t track, ArrangerInputRecords& records) {
    struct Item {
        TrackMenuItem item;
        const char* caption;
        bool separator_after;
    };
    static constexpr Item kItems[] = {
        {TrackMenuItem::CloneTrack, "Clone Track Only", false},
        {TrackMenuItem::DuplicateTrack, "Duplicate Track With Clips", false},
        {TrackMenuItem::DeleteTrack, "Delete Track", true},
        {TrackMenuItem::MoveUp, "Move Up", false},
        {TrackMenuItem::MoveDown, "Move Down", true},
        {TrackMenuItem::ToggleSolo, "Solo", false},
        {TrackMenuItem::ToggleMute, "Mute", false},
    };
    for (const Item& item : kItems) {
        if (ImGui::Button(item.caption)) {
            records.track_menu_action = TrackMenuAction{item.item, track};
            ImGui::CloseCurrentPopup();
        }
        if (item.separator_after) ImGui::Separator();
    }
}

}  // namespace velmora
