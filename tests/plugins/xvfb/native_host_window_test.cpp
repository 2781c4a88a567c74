// The plug-in editors' native windows on a real X server (the binary runs
// under xvfb-run, with no window manager). The tests look at and act on the
// windows over an X connection of their own, as a plug-in or a window
// manager would.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/plugins/native_host_window.h"
#include "app/plugins/x11_connection.h"
#include "app/plugins/x11_error_handler.h"
#include "support/wait_until.h"
#include "support/x11_observer.h"

namespace velmora {
namespace {

using testing::wait_until;

using testing::Geometry;
using testing::Observer;

// The code under test uses connection, the tests observer. X requests are buffered on each
// connection, so a test syncs the side that acted before it looks from the other.
class NativeHostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler is process-wide. It is installed first because Xlib's default one ends the
        // process at the first X error, and some tests provoke errors.
        install_x11_error_handler();
        Result<X11Connection> opened = open_x11_connection();
        ASSERT_TRUE(opened) << opened.error();
        connection = std::move(*opened);
        ASSERT_NE(observer.display, nullptr);
    }

    NativeWindow host(std::int64_t width = 400, std::int64_t height = 300) {
        std::optional<NativeWindow> window = create_plugin_host_window(connection, width, height);
        // Not an ASSERT, which cannot be used in a function that returns a value; a failed
        // creation is reported and gives an empty NativeWindow.
        EXPECT_TRUE(window);
        return window ? std::move(*window) : NativeWindow{};
    }

    // Pumps until the close request has come in over the connection.
    bool pump_until_hidden(NativeWindow& window) {
        // The close request comes through the server, so one pump may be too early; pumping inside
        // the condition handles it whenever it arrives.
        return wait_until([&] {
            pump_window_messages(&window);
            return !window_visible(window);
        });
    }

    X11Connection connection;
    Observer observer;
};

struct HostSizeCase {
    std::int64_t width;
    std::int64_t height;
    int expected_width;
    int expected_height;
};

TEST_F(NativeHostWindowTest, HostWindowIsAtLeastTheSmallestEditorAndAtMostWhatX11CanCarry) {
    // Each axis is clamped by itself, width to 200..16384 and height to 120..16384. 65736 is 65536
    // + 200: cut to X11's 16 bits it would pass as 200, but the expected 16384 shows that clamping
    // comes before narrowing.
    const HostSizeCase cases[] = {
        {150, 80, 200, 120},         {-5, 1000, 200, 1000},       {640, 480, 640, 480},
        {70000, 70000, 16384, 16384}, {65736, 121, 16384, 121},   {0, 0, 200, 120},
        {INT64_MAX, INT64_MIN, 16384, 120},
    };
    for (const HostSizeCase& size : cases) {
        SCOPED_TRACE(std::to_string(size.width) + " by " + std::to_string(size.height));
        NativeWindow window = host(size.width, size.height);
        const Geometry seen = observer.geometry(window.id);
        EXPECT_EQ(seen.width, size.expected_width);
        EXPECT_EQ(seen.height, size.expected_height);
        EXPECT_EQ(seen.x, 100);
        EXPECT_EQ(seen.y, 100);
        EXPECT_EQ(seen.map_state, IsViewable);
        EXPECT_TRUE(window_visible(window));
    }
}

TEST_F(NativeHostWindowTest, HostWindowIsNamedAndAsksForCloseRequestsInsteadOfBeingKilled) {
    NativeWindow window = host();
    EXPECT_EQ(observer.name(window.id), "Plugin Editor");
    EXPECT_EQ(observer.window_class(window.id), "VelmoraPluginHost");
    // A window manager sends a close message to a window that lists WM_DELETE_WINDOW; without it,
    // it may cut the whole client connection.
    EXPECT_TRUE(observer.takes_delete_window(window.id));
    EXPECT_EQ(observer.parent_of(window.id), DefaultRootWindow(observer.display.get()));
}

TEST_F(NativeHostWindowTest, ChildSitsInsideTheHostReadyForAnotherConnection) {
    NativeWindow window = host();
    std::optional<NativeWindow> child = create_plugin_child_window(window);
    ASSERT_TRUE(child);
    // No sync on the observer's side: the id is usable the moment it is handed out.
    EXPECT_EQ(observer.parent_of(child->id), window.id);
    EXPECT_EQ(observer.window_class(child->id), "VelmoraPluginChild");
    const Geometry seen = observer.geometry(child->id);
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.width, 100);
    EXPECT_EQ(seen.height, 100);
    EXPECT_EQ(seen.map_state, IsViewable);

    EXPECT_TRUE(move_resize_window(*child, 0, 0, 320, 240));
    XSync(connection.display.get(), False);
    EXPECT_EQ(window_client_size(*child), (WindowSize{320, 240}));

    // A default NativeWindow has no X window behind it, so it is refused as a parent.
    EXPECT_FALSE(create_plugin_child_window(NativeWindow{}));
}

struct ClientSizeCase {
    std::int64_t width;
    std::int64_t height;
    WindowSize expected;
};

