/*
 * Implements an editor view that draws nothing and logs what the host does with it. create_view
 * makes a View; attached then obtains the host's run loop and registers a timer and a pipe
 * descriptor, both served by a separate Callbacks object, and removed takes them back. The timer
 * writes to the pipe, which wakes the descriptor handler. View and Callbacks are counted
 * separately but share one ViewState, whose flags tell a late callback from a timely one. Switches
 * read through view_switch make the view misbehave on request.
 */
#include "probe_view.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "probe_env.h"
#include "probe_log.h"
#include "probe_object.h"

namespace velmora::probe {
namespace {

constexpr uint64_t kTimerMilliseconds = 10;

// What the view and its callbacks share: the callbacks may outlive the view
// when a host keeps them, and must then still know it is gone.
struct ViewState {
    int instance = 0;
    bool attached = false;
    bool removed = false;
    bool destroyed = false;
    int pipe_read = -1;
    int pipe_write = -1;

    // Runs when the last of View and Callbacks lets go, so a handler the host still holds never
    // works on a closed, perhaps reused, descriptor number. -1 marks an end that was never opened.
    ~ViewState() {
        if (pipe_read >= 0) ::close(pipe_read);
        if (pipe_write >= 0) ::close(pipe_write);
    }
    bool live() const { return attached && !removed && !destroyed; }
};

void note_state(const ViewState& state, const char* call, const std::string& details) {
    std::string text = format("instance=%d", state.instance);
    if (!details.empty()) text += " " + details;
    log_line(call, text);
}

// ---- timer and descriptor handlers --------------------------------------

struct Callbacks {
    // One slot per interface, both pointing back to the same object and sharing one count. They
    // hold no usable values until register_callbacks fills them.
    InterfaceSlot<Callbacks> timer_slot;
    InterfaceSlot<Callbacks> event_slot;
    // The initial reference belongs to the view, which gives it up in its destructor.
    std::atomic<uint32_t> refs{1};
    std::shared_ptr<ViewState> state;
};

void* find_interface(Callbacks& callbacks, const v3_tuid iid) {
    // The base interface is answered with the timer slot whichever slot was asked, because an
    // object must show one identity through all its interfaces.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_timer_handler_iid)) {
        return &callbacks.timer_slot;
    }
    if (v3_tuid_match(iid, v3_event_handler_iid)) return &callbacks.event_slot;
    return nullptr;
}

void note(const Callbacks& callbacks, const char* call, const std::string& details) {
    note_state(*callbacks.state, (std::string("handlers.") + call).c_str(), details);
}

void V3_API on_timer(void* self) {
    const ViewState& state = *owner_of<Callbacks>(self)->state;
    note_state(state, "timer.onTimer", format("late=%d", state.live() ? 0 : 1));
    // Keeps the descriptor readable, so its handler has something to read
    // each pass.
    if (state.pipe_write >= 0) {
        // The pipe does not block, so when it is full the byte is dropped and the host's thread is
        // not held up.
        const char byte = 't';
        (void)!::write(state.pipe_write, &byte, 1);
    }
}

void V3_API on_fd_is_set(void* self, int fd) {
    const ViewState& state = *owner_of<Callbacks>(self)->state;
    char buffer[64];
    // Drains the pipe so that it stops reporting readable until the next write. This ends only
    // because the read end is non-blocking: once empty, read returns -1 instead of waiting.
    while (state.pipe_read >= 0 && ::read(state.pipe_read, buffer, sizeof buffer) > 0) {
    }
    note_state(state, "event.onFDIsSet", format("fd_matches=%d late=%d", fd == state.pipe_read ? 1 : 0,
                                                state.live() ? 0 : 1));
}

using CallbacksCounting = Counted<Callbacks>;

// The host calls through these tables by position: the three counting functions come first, then
// the interface's own.
const v3_timer_handler_cpp kTimerTable = {
    {&CallbacksCounting::query_interface, &CallbacksCounting::add_ref, &CallbacksCounting::release},
    {&on_timer},
};
const v3_event_handler_cpp kEventTable = {
    {&CallbacksCounting::query_interface, &CallbacksCounting::add_ref, &CallbacksCounting::release},
    {&on_fd_is_set},
};

// ---- the view -----------------------------------------------------------

struct View {
    InterfaceSlot<View> view_slot;
    std::atomic<uint32_t> refs{1};
    std::shared_ptr<ViewState> state = std::make_shared<ViewState>();
    v3_plugin_frame** frame = nullptr;
    v3_run_loop** run_loop = nullptr;
    Callbacks* callbacks = nullptr;  // one reference while the view lives
    unsigned long parent = 0;
    int32_t width = 300;
    int32_t height = 200;
    bool in_on_size = false;

    // Reached through Counted when the last reference goes. The flag is set first, so a callback
    // arriving from here on logs late=1. Releasing the callbacks drops just the view's own
    // reference; if the host still holds one, they live on with the shared state.
    ~View() {
        state->destroyed = true;
        note_state(*state, "view.destroyed", "");
        if (run_loop != nullptr) v3_cpp_obj_unref(run_loop);
        if (callbacks != nullptr) CallbacksCounting::release(&callbacks->timer_slot);
    }
};

void* find_interface(View& view, const v3_tuid iid) {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_view_iid)) return &view.view_slot;
    return nullptr;
}

