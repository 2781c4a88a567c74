/*
 * Drives a plug-in's editor through its clap.gui extension on X11. Opening tries the embedded mode
 * first when there is a parent window and the plug-in supports it, and goes on to a floating
 * window if the embedded GUI could not be made. A GUI that was made but refuses to show ends the
 * open with an error instead. The steps share the instance's ClapGuiState: created is set as soon
 * as the plug-in's create succeeds, and show, hide and destroy do nothing without it. Destroying
 * resets that state and then drops the timers and descriptors still registered.
 */
#include "app/plugins/clap/clap_gui.h"

#include <clap/ext/gui.h>

#include <cstdio>
#include <string>

#include "app/core/app_error.h"
#include "app/core/logging.h"
#include "app/plugins/clap/clap_instance.h"

namespace velmora {

namespace {

// Log text only: a size of 800 by 600 reads Some((800, 600)), an absent one None.
std::string size_text(const std::optional<std::pair<std::uint32_t, std::uint32_t>>& size) {
    if (!size) return "None";
    return "Some((" + std::to_string(size->first) + ", " + std::to_string(size->second) + "))";
}

// A missing or refusing get_size leaves the stored size as it was, so 0 by 0 is not stored for a
// plug-in that gave no answer.
void read_size(ClapInstance& instance, const clap_plugin_gui_t& gui) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (gui.get_size && gui.get_size(instance.plugin(), &width, &height)) instance.gui().size = std::pair{width, height};
}

// Here and in the two helpers below, a function the plug-in left null counts as a refusal, so
// callers need no null checks of their own.
bool api_supported(ClapInstance& instance, const clap_plugin_gui_t& gui, bool floating) {
    return gui.is_api_supported && gui.is_api_supported(instance.plugin(), CLAP_WINDOW_API_X11, floating);
}

bool created(ClapInstance& instance, const clap_plugin_gui_t& gui, bool floating) {
    return gui.create && gui.create(instance.plugin(), CLAP_WINDOW_API_X11, floating);
}

bool shown(ClapInstance& instance, const clap_plugin_gui_t& gui) {
    return gui.show && gui.show(instance.plugin());
}

void report_opened(const ClapInstance& instance, const char* mode) {
    std::fprintf(stderr, "CLAP GUI open ok: id=%s mode=%s size=%s\n", instance.id().c_str(), mode,
                 size_text(instance.gui().size).c_str());
}

Failure show_refused() { return fail(AppError{AppError::Kind::Other, "Failed to show plugin window"}); }

// NotMade leaves no GUI behind, so the floating mode may still be tried. ShowRefused leaves a
// created one, and a second create on top of it is not allowed, so the caller must stop there.
enum class Embedding { Opened, NotMade, ShowRefused };

// Runs create, set_parent, get_size and show in that order. The parent and the visible flag are
// recorded only after show succeeded, so a refused show leaves created set, visible false and no
// parent.
Embedding open_embedded(ClapInstance& instance, const clap_plugin_gui_t& gui, unsigned long parent_window) {
    const auto log = log_target(kLogClapHost);
    const std::string& id = instance.id();
    log->info("clap_plugin_gui->create begin id={} mode=embedded", id);
    if (!created(instance, gui, false)) return Embedding::NotMade;
    ClapGuiState& state = instance.gui();
    // Set before the remaining steps can fail, so that destroy_clap_gui can end a GUI whose show
    // is refused.
    state.created = true;
    log->info("clap_plugin_gui->set_parent begin id={}", id);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent_window;
    if (!gui.set_parent || !gui.set_parent(instance.plugin(), &window)) {
        // The plug-in already made its GUI for the embedded mode. It has to go before the floating
        // try, which calls create again.
        if (gui.destroy) gui.destroy(instance.plugin());
        state.created = false;
        return Embedding::NotMade;
    }
    read_size(instance, gui);
    log->info("clap_plugin_gui->show begin id={}", id);
    if (!shown(instance, gui)) return Embedding::ShowRefused;
    state.parent = parent_window;
    state.visible = true;
    report_opened(instance, "embedded");
    return Embedding::Opened;
}

}  // namespace