TEST_F(NativeHostWindowTest, ClientSizesStayBetweenOneAndTheX11Limit) {
    NativeWindow window = host();
    // The lower limit is 1, not the 200 by 120 of creation, because X11 has no zero-sized windows.
    // 65537 is 65536 + 1 and would wrap to 1 in 16 bits; it must give 16384.
    const ClientSizeCase cases[] = {
        {0, 0, {1, 1}}, {-3, 300, {1, 300}}, {70000, 5, {16384, 5}}, {65537, 65537, {16384, 16384}}, {512, 384, {512, 384}},
    };
    for (const ClientSizeCase& size : cases) {
        SCOPED_TRACE(std::to_string(size.width) + " by " + std::to_string(size.height));
        EXPECT_TRUE(resize_window_client(window, size.width, size.height));
        EXPECT_EQ(window_client_size(window), size.expected);
        const Geometry seen = observer.geometry(window.id);
        EXPECT_EQ(seen.x, 100) << "resizing keeps the position";
        EXPECT_EQ(seen.y, 100);
    }
    EXPECT_TRUE(move_resize_window(window, 10, 20, 70000, 0));
    EXPECT_EQ(window_client_size(window), (WindowSize{16384, 1}));
}

TEST_F(NativeHostWindowTest, CloseRequestHidesRaisesTheFlagAndEndsTheGrab) {
    NativeWindow window = host();
    auto close_requested = std::make_shared<std::atomic<bool>>(false);
    attach_close_flag(window, close_requested);
    // The grab below fails with GrabNotViewable unless the server has mapped the window, so the
    // map request must be through first.
    XSync(connection.display.get(), False);
    // Held by the host's own connection, as an open menu would; if hiding left it in place, the
    // pointer would stay locked for other clients.
    ASSERT_EQ(XGrabPointer(connection.display.get(), window.id, False, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(connection.display.get(), False);

    observer.request_close(window.id);
    ASSERT_TRUE(pump_until_hidden(window));

    EXPECT_TRUE(close_requested->load());
    EXPECT_TRUE(window_exists(window));
    EXPECT_EQ(observer.geometry(window.id).map_state, IsUnmapped);
    // Our grab is gone, so another client can grab.
    EXPECT_EQ(XGrabPointer(observer.display.get(), DefaultRootWindow(observer.display.get()), False,
                           ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(observer.display.get(), CurrentTime);

    // Shown again, unchanged.
    close_requested->store(false);
    EXPECT_TRUE(show_window(window));
    XSync(connection.display.get(), False);
    EXPECT_TRUE(window_visible(window));
    EXPECT_EQ(observer.geometry(window.id).map_state, IsViewable);
    EXPECT_FALSE(close_requested->load());

    // The window's reference to the flag goes with it; the owner keeps its own.
    EXPECT_EQ(close_requested.use_count(), 2);
    EXPECT_TRUE(destroy_window(window));
    EXPECT_EQ(close_requested.use_count(), 1);
}

TEST_F(NativeHostWindowTest, CloseRequestWithoutFlagOnlyHides) {
    NativeWindow window = host();
    observer.request_close(window.id);
    ASSERT_TRUE(pump_until_hidden(window));
    EXPECT_TRUE(window_exists(window));
}

TEST_F(NativeHostWindowTest, PumpLeavesOtherWindowsEventsAndNeverWaits) {
    pump_window_messages(nullptr);
    NativeWindow first = host();
    NativeWindow second = host();
    observer.request_close(second.id);
    // The round trip brings waiting events into the connection's local queue, so the pump for the
    // first window can meet the second's close request and must leave it there.
    XSync(connection.display.get(), False);
    pump_window_messages(&first);
    EXPECT_TRUE(window_visible(first));
    ASSERT_TRUE(pump_until_hidden(second));
    EXPECT_TRUE(window_visible(first));
}

TEST_F(NativeHostWindowTest, HiddenFlagIsOursAloneNotTheServersMapState) {
    NativeWindow window = host();
    // hide_window and show_window set the record that window_visible reads, so outside map and
    // unmap requests cannot turn it.
    EXPECT_TRUE(hide_window(window));
    EXPECT_FALSE(window_visible(window));
    // A window manager mapping the window late does not make it shown.
    XMapWindow(observer.display.get(), window.id);
    XSync(observer.display.get(), False);
    EXPECT_FALSE(window_visible(window));
    EXPECT_TRUE(show_window(window));
    // Nor does an unmap (a minimise) make it hidden.
    XUnmapWindow(observer.display.get(), window.id);
    XSync(observer.display.get(), False);
    EXPECT_TRUE(window_visible(window));
}

TEST_F(NativeHostWindowTest, WindowsDestroyedBehindOurBackNoLongerExist) {
    NativeWindow window = host();
    std::optional<NativeWindow> child = create_plugin_child_window(window);
    ASSERT_TRUE(child);
    // The handle still holds the child's id after this, so the checks below have to ask the
    // server.
    XDestroyWindow(observer.display.get(), child->id);
    XSync(observer.display.get(), False);
    EXPECT_FALSE(window_exists(*child));
    EXPECT_FALSE(window_client_size(*child));
    EXPECT_TRUE(window_exists(window));
    EXPECT_FALSE(destroy_window(*child)) << "a second destroy is a quiet no-op";
    XDestroyWindow(observer.display.get(), window.id);
    XSync(observer.display.get(), False);
    EXPECT_FALSE(create_plugin_child_window(window)) << "no child inside a host that is gone";

}

TEST_F(NativeHostWindowTest, DestroyingTheHostTakesItsChildWithIt) {
    NativeWindow window = host();
    std::optional<NativeWindow> child = create_plugin_child_window(window);
    ASSERT_TRUE(child);
    // X destroys a window's children with it, so the child handle goes stale without a
    // destroy_window of its own.
    EXPECT_TRUE(destroy_window(window));
    EXPECT_FALSE(window_exists(*child));
    EXPECT_FALSE(window_exists(window));
    EXPECT_FALSE(window_visible(window));
}

TEST_F(NativeHostWindowTest, InvalidatingAsksForARedraw) {
    NativeWindow window = host();
    // Event masks are kept per client, so the observer can receive Expose for a window it did not
    // create. The sync puts the selection in place before the redraw is asked for.
    XSelectInput(observer.display.get(), window.id, ExposureMask);
    XSync(observer.display.get(), False);
    EXPECT_TRUE(invalidate_window(window));
    XEvent event{};
    EXPECT_TRUE(wait_until([&] {
        return XCheckTypedWindowEvent(observer.display.get(), window.id, Expose, &event) == True;
    }));
}

TEST_F(NativeHostWindowTest, FocusAsksTheWindowManagerToActivateTheWindow) {
    NativeWindow window = host();
    // Hidden first, because mapping a window that is already mapped sends no MapRequest.
    hide_window(window);
    // The observer acts as the window manager.
    XSelectInput(observer.display.get(), DefaultRootWindow(observer.display.get()), SubstructureRedirectMask);
    XSync(observer.display.get(), False);
    EXPECT_TRUE(show_and_focus_window(window));
    // With the mask above selected, the server forwards the map as a MapRequest and leaves the
    // window unmapped, so this can be true through our own record alone.
    EXPECT_TRUE(window_visible(window));
    const Atom active = XInternAtom(observer.display.get(), "_NET_ACTIVE_WINDOW", False);
    XEvent event{};
    // The two events may arrive in different polls, so what has been seen is kept across them.
    bool mapped = false;
    bool activated = false;
    EXPECT_TRUE(wait_until([&] {
        // XNextEvent blocks on an empty queue; XPending keeps it from being called then.
        while (XPending(observer.display.get()) > 0) {
            XNextEvent(observer.display.get(), &event);
            mapped = mapped || (event.type == MapRequest && event.xmaprequest.window == window.id);
            activated = activated || (event.type == ClientMessage && event.xclient.message_type == active &&
                                      event.xclient.window == window.id);
        }
        return mapped && activated;
    }));
}

// X errors would end the process under Xlib's default handler, so each case
// runs in a child process that must come back with 0 and the logged error.
void fill_bad_drawable(Display* display) {
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    XFillRectangle(display, static_cast<::Window>(0x3ffffff), gc, 0, 0, 10, 10);
    // X errors arrive asynchronously; the round trip makes the handler run here, before the
    // process exits or the connection closes.
    XSync(display, False);
    XFreeGC(display, gc);
}

// Re-executed children: a forked one would write on the parent's connections.
class NativeHostWindowDeathTest : public NativeHostWindowTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A threadsafe death test runs the test again from its start in the child, so this SetUp
        // gives the child its own handler and connections.
        NativeHostWindowTest::SetUp();
    }
};

TEST_F(NativeHostWindowDeathTest, BadDrawableOnOurConnectionIsLoggedAndSurvived) {
    // Xlib's default handler would exit with 1, so code 0 shows that ours returned and the code
    // after the error ran.
    EXPECT_EXIT(
        {
            fill_bad_drawable(connection.display.get());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "X error ignored: BadDrawable");
}

TEST_F(NativeHostWindowDeathTest, BadDrawableOnAPluginsOwnConnectionIsSurvived) {
    // This display is opened without open_x11_connection, as a plug-in would; the handler covers
    // it because Xlib keeps one for the whole process.
    EXPECT_EXIT(
        {
            Display* plugin = XOpenDisplay(nullptr);
            fill_bad_drawable(plugin);
            XCloseDisplay(plugin);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "X error ignored: BadDrawable");
}

TEST_F(NativeHostWindowDeathTest, ExistenceChecksOfDeadWindowsLogNothing) {
    // The pattern is anchored at both ends, so a single logged X error fails the test; exit code 4
    // means that a destroyed window still counted as existing.
    EXPECT_EXIT(
        {
            std::optional<NativeWindow> window = create_plugin_host_window(connection, 300, 200);
            XDestroyWindow(observer.display.get(), window->id);
            XSync(observer.display.get(), False);
            if (window_exists(*window) || window_client_size(*window)) std::exit(4);
            destroy_window(*window);
            std::fprintf(stderr, "checked\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^checked\n$");
}

}  // namespace
}  // namespace velmora