void note(const View& view, const char* call, const std::string& details) {
    note_state(*view.state, (std::string("view.") + call).c_str(), details);
}

View* view_of(void* self) { return owner_of<View>(self); }

// Whether the X11 window still exists, asked over a connection of our own
// with the BadWindow error caught rather than fatal.
int g_x_error = 0;
int catch_x_error(Display*, XErrorEvent* event) {
    g_x_error = event->error_code;
    return 0;
}

// False also when no display can be opened, so parent_alive=0 in the log does not by itself prove
// that the window is gone.
bool window_exists(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XSync(display, False);
    g_x_error = 0;
    // The handler applies to the whole process, not to this connection, so it is swapped in only
    // around the query and the previous one is put back.
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&catch_x_error);
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(display, window, &attributes);
    // Makes any error from the query arrive while our handler is still installed; under Xlib's
    // default handler a BadWindow would end the process.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found != 0 && g_x_error == 0;
}

v3_result V3_API is_platform_type_supported(void* self, const char* type) {
    const bool x11 = type != nullptr && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_X11) == 0;
    const v3_result result = x11 && !view_switch("refuse_platform") ? V3_OK : V3_FALSE;
    note(*view_of(self), "isPlatformTypeSupported", format("type=%s result=%d", type ? type : "null", result));
    return result;
}

// Run on each attach, but the run loop, callbacks and pipe are created only once. A second attach
// after removed reuses them and repeats just the two registrations.
v3_result register_callbacks(View& view) {
    if (view.run_loop == nullptr && view.frame != nullptr) {
        // A successful query adds a reference, which the view's destructor gives back.
        v3_cpp_obj_query_interface(view.frame, v3_run_loop_iid, &view.run_loop);
    }
    if (view.run_loop == nullptr) return V3_FALSE;
    if (view.callbacks == nullptr) {
        view.callbacks = new Callbacks;
        // The slots must be complete before their addresses go to the host, which calls through
        // the table and gets back to the object through the owner.
        view.callbacks->timer_slot = {&kTimerTable, view.callbacks};
        view.callbacks->event_slot = {&kEventTable, view.callbacks};
        view.callbacks->state = view.state;
    }
    ViewState& state = *view.state;
    if (state.pipe_read < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return V3_FALSE;
        state.pipe_read = ends[0];
        state.pipe_write = ends[1];
    }
    // The interface pointer is the slot's address: its first word is the table pointer, which is
    // the layout a `v3_timer_handler**` expects.
    auto* timer = reinterpret_cast<v3_timer_handler**>(&view.callbacks->timer_slot);
    auto* handler = reinterpret_cast<v3_event_handler**>(&view.callbacks->event_slot);
    const v3_result timer_result = v3_cpp_obj(view.run_loop)->register_timer(view.run_loop, timer, kTimerMilliseconds);
    const v3_result handler_result =
        v3_cpp_obj(view.run_loop)->register_event_handler(view.run_loop, handler, state.pipe_read);
    note(view, "registered", format("timer=%d handler=%d", timer_result, handler_result));
    return timer_result == V3_OK && handler_result == V3_OK ? V3_OK : V3_FALSE;
}

void unregister_callbacks(View& view) {
    if (view.run_loop == nullptr || view.callbacks == nullptr) return;
    // These are the same slot addresses that were registered, so the host can recognise its
    // entries.
    auto* timer = reinterpret_cast<v3_timer_handler**>(&view.callbacks->timer_slot);
    auto* handler = reinterpret_cast<v3_event_handler**>(&view.callbacks->event_slot);
    const v3_result timer_result = v3_cpp_obj(view.run_loop)->unregister_timer(view.run_loop, timer);
    const v3_result handler_result = v3_cpp_obj(view.run_loop)->unregister_event_handler(view.run_loop, handler);
    note(view, "unregistered", format("timer=%d handler=%d", timer_result, handler_result));
}

v3_result V3_API attached(void* self, void* parent, const char* type) {
    View& view = *view_of(self);
    v3_result result = V3_OK;
    if (view_switch("refuse_attach")) {
        result = V3_FALSE;
    } else if (register_callbacks(view) != V3_OK) {
        // As real plug-ins do: no run loop, no editor.
        result = V3_FALSE;
    }
    // The flags change only after registration has worked, so a refused attach leaves the view not
    // live. Clearing `removed` lets a view that is attached again count as live.
    if (result == V3_OK) {
        view.parent = reinterpret_cast<uintptr_t>(parent);
        view.state->attached = true;
        view.state->removed = false;
        // A byte to read at once, so the descriptor's handler runs in the
        // host's first pass.
        const char byte = 'a';
        (void)!::write(view.state->pipe_write, &byte, 1);
    }
    note(view, "attached",
         format("parent=%lu type=%s result=%d", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)),
                type ? type : "null", result));
    return result;
}

