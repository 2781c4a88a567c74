/*
 * Carries a plug-in's editor view through its life: created from the controller, attached to an
 * X11 window, sized, focused and serviced, then closed or ended. The record's `attached` flag
 * decides whether the view is serviced and whether closing has anything to remove. Closing keeps
 * the view and its frame for another attach, while ending releases both. Size travels two ways:
 * the host tells the view through onSize, and the view's own requests wait in the frame until they
 * are taken.
 */
#include "app/plugins/vst3/vst3_editor.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/core/app_error.h"
#include "app/core/logging.h"
#include "app/plugins/vst3/vst3_instance.h"

namespace velmora {

using vst3::kPlatformTypeX11EmbedWindowID;
using vst3::kResultOk;

// The flag and the optionals are exchanged because a plain move would leave the source's values
// set: a moved bool is only copied, and a moved optional stays engaged.
Vst3EditorView::Vst3EditorView(Vst3EditorView&& other) noexcept
    : view(std::move(other.view)),
      frame(std::move(other.frame)),
      attached(std::exchange(other.attached, false)),
      attach_failure(std::exchange(other.attach_failure, std::nullopt)),
      told_size(std::exchange(other.told_size, std::nullopt)) {}

Vst3EditorView& Vst3EditorView::operator=(Vst3EditorView&& other) noexcept {
    if (this == &other) return *this;
    // The old view is ended while the record still holds it, so it gets its `removed` call before
    // its release. The self-assignment test above keeps a record from ending the view it is about
    // to keep.
    end_vst3_view(*this);
    view = std::move(other.view);
    frame = std::move(other.frame);
    attached = std::exchange(other.attached, false);
    attach_failure = std::exchange(other.attach_failure, std::nullopt);
    told_size = std::exchange(other.told_size, std::nullopt);
    return *this;
}

Vst3EditorView::~Vst3EditorView() { end_vst3_view(*this); }

VELMORA_VST3_CALLS_PLUGIN std::optional<Vst3EditorView> create_vst3_editor_view(Vst3Instance& instance) {
    const vst3::ComPtr<vst3::IEditController> controller = instance.edit_controller();
    if (!controller) return std::nullopt;
    vst3::IPlugView* view = controller->createView("editor");
    if (!view) {
        log_target(kLogVst3)->error("VST3 createView returned null");
        return std::nullopt;
    }
    // createView returns a reference that already belongs to the caller, so it is adopted without
    // adding another.
    return Vst3EditorView(vst3::ComPtr<vst3::IPlugView>::adopt(view));
}

VELMORA_VST3_CALLS_PLUGIN Result<void> attach_vst3_view(Vst3EditorView& record, unsigned long parent) {
    if (record.attached) return {};
    if (record.attach_failure) return Failure{*record.attach_failure};
    if (!record.view) return fail(plugin_error("VST3 view attach failed"));
    // Stores the message as well as returning it; the next call then stops at the `attach_failure`
    // test before reaching the plug-in.
    const auto refuse = [&](const char* text) -> Result<void> {
        record.attach_failure = plugin_error(text).display();
        return Failure{*record.attach_failure};
    };

    auto log = log_target(kLogVst3);
    const vst3::tresult supported = record.view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID);
    log->info("VST3 isPlatformTypeSupported({}) -> {}", kPlatformTypeX11EmbedWindowID, supported);
    if (supported != kResultOk) return refuse("VST3 view does not support X11EmbedWindowID");

    // The frame is set before `attached`, since a view may register its timers and descriptors
    // from inside that call. A later attach finds the frame still in place and reuses it.
    if (!record.frame) {
        record.frame = vst3::make_com<vst3::HostPlugFrame>();
        record.view->setFrame(record.frame.get());
    }

    // The XID travels in the pointer, as the platform type prescribes.
    void* window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent));
    const vst3::tresult attached = record.view->attached(window, kPlatformTypeX11EmbedWindowID);
    log->info("VST3 view attached({}) -> {}", kPlatformTypeX11EmbedWindowID, attached);
    if (attached != kResultOk) {
        // A view that got as far as registering callbacks before refusing
        // must not have them called for a view that is not there.
        record.frame->drop_registrations();
        return refuse("VST3 view attach failed");
    }
    record.attached = true;
    // Forgetting the size makes the next fit tell the view its size, even if the window is as
    // large as before the view was closed.
    record.told_size.reset();
    return {};
}

VELMORA_VST3_CALLS_PLUGIN void close_vst3_view(Vst3EditorView& record) {
    // Cleared ahead of the early return: a view that refused to attach is not attached, and this
    // is what allows it another attempt.
    record.attach_failure.reset();
    if (!record.attached || !record.view) return;
    record.view->onFocus(false);
    // `removed` runs while the registrations still exist, so the view can unregister its own
    // handlers; what it leaves is dropped afterwards.
    record.view->removed();
    record.attached = false;
    if (record.frame) record.frame->drop_registrations();
}

VELMORA_VST3_CALLS_PLUGIN void end_vst3_view(Vst3EditorView& record) {
    if (!record.view) return;
    close_vst3_view(record);
    // The view goes before the frame, because it was given the frame's pointer and may still call
    // it while being released.
    record.view.reset();
    // Anything the view registered while it was being released goes too.
    if (record.frame) record.frame->drop_registrations();
    record.frame.reset();
    record.told_size.reset();
}

VELMORA_VST3_CALLS_PLUGIN std::optional<vst3::ViewSize> vst3_view_size(const Vst3EditorView& record) {
    if (!record.view) return std::nullopt;
    vst3::ViewRect rect{};
    if (record.view->getSize(&rect) != kResultOk) return std::nullopt;
    return vst3::rect_size(rect);
}

VELMORA_VST3_CALLS_PLUGIN vst3::tresult resize_vst3_view(Vst3EditorView& record, std::uint32_t width,
                                                         std::uint32_t height) {
    if (!record.view) return vst3::kResultFalse;
    // Sides beyond the signed range are the largest the view can be told.
    const auto side = [](std::uint32_t value) {
        return static_cast<std::int32_t>(std::min<std::uint32_t>(value, INT32_MAX));
    };
    vst3::ViewRect rect{0, 0, side(width), side(height)};
    // The size is kept as asked, not as clamped. With a clamped copy, a width of 3000000000 would
    // differ from the window's at each comparison, and the view would be told again every frame.
    record.told_size = vst3::ViewSize{width, height};
    const vst3::HostPlugFrame::OnSizeScope scope(record.frame.get());
    return record.view->onSize(&rect);
}

void fit_vst3_view_to_child(Vst3EditorView& record, std::uint32_t width, std::uint32_t height) {
    // An empty `told_size` equals no size, so the first fit after an attach goes through.
    if (record.told_size == vst3::ViewSize{width, height}) return;
    resize_vst3_view(record, width, height);
}

std::optional<vst3::ViewSize> take_vst3_view_request(Vst3EditorView& record) {
    return record.frame ? record.frame->take_requested_size() : std::nullopt;
}

VELMORA_VST3_CALLS_PLUGIN void set_vst3_view_focus(Vst3EditorView& record, bool focused) {
    if (record.view) record.view->onFocus(focused ? 1 : 0);
}

void service_vst3_view(Vst3EditorView& record) {
    if (record.frame && record.attached) record.frame->service();
}

EditorWakeSources vst3_view_wake_sources(const Vst3EditorView& record) {
    if (!record.frame || !record.attached) return {};
    return {record.frame->next_timer_due(), record.frame->watched_descriptors()};
}

}  // namespace velmora
