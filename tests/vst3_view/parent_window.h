#pragma once
// A top-level X11 window of the test's own, on its own connection, to hand
// an editor view as its parent, and the X queries the tests check with.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::testing {

// X errors (a window read after a plug-in destroyed it, say) fail the check
// that made them, not the whole test binary.
inline int note_x_error(Display*, XErrorEvent* event) {
    ADD_FAILURE() << "X error " << static_cast<int>(event->error_code) << " on request "
                  << static_cast<int>(event->request_code);
    return 0;
}

class ParentWindow {
public:
    ParentWindow(unsigned width = 640, unsigned height = 480) {
        XSetErrorHandler(&note_x_error);
        // An X server resets when its last client leaves and refuses
        // connections meanwhile; one connection kept for the whole run stops
        // the next test from meeting a server in the middle of its reset.
        static Display* const keep_server_up = XOpenDisplay(nullptr);
        (void)keep_server_up;
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display_, window_);
        // The plug-in's connection must find the window when it gets the id.
        XSync(display_, False);
    }
    ~ParentWindow() {
        if (display_ == nullptr) return;
        destroy();
        XCloseDisplay(display_);
    }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    unsigned long id() const { return window_; }

    void destroy() {
        if (window_ == 0) return;
        XDestroyWindow(display_, std::exchange(window_, 0));
        XSync(display_, False);
    }

    std::vector<Window> children() const { return children_of(window_); }

    std::vector<Window> children_of(Window window) const {
        Window root = 0;
        Window parent = 0;
        Window* list = nullptr;
        unsigned count = 0;
        std::vector<Window> found;
        XSync(display_, False);
        if (XQueryTree(display_, window, &root, &parent, &list, &count) != 0 && list != nullptr) {
            found.assign(list, list + count);
            XFree(list);
        }
        return found;
    }

    std::optional<std::pair<int, int>> size_of(Window window) const {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
        return std::pair{attributes.width, attributes.height};
    }

    // The colour of one pixel of `window` as 0xRRGGBB; none while the window
    // is not viewable (reading it would be an X error).
    std::optional<std::uint32_t> pixel(Window window, int x, int y) const {
        XSync(display_, False);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable) {
            return std::nullopt;
        }
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return std::nullopt;
        const std::uint32_t value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return value;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

}  // namespace velmora::testing
