#pragma once
// A VST3 plug-in's editor view embedded in an X11 window the host owns: the
// host's record of the view and the operations that create, attach, size,
// focus, service and end it. UI thread only.
//
// A view never outlives its window: before the code that owns the windows
// destroys them it ends the view with `end_vst3_view` (`removed`, then the
// view and everything it registered are released). The view also must not
// outlive the instance it came from: its code lives in the instance's module.

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/result.h"
#include "app/plugins/editor_wake.h"
#include "app/plugins/vst3/abi.h"
#include "app/plugins/vst3/com_object.h"
#include "app/plugins/vst3/host_plug_frame.h"

namespace velmora {

class Vst3Instance;

struct Vst3EditorView {
    Vst3EditorView() = default;
    explicit Vst3EditorView(vst3::ComPtr<vst3::IPlugView> plug_view) : view(std::move(plug_view)) {}
    // A moved-from record is empty; a record assigned over ends its own view
    // first, as destroying it would.
    Vst3EditorView(Vst3EditorView&& other) noexcept;
    Vst3EditorView& operator=(Vst3EditorView&& other) noexcept;
    ~Vst3EditorView();

    vst3::ComPtr<vst3::IPlugView> view;
    // Handed to the view at its first attach and kept until the view ends.
    vst3::ComPtr<vst3::HostPlugFrame> frame;
    bool attached = false;
    // The error of a failed attach, returned again without asking the
    // plug-in until the view is closed: one attempt per opening of the
    // window, not one per frame.
    std::optional<std::string> attach_failure;
    // The child window's size as the view was last told it (onSize).
    std::optional<vst3::ViewSize> told_size;
};

// The instance's editor view; none when it has no edit controller or its
// controller gives no view.
std::optional<Vst3EditorView> create_vst3_editor_view(Vst3Instance& instance);

// Attaches the view to the X11 window `parent` (its XID).
Result<void> attach_vst3_view(Vst3EditorView& record, unsigned long parent);

// Takes the focus from an attached view and removes it from its window; the
// timers and descriptors it left registered are released and never called.
// The record stays and can be attached again.
void close_vst3_view(Vst3EditorView& record);

// Closes the view and releases it with its frame; the record is empty after.
// Call it before the view's window is destroyed.
void end_vst3_view(Vst3EditorView& record);

// The view's size in 64 bits; none when the view does not answer.
std::optional<vst3::ViewSize> vst3_view_size(const Vst3EditorView& record);

// Tells the view its size (onSize at the origin); the view's result.
vst3::tresult resize_vst3_view(Vst3EditorView& record, std::uint32_t width, std::uint32_t height);

// Tells the view the size of the child window it sits in, only when that
// size changed since it was last told: telling it an unchanged size every
// frame would undo the view's own resize requests.
void fit_vst3_view_to_child(Vst3EditorView& record, std::uint32_t width, std::uint32_t height);

// The size the view last asked for through its frame; taking clears it.
std::optional<vst3::ViewSize> take_vst3_view_request(Vst3EditorView& record);

void set_vst3_view_focus(Vst3EditorView& record, bool focused);

// Calls the view's due timers and ready descriptors. The window code calls
// it each frame on the UI thread, without holding the instance's lock.
void service_vst3_view(Vst3EditorView& record);

// The view's next due timer and the descriptors it watches, for the frame
// wait; none for a view that service_vst3_view would not service (no frame,
// or not attached), as its timers would never move on.
EditorWakeSources vst3_view_wake_sources(const Vst3EditorView& record);

}  // namespace velmora
