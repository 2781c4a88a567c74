#include "app/plugins/x11_error_handler.h"

#include <array>
#include <string>

#include "app/core/logging.h"

namespace velmora {
namespace {

constexpr std::string_view kLogPluginWindows = "velmora_app::plugin_windows";

// One trap chain per thread: Xlib calls the handler on the thread that read
// the error off the connection, which for our round trips is the caller's.
thread_local X11ErrorTrap* innermost_trap = nullptr;

}  // namespace

int handle_x11_error(Display* display, XErrorEvent* error) {
    for (X11ErrorTrap* trap = innermost_trap; trap != nullptr; trap = trap->outer_) {
        if (trap->display_ == display) {
            if (trap->error_code_ == 0) trap->error_code_ = error->error_code;
            return 0;
        }
    }
    std::array<char, 256> text{};
    XGetErrorText(display, error->error_code, text.data(), static_cast<int>(text.size()));
    log_target(kLogPluginWindows)
        ->warn("X error ignored: {} (request {}.{}, resource 0x{:x})", text.data(),
               static_cast<int>(error->request_code), static_cast<int>(error->minor_code), error->resourceid);
    return 0;
}

void install_x11_error_handler() { XSetErrorHandler(handle_x11_error); }

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(innermost_trap) {
    // Errors of earlier requests belong to no trap.
    if (display_ != nullptr) XSync(display_, False);
    previous_handler_ = XSetErrorHandler(handle_x11_error);
    innermost_trap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    if (display_ != nullptr) XSync(display_, False);
    innermost_trap = outer_;
    XSetErrorHandler(previous_handler_);
}

bool X11ErrorTrap::caught_error() {
    if (display_ != nullptr) XSync(display_, False);
    return error_code_ != 0;
}

}  // namespace velmora