Result<void> open_clap_gui(ClapInstance& instance, unsigned long parent_window) {
    // The GUI calls of the standard belong to the main thread, so the thread is checked before the
    // plug-in is touched.
    instance.host_requests().threads.expect_main_thread("open_clap_gui");
    const auto log = log_target(kLogClapHost);
    const std::string& id = instance.id();
    const clap_plugin_gui_t* gui = instance.gui_extension();
    if (!gui) {
        log->error("CLAP GUI open fail: id={} reason=no_gui_ext", id);
        return fail(plugin_error("CLAP GUI not supported"));
    }
    // A second GUI is not allowed by the standard: one left over (a refused
    // show) is ended first, so this open starts from no GUI.
    if (instance.gui().created) destroy_clap_gui(instance);
    log->info("CLAP GUI open start: id={} parent_window={:#x}", id, parent_window);

    if (parent_window != 0 && api_supported(instance, *gui, false)) {
        // Opened and ShowRefused both end the call here. NotMade leaves the switch and goes on to
        // the floating try with no GUI in existence.
        switch (open_embedded(instance, *gui, parent_window)) {
            case Embedding::Opened: return {};
            case Embedding::ShowRefused: return show_refused();
            case Embedding::NotMade: break;
        }
    }
    if (api_supported(instance, *gui, true)) {
        log->info("clap_plugin_gui->create begin id={} mode=floating", id);
        if (!created(instance, *gui, true)) return fail(AppError{AppError::Kind::Other, "Failed to create plugin GUI"});
        // Stays set if show refuses below, so the next open or the unload destroys this GUI.
        instance.gui().created = true;
        read_size(instance, *gui);
        log->info("clap_plugin_gui->set_window begin id={}", id);
        log->info("clap_plugin_gui->show begin id={}", id);
        if (!shown(instance, *gui)) return show_refused();
        instance.gui().visible = true;
        report_opened(instance, "floating");
        return {};
    }
    // Also reached when embedding was supported but could not be made and the plug-in has no
    // floating mode.
    log->error("CLAP GUI open fail: id={} reason=x11_unsupported", id);
    return fail(plugin_error("CLAP GUI does not support X11"));
}

void show_clap_gui(ClapInstance& instance) {
    const clap_plugin_gui_t* gui = instance.gui_extension();
    ClapGuiState& state = instance.gui();
    if (!gui || !state.created || state.visible) return;
    if (gui->show) gui->show(instance.plugin());
    state.visible = true;
    log_target(kLogClapHost)->info("CLAP GUI show: id={}", instance.id());
}

void hide_clap_gui(ClapInstance& instance) {
    const clap_plugin_gui_t* gui = instance.gui_extension();
    ClapGuiState& state = instance.gui();
    // Visibility is not checked here, so a second hide reaches the plug-in again. The GUI stays
    // created and keeps its parent and size, which lets show_clap_gui bring it back without a new
    // open.
    if (!gui || !state.created) return;
    if (gui->hide) gui->hide(instance.plugin());
    state.visible = false;
    log_target(kLogClapHost)->info("CLAP GUI hide: id={}", instance.id());
}

void destroy_clap_gui(ClapInstance& instance) {
    const clap_plugin_gui_t* gui = instance.gui_extension();
    ClapGuiState& state = instance.gui();
    // Makes a repeated call harmless: prepare_unload and the destructor both come here, and the
    // second finds created false.
    if (!gui || !state.created) return;
    // The plug-in's destroy runs before the registrations are released, so it can still unregister
    // its own timers and descriptors, and the count below covers just those it left.
    if (gui->destroy) gui->destroy(instance.plugin());
    // Clears size and parent along with the flags, so clap_gui_size gives nothing until a later
    // open or resize request sets it.
    state = ClapGuiState{};
    // What the editor registered and did not unregister would otherwise call
    // into a GUI that no longer exists.
    const std::size_t left = instance.host_requests().main_thread.release_all();
    const auto log = log_target(kLogClapHost);
    if (left > 0) log->info("CLAP GUI destroy: id={} released {} registrations left behind", instance.id(), left);
    log->info("CLAP GUI destroy: id={}", instance.id());
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> clap_gui_size(const ClapInstance& instance) {
    return instance.gui().size;
}
bool clap_gui_visible(const ClapInstance& instance) { return instance.gui().visible; }
bool clap_gui_has_parent(const ClapInstance& instance) { return instance.gui().parent.has_value(); }

}  // namespace velmora
