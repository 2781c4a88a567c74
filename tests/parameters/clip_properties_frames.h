#pragma once
// The audio clip properties block drawn in headless frames (no window, no
// GL) and applied right after it as its host applies it, with the pointer
// and keys a test sets.

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "app/parameters/audio_clip_properties_commands.h"
#include "app/parameters/audio_clip_properties_view.h"
#include "piano_roll/piano_frames.h"

namespace velmora::testing {

class ClipPropertiesFrames : public PianoFrames {
protected:
    AudioClipPropertiesInputs inputs;
    // The block's output of the last frame.
    AudioClipPropertiesResult last;
    // The last analysis request any frame returned.
    std::optional<ClipAnalysisRequest> requested;
    // Whether the host applies each frame's output.
    bool apply = true;

    ClipPropertiesFrames() {
        // Presses in quick succession are single clicks, never a double
        // click (which would start typing into a drag field).
        ImGui::GetIO().MouseDoubleClickTime = 0.0f;
        draw = [this] {
            ParametersRequests requests;
            last = draw_audio_clip_properties(app, inputs, requests);
            if (last.analysis) requested = last.analysis;
            if (apply) apply_audio_clip_properties(app, inputs, last);
        };
    }

    // Shows the clip at (track 0, index `clip`) of the given clips.
    void show(std::vector<Clip> clips, std::size_t clip = 0) {
        use_tracks({track_of(std::move(clips))});
        inputs.track = 0;
        inputs.clip = clip;
        inputs.key_display_format = "traditional";
        frame();
    }

    const Clip& shown() const { return app.project.tracks.at(inputs.track).clips.at(inputs.clip); }

    // The block applies its output in the frame that drew it, so a frame
    // after each gesture shows the result (and where the rows now lie).
    void click(ImVec2 position) {
        PianoFrames::click(position);
        frame();
    }

    // A click with Ctrl held: a drag field then takes typed text.
    void ctrl_click(ImVec2 position) {
        for (const bool down : {false, true, false}) {
            frame([&](ImGuiIO& io) {
                io.MousePos = position;
                io.MouseDown[0] = down;
                io.KeyCtrl = true;
            });
        }
        frame([](ImGuiIO& io) { io.KeyCtrl = false; });
    }

    // Presses at `from`, moves by `step` `steps` times, releases there.
    void drag(ImVec2 from, ImVec2 step, int steps) {
        pointer(from, false);
        pointer(from, true);
        ImVec2 at = from;
        for (int i = 0; i < steps; ++i) {
            at = ImVec2(at.x + step.x, at.y + step.y);
            pointer(at, true);
        }
        pointer(at, false);
        frame();
    }

    void type(const std::string& keys) {
        for (const char key : keys) {
            frame([&](ImGuiIO& io) { io.AddInputCharacter(static_cast<unsigned>(key)); });
        }
    }

    // Where the text the last frame drew lies; fails the test without it.
    ImVec2 at_label(const std::string& text) const {
        const std::optional<DrawnText> found = find_drawn_label(text);
        EXPECT_TRUE(found) << "no \"" << text << "\" drawn";
        return found ? found->centre() : ImVec2(-100.0f, -100.0f);
    }

    // A point `dx` right of the end of a row's label: on the row's first
    // control.
    ImVec2 right_of(const std::string& text, float dx) const {
        const std::optional<DrawnText> found = find_drawn_label(text);
        EXPECT_TRUE(found) << "no \"" << text << "\" drawn";
        return found ? ImVec2(found->max.x + dx, found->centre().y) : ImVec2(-100.0f, -100.0f);
    }

    // The middle of the built-in icon the last frame drew at 12 points.
    ImVec2 at_icon(const std::string& icon) const {
        const auto texture = app.textures.icon_textures.find({icon, 12});
        EXPECT_TRUE(texture != app.textures.icon_textures.end() && texture->second) << icon << " not drawn";
        if (texture == app.textures.icon_textures.end() || !texture->second) return {-100.0f, -100.0f};
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (reinterpret_cast<TextureId>(cmd.TextureId) != texture->second->id() || cmd.ElemCount < 3) continue;
                const ImDrawVert& a = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset] + cmd.VtxOffset];
                const ImDrawVert& c = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + 2] + cmd.VtxOffset];
                return ImVec2((a.pos.x + c.pos.x) * 0.5f, (a.pos.y + c.pos.y) * 0.5f);
            }
        }
        ADD_FAILURE() << icon << " not in the frame";
        return {-100.0f, -100.0f};
    }
};

}  // namespace velmora::testing
