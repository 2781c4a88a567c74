/*
 * Creates, drives and destroys X windows through a handle that holds a connection pointer and a
 * window id. Host and child windows share one creation path, and the operations on a handle first
 * check that it still names a window. Close requests arrive as queued client messages: pumping
 * takes them from the queue, raises the shared flag and hides the window without destroying it.
 * The handle's own `shown` field, not the server, answers whether a window is visible. Queries
 * that need the server's answer run under an error trap, while most changes are merely sent and
 * flushed.
 */
#include "app/plugins/native_host_window.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "app/plugins/x11_error_handler.h"

namespace velmora {
namespace {

Display* display_of(const NativeWindow& window) {
    return window.connection != nullptr ? window.connection->display.get() : nullptr;
}

// False for a default-constructed, moved-from or destroyed handle, which is how the functions
// below come to do nothing for one.
bool usable(const NativeWindow& window) { return display_of(window) != nullptr && window.id != 0; }

// Positions travel as 16-bit numbers too.
int window_coordinate(std::int64_t value) {
    // Clamping keeps an out-of-range position on its own side: 40000 becomes 32767, where cutting
    // it to 16 bits would give -25536.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}

void set_class_hint(Display* display, ::Window id, const char* window_class) {
    XClassHint hint{};
    // XClassHint takes pointers to non-const characters, hence the writable copies. They need to
    // live only until XSetClassHint returns.
    std::string name = "velmora";
    std::string klass = window_class;
    hint.res_name = name.data();
    hint.res_class = klass.data();
    XSetClassHint(display, id, &hint);
}

std::optional<NativeWindow> create_window(X11Connection& connection, ::Window parent, int x, int y,
                                          std::int64_t width, std::int64_t height, const char* window_class) {
    Display* display = connection.display.get();
    if (display == nullptr) return std::nullopt;
    // Set before the request, so that a failure is caught here; Xlib's default error handler would
    // end the process.
    X11ErrorTrap trap(display);
    // The value mask passed below is 0, so none of these attributes is applied.
    XSetWindowAttributes attributes{};
    const ::Window id = XCreateWindow(display, parent, x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, 0, &attributes);
    // Xlib hands out the id before the server has answered: a parent that is
    // gone shows only as an error.
    if (id == 0 || trap.caught_error()) return std::nullopt;
    NativeWindow window;
    window.connection = &connection;
    window.id = id;
    set_class_hint(display, id, window_class);
    return window;
}

// Xlib calls this while it searches the queue, so it must not call Xlib itself. Events of other
// windows do not match and stay queued for their own pump.
Bool is_event_of(Display*, XEvent* event, XPointer window) {
    return event->xany.window == *reinterpret_cast<::Window*>(window) ? True : False;
}

void handle_event(NativeWindow& window, const XEvent& event) {
    // Other kinds of event have already left the queue by now and are simply dropped.
    if (event.type != ClientMessage) return;
    const X11Connection& connection = *window.connection;
    if (event.xclient.message_type != connection.wm_protocols ||
        static_cast<Atom>(event.xclient.data.l[0]) != connection.wm_delete_window)
        return;
    // Relaxed order is enough for a flag that publishes no other data with it. A window without an
    // attached flag, such as a new child, is still hidden.
    if (window.close_requested) window.close_requested->store(true, std::memory_order_relaxed);
    hide_window(window);
    release_mouse_capture(*window.connection);
}

}  // namespace

std::int64_t window_side(std::int64_t requested, std::int64_t minimum) {
    // The minimum must not exceed kMaxWindowSide, or the clamp is undefined. With a minimum of
    // 200, a request for 50 gives 200 and one for 20000 gives 16384.
    return std::clamp(requested, minimum, kMaxWindowSide);
}

// The source is left without a connection or id, so its destructor destroys nothing and the window
// keeps exactly one owner.
NativeWindow::NativeWindow(NativeWindow&& other) noexcept
    : connection(std::exchange(other.connection, nullptr)),
      id(std::exchange(other.id, 0)),
      top_level(other.top_level),
      shown(std::exchange(other.shown, false)),
      close_requested(std::move(other.close_requested)) {}

NativeWindow& NativeWindow::operator=(NativeWindow&& other) noexcept {
    if (this != &other) {
        // The window held so far must go before its id is overwritten, or nothing could destroy it
        // later. Without the self-check above, a self-move would destroy the window being kept.
        destroy_window(*this);
        connection = std::exchange(other.connection, nullptr);
        id = std::exchange(other.id, 0);
        top_level = other.top_level;
        shown = std::exchange(other.shown, false);
        close_requested = std::move(other.close_requested);
    }
    return *this;
}

NativeWindow::~NativeWindow() { destroy_window(*this); }

std::optional<NativeWindow> create_plugin_host_window(X11Connection& connection, std::int64_t width,
                                                      std::int64_t height) {
    Display* display = connection.display.get();
    if (display == nullptr) return std::nullopt;
    const std::int64_t outer_width = window_side(width, kMinHostWidth);
    const std::int64_t outer_height = window_side(height, kMinHostHeight);
    std::optional<NativeWindow> window = create_window(connection, DefaultRootWindow(display), kHostWindowX,
                                                       kHostWindowY, outer_width, outer_height, kHostWindowClass);
    if (!window) return std::nullopt;
    // hide_window reads this to choose between withdrawing and unmapping.
    window->top_level = true;
    XStoreName(display, window->id, kHostWindowTitle);
    // Without WM_DELETE_WINDOW a window manager closes the window by killing
    // the whole connection, every editor with it.
    Atom protocols[] = {connection.wm_delete_window};
    XSetWMProtocols(display, window->id, protocols, 1);
    // Window managers place new windows themselves unless asked otherwise.
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = kHostWindowX;
    hints.y = kHostWindowY;
    hints.width = static_cast<int>(outer_width);
    hints.height = static_cast<int>(outer_height);
    XSetWMNormalHints(display, window->id, &hints);
    // Mapped only after the title, protocol and hints are set, because a window manager reads them
    // when it first handles the window.
    show_window(*window);
    // show_window only flushes the requests; this waits until the server has processed them.
    XSync(display, False);
    return window;
}

std::optional<NativeWindow> create_plugin_child_window(const NativeWindow& parent) {
    if (!usable(parent)) return std::nullopt;
    std::optional<NativeWindow> window =
        create_window(*parent.connection, parent.id, 0, 0, 100, 100, kChildWindowClass);
    if (!window) return std::nullopt;
    show_window(*window);
    XSync(display_of(*window), False);
    return window;
}

void attach_close_flag(NativeWindow& window, std::shared_ptr<std::atomic<bool>> close_requested) {
    window.close_requested = std::move(close_requested);
}

void pump_window_messages(NativeWindow* window) {
    if (window == nullptr || !usable(*window)) return;
    Display* display = display_of(*window);
    ::Window id = window->id;
    XEvent event{};
    // XCheckIfEvent returns at once when nothing matches, which ends the loop. The id is compared
    // again on each turn, so the loop also stops if handling an event leaves the handle with
    // another window or none.
    while (window->id == id && XCheckIfEvent(display, &event, is_event_of, reinterpret_cast<XPointer>(&id)))
        handle_event(*window, event);
}

// True means that the request was sent, not that the size was granted: a window manager may still
// change or refuse it.
bool resize_window_client(NativeWindow& window, std::int64_t width, std::int64_t height) {
    if (!usable(window)) return false;
    XResizeWindow(display_of(window), window.id, static_cast<unsigned>(window_side(width, 1)),
                  static_cast<unsigned>(window_side(height, 1)));
    XFlush(display_of(window));
    return true;
}

std::optional<WindowSize> window_client_size(const NativeWindow& window) {
    if (!usable(window)) return std::nullopt;
    X11ErrorTrap trap(display_of(window));
    XWindowAttributes attributes{};
    // The query waits for the server's reply. A window that is gone shows as a zero status or a
    // trapped error, and both give no size.
    if (XGetWindowAttributes(display_of(window), window.id, &attributes) == 0 || trap.caught_error())
        return std::nullopt;
    return WindowSize{std::max(attributes.width, 0), std::max(attributes.height, 0)};
}

bool move_resize_window(NativeWindow& window, std::int64_t x, std::int64_t y, std::int64_t width,
                        std::int64_t height) {
    if (!usable(window)) return false;
    XMoveResizeWindow(display_of(window), window.id, window_coordinate(x), window_coordinate(y),
                      static_cast<unsigned>(window_side(width, 1)), static_cast<unsigned>(window_side(height, 1)));
    XFlush(display_of(window));
    return true;
}

bool invalidate_window(const NativeWindow& window) {
    if (!usable(window)) return false;
    // A zero width and height clear the whole window; True asks for Expose.
    XClearArea(display_of(window), window.id, 0, 0, 0, 0, True);
    XFlush(display_of(window));
    return true;
}

bool show_and_focus_window(NativeWindow& window) {
    if (!show_window(window)) return false;
    Display* display = display_of(window);
    XEvent event{};
    // The message names this window but goes to the root window, where window managers listen for
    // such requests under the two substructure masks.
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = window.connection->net_active_window;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // the request comes from an application
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    // Nonzero means that the event could be sent; whether the window gets the focus is up to the
    // window manager.
    return sent != 0;
}

bool window_exists(const NativeWindow& window) {
    if (!usable(window)) return false;
    X11ErrorTrap trap(display_of(window));
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_of(window), window.id, &attributes) != 0 && !trap.caught_error();
}

// Answers from the handle without asking the server, so a minimised window still counts as
// visible.
bool window_visible(const NativeWindow& window) { return usable(window) && window.shown; }

bool hide_window(NativeWindow& window) {
    if (!usable(window)) return false;
    Display* display = display_of(window);
    // A top-level window is withdrawn so the window manager lets go of it too.
    if (window.top_level)
        XWithdrawWindow(display, window.id, DefaultScreen(display));
    else
        XUnmapWindow(display, window.id);
    XFlush(display);
    window.shown = false;
    return true;
}

bool show_window(NativeWindow& window) {
    if (!usable(window)) return false;
    // Mapping a window that is already mapped has no effect, so a repeated call changes nothing on
    // the server.
    XMapWindow(display_of(window), window.id);
    XFlush(display_of(window));
    window.shown = true;
    return true;
}

void release_mouse_capture(X11Connection& connection) {
    if (connection.display == nullptr) return;
    // This ends only a grab held by this connection; another client's grab stays.
    XUngrabPointer(connection.display.get(), CurrentTime);
    XFlush(connection.display.get());
}

bool destroy_window(NativeWindow& window) {
    if (!usable(window)) return false;
    Display* display = display_of(window);
    ::Window id = std::exchange(window.id, 0);
    // The id is already 0 here, so a second call, or the destructor after an explicit destroy,
    // stops at the usable check.
    window.shown = false;
    window.close_requested.reset();
    // A child whose host was destroyed first still holds its old id. Destroying it raises an
    // error, which the trap absorbs and the result reports as false.
    X11ErrorTrap trap(display);
    XDestroyWindow(display, id);
    // Events still queued for the window would otherwise stay in the queue.
    XEvent event{};
    while (XCheckIfEvent(display, &event, is_event_of, reinterpret_cast<XPointer>(&id))) {
    }
    return !trap.caught_error();
}

}  // namespace velmora
