/*
 * Looks at windows through an X connection of its own, so that a test sees them as another client
 * would rather than through the program's own state. Each query asks the server by window id and
 * turns a failed request into an empty answer, copying what Xlib allocated before freeing it. The
 * methods that read children or pixels synchronise first, and the pixel readers go through the
 * geometry query to learn whether the window is viewable.
 */
#pragma once
// A second X connection for window tests: what a plug-in or a window manager
// sees of the windows the program makes, and what they can do to them.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/x11_connection.h"

namespace velmora::testing {

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int map_state = IsUnmapped;
};

struct Observer {
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    std::unique_ptr<Display, X11DisplayCloser> display{XOpenDisplay(nullptr)};

    Geometry geometry(::Window id) const {
        XWindowAttributes attributes{};
        // Zero means failure here, and the default geometry then reports an unmapped window of
        // size 0 x 0.
        if (XGetWindowAttributes(display.get(), id, &attributes) == 0) return {};
        return {attributes.x, attributes.y, attributes.width, attributes.height, attributes.map_state};
    }

    std::string name(::Window id) const {
        char* text = nullptr;
        if (XFetchName(display.get(), id, &text) == 0 || text == nullptr) return {};
        std::string name = text;
        XFree(text);
        return name;
    }

    std::string window_class(::Window id) const {
        XClassHint hint{};
        if (XGetClassHint(display.get(), id, &hint) == 0) return {};
        // The string is copied before Xlib's two separately allocated buffers are freed below.
        std::string klass = hint.res_class != nullptr ? hint.res_class : "";
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
        return klass;
    }

    bool takes_delete_window(::Window id) const {
        Atom* protocols = nullptr;
        int count = 0;
        if (XGetWMProtocols(display.get(), id, &protocols, &count) == 0) return false;
        // Atoms are numbers the server gives to names, so the protocol has to be looked up before
        // it can be compared.
        const Atom wanted = XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
        bool found = false;
        for (int i = 0; i < count; ++i) found = found || protocols[i] == wanted;
        XFree(protocols);
        return found;
    }

    ::Window parent_of(::Window id) const {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display.get(), id, &root, &parent, &children, &count) == 0) return 0;
        if (children != nullptr) XFree(children);
        return parent;
    }

    std::vector<::Window> children_of(::Window id) const {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        std::vector<::Window> found;
        // This waits for the requests of this connection alone; what the program still buffers on
        // its own connection is not flushed by it.
        XSync(display.get(), False);
        if (XQueryTree(display.get(), id, &root, &parent, &children, &count) != 0 && children != nullptr) {
            found.assign(children, children + count);
            XFree(children);
        }
        return found;
    }

    // One pixel of a window as 0xRRGGBB; none while it is not viewable
    // (reading it would be an X error).
    std::optional<std::uint32_t> pixel(::Window id, int x, int y) const {
        XSync(display.get(), False);
        if (geometry(id).map_state != IsViewable) return std::nullopt;
        XImage* image = XGetImage(display.get(), id, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return std::nullopt;
        // The mask drops whatever lies above the low 24 bits, such as an alpha byte: 0xFF102030
        // becomes 0x102030.
        const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return value;
    }

    // A hash of everything a window shows; none while it is not viewable.
    // Two equal hashes mean the user saw no change.
    std::optional<std::uint64_t> image_hash(::Window id) const {
        XSync(display.get(), False);
        const Geometry shape = geometry(id);
        if (shape.map_state != IsViewable) return std::nullopt;
        XImage* image = XGetImage(display.get(), id, 0, 0, shape.width, shape.height, AllPlanes, ZPixmap);
        if (image == nullptr) return std::nullopt;
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) hash = (hash ^ XGetPixel(image, x, y)) * 1099511628211ull;
        XDestroyImage(image);
        return hash;
    }

    // The close box of a window manager.
    void request_close(::Window id) const {
        XEvent event{};
        // With an empty event mask the server delivers the message to the client that created the
        // window. Format 32 means the data is read as longs, the first naming the protocol and the
        // second the time.
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display.get(), id, False, NoEventMask, &event);
        XSync(display.get(), False);
    }
};

}  // namespace velmora::testing