v3_result V3_API removed(void* self) {
    View& view = *view_of(self);
    // Asked before anything is taken down, so the answer describes the window as it was when the
    // host called.
    const bool parent_alive = view.parent != 0 && window_exists(view.parent);
    // With keep_registrations the host keeps both handlers, and whatever it still calls is logged
    // with late=1.
    if (!view_switch("keep_registrations")) unregister_callbacks(view);
    view.state->removed = true;
    view.state->attached = false;
    note(view, "removed", format("parent_alive=%d result=0", parent_alive ? 1 : 0));
    return V3_OK;
}

v3_result V3_API on_wheel(void* self, float distance) {
    note(*view_of(self), "onWheel", format("distance=%g result=1", distance));
    // V3_FALSE is the 1 in the log text: the event was not handled and the host may use it.
    return V3_FALSE;
}

// Serves both key entries of kViewTable, so the log does not tell a press from a release.
v3_result V3_API on_key(void* self, int16_t key, int16_t code, int16_t modifiers) {
    note(*view_of(self), "onKey", format("key=%d code=%d modifiers=%d result=1", key, code, modifiers));
    return V3_FALSE;
}

v3_result V3_API get_size(void* self, v3_view_rect* rect) {
    View& view = *view_of(self);
    if (rect == nullptr) return V3_INVALID_ARG;
    // The extreme rectangle tests the host's arithmetic: its width is 4294967295, which does not
    // fit in 32 signed bits.
    if (view_switch("huge_size")) {
        *rect = v3_view_rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    } else {
        *rect = v3_view_rect{0, 0, view.width, view.height};
    }
    note(view, "getSize", format("left=%d top=%d right=%d bottom=%d result=0", rect->left, rect->top, rect->right,
                                 rect->bottom));
    return V3_OK;
}

v3_result V3_API on_size(void* self, v3_view_rect* rect) {
    View& view = *view_of(self);
    if (rect == nullptr) return V3_INVALID_ARG;
    const v3_result result = view_switch("fail_on_size") ? V3_FALSE : V3_OK;
    note(view, "onSize", format("left=%d top=%d right=%d bottom=%d nested=%d result=%d", rect->left, rect->top,
                                rect->right, rect->bottom, view.in_on_size ? 1 : 0, result));
    // The size is taken over even when fail_on_size makes the call report failure, so a later
    // getSize returns it.
    view.width = rect->right - rect->left;
    view.height = rect->bottom - rect->top;
    // A view that is never content with its size: it asks for 10 more each
    // time it is told one. A host that obeys from inside onSize never stops.
    if (view_switch("nested_resize") && view.frame != nullptr && !view.in_on_size) {
        // Told 300 by 200, the view asks for 310 by 210. If the host calls onSize from inside
        // resize_view, that inner call logs nested=1 and stores the new size but makes no request
        // of its own. The next outer call asks for 10 more again.
        view.in_on_size = true;
        v3_view_rect bigger{0, 0, view.width + 10, view.height + 10};
        const v3_result asked = v3_cpp_obj(view.frame)->resize_view(
            view.frame, reinterpret_cast<v3_plugin_view**>(&view.view_slot), &bigger);
        note(view, "nestedResizeView", format("right=%d bottom=%d result=%d", bigger.right, bigger.bottom, asked));
        view.in_on_size = false;
    }
    return result;
}

v3_result V3_API on_focus(void* self, v3_bool state) {
    note(*view_of(self), "onFocus", format("state=%d result=0", state));
    return V3_OK;
}

v3_result V3_API set_frame(void* self, v3_plugin_frame** frame) {
    View& view = *view_of(self);
    // Not held, as plug-ins commonly do: the host keeps the frame alive for
    // as long as the view.
    view.frame = frame;
    note(view, "setFrame", format("frame=%s result=0", frame != nullptr ? "set" : "null"));
    return V3_OK;
}

v3_result V3_API can_resize(void* self) {
    note(*view_of(self), "canResize", "result=0");
    return V3_OK;
}

v3_result V3_API check_size_constraint(void* self, v3_view_rect*) {
    note(*view_of(self), "checkSizeConstraint", "result=0");
    return V3_OK;
}

using ViewCounting = Counted<View>;

// The order is the interface's own and must not change; on_key stands twice, for key down and key
// up.
const v3_plugin_view_cpp kViewTable = {
    {&ViewCounting::query_interface, &ViewCounting::add_ref, &ViewCounting::release},
    {&is_platform_type_supported, &attached, &removed, &on_wheel, &on_key, &on_key, &get_size, &on_size, &on_focus,
     &set_frame, &can_resize, &check_size_constraint},
};

}  // namespace

// The count starts at 1 and that reference passes to the caller, whose final release deletes the
// view. The instance number is set before the first note so that the "created" line carries it.
v3_plugin_view** create_view(int controller_instance) {
    if (view_switch("no_view")) return nullptr;
    auto* view = new View;
    view->view_slot = {&kViewTable, view};
    view->state->instance = controller_instance;
    note(*view, "created", "");
    return reinterpret_cast<v3_plugin_view**>(&view->view_slot);
}

}  // namespace velmora::probe
