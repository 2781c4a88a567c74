// The editor GUI of the probe: it draws nothing, but behaves towards the host
// as a real Linux editor does. It registers a timer and a pipe descriptor
// when created (each timer tick writes a byte the descriptor callback
// drains), logs every call with its thread, and tells at destroy whether the
// window it was embedded in still existed. A callback that comes after the
// GUI is gone is logged with late=1.

#include <X11/Xlib.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "clap_extensions.h"
#include "clap_instance.h"
#include "probe_env.h"
#include "probe_log.h"

namespace velmora::probe {
namespace {

// The published layout of "clap.posix-fd-support", which the headers we
// build with leave out.
struct HostPosixFdSupport {
    bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, uint32_t flags);
    // Not called here, but it has to stay: it keeps unregister_fd in its place in the table the
    // host fills.
    bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, uint32_t flags);
    bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
};
struct PluginPosixFdSupport {
    void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, uint32_t flags);
};
constexpr uint32_t kFdRead = 1;

// The caller must name the type that belongs to `id`, as the cast from void cannot check it. Null
// means the host does not offer the extension; its single functions may still be null and are
// tested at each use.
template <typename Extension>
const Extension* host_extension(const Instance& instance, const char* id) {
    const clap_host_t* host = instance.host;
    if (host == nullptr || host->get_extension == nullptr) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

// Whether `window` exists, asked on a connection of the probe's own with X
// errors trapped; -1 when there is no display to ask.
int window_alive(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    // Static so that the handler below, a plain function pointer without captures, can reach it;
    // per thread so that two threads asking at once do not mix their answers.
    static thread_local bool failed = false;
    // The variable outlives the call: without the reset, one dead window would make later answers
    // on this thread 0 as well.
    failed = false;
    // Xlib's default handler ends the process on an error such as a bad window, which is just the
    // case being tested for.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(display, window, &attributes);
    // Waits until the server has dealt with everything sent, so that an outstanding error arrives
    // while the trap is still in place.
    XSync(display, False);
    // The handler is shared by the whole process, so the host's own has to be put back.
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return status != 0 && !failed ? 1 : 0;
}

// The timer and the descriptor are independent: a host may offer either, both or neither, and a
// refusal is logged without making create() fail.
void register_editor_services(Instance& instance) {
    if (const auto* timers = host_extension<clap_host_timer_support_t>(instance, CLAP_EXT_TIMER_SUPPORT);
        timers != nullptr && timers->register_timer != nullptr) {
        // Preset so that the log shows a defined id even when the host refuses and writes nothing.
        clap_id id = CLAP_INVALID_ID;
        // Asks for a tick every 20 ms, about 50 a second.
        const bool ok = timers->register_timer(instance.host, 20, &id);
        instance.gui_timer = ok ? id : CLAP_INVALID_ID;
        note(instance, "gui.register_timer", format("id=%u result=%d", id, ok ? 1 : 0));
    }
    // Non-blocking is needed at both ends: on_fd() reads until the pipe is empty and would
    // otherwise hang there, and on_timer() would hang on a full pipe. Close-on-exec keeps the
    // descriptors out of child processes.
    if (::pipe2(instance.gui_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (const auto* fds = host_extension<HostPosixFdSupport>(instance, "clap.posix-fd-support");
        fds != nullptr && fds->register_fd != nullptr) {
        // The host watches the read end only; the write end stays with on_timer().
        const bool ok = fds->register_fd(instance.host, instance.gui_pipe[0], kFdRead);
        note(instance, "gui.register_fd", format("fd=%d result=%d", instance.gui_pipe[0], ok ? 1 : 0));
    }
}

// The host is told first and the descriptors are closed after. The other way round it could poll a
// closed number, or one already reused for another file.
void unregister_editor_services(Instance& instance) {
    if (const auto* timers = host_extension<clap_host_timer_support_t>(instance, CLAP_EXT_TIMER_SUPPORT);
        timers != nullptr && timers->unregister_timer != nullptr && instance.gui_timer != CLAP_INVALID_ID) {
        timers->unregister_timer(instance.host, instance.gui_timer);
    }
    if (const auto* fds = host_extension<HostPosixFdSupport>(instance, "clap.posix-fd-support");
        fds != nullptr && fds->unregister_fd != nullptr && instance.gui_pipe[0] >= 0) {
        fds->unregister_fd(instance.host, instance.gui_pipe[0]);
    }
    // The invalid id and the -1 below mark the services as gone: a second call then does nothing,
    // and a stray callback neither matches nor touches the pipe.
    instance.gui_timer = CLAP_INVALID_ID;
    for (int& fd : instance.gui_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

// A plug-in that asks for a new size from inside a host call.
void ask_resize_nested(const Instance& instance, const char* during) {
    if (!failure_enabled("gui_nested_resize")) return;
    const auto* gui = host_extension<clap_host_gui_t>(instance, CLAP_EXT_GUI);
    if (gui == nullptr || gui->request_resize == nullptr) return;
    const bool ok = gui->request_resize(instance.host, 640, 480);
    note(instance, "gui.request_resize", format("during=%s width=640 height=480 result=%d", during, ok ? 1 : 0));
}

bool is_x11(const char* api) { return api != nullptr && std::strcmp(api, CLAP_WINDOW_API_X11) == 0; }

bool CLAP_ABI is_api_supported(const clap_plugin_t* plugin, const char* api, bool is_floating) {
    // The pointer is looked up among the live instances, so one that is already destroyed gives
    // null and a log entry rather than an access to freed memory.
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.is_api_supported");
        return false;
    }
    // The two one-sided failures each rule out the opposite mode: with "gui_embedded_only" on, a
    // floating query gets 0 and an embedded one still gets 1.
    const bool supported = is_x11(api) && !failure_enabled("gui_api") &&
                           !failure_enabled(is_floating ? "gui_embedded_only" : "gui_floating_only");
    note(*instance, "gui.is_api_supported",
         "api=" + printable(api) + format(" floating=%d result=%d", is_floating ? 1 : 0, supported ? 1 : 0));
    return supported;
}

// The output parameters are left untouched, so the host must not read them after this result.
bool CLAP_ABI get_preferred_api(const clap_plugin_t* plugin, const char**, bool*) {
    if (Instance* instance = find_instance(plugin)) note(*instance, "gui.get_preferred_api", "result=0");
    return false;
}

bool CLAP_ABI create(const clap_plugin_t* plugin, const char* api, bool is_floating) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.create");
        return false;
    }
    const char* problem = instance->gui_created ? " order=already_created" : "";
    // Only embedded creation can be made to fail here. This is separate from is_api_supported(),
    // so a host can be told that embedding is supported and still see it refused.
    const bool ok = is_x11(api) && !(is_floating ? false : failure_enabled("gui_create_embedded"));
    note(*instance, "gui.create",
         "api=" + printable(api) + format(" floating=%d result=%d", is_floating ? 1 : 0, ok ? 1 : 0) + problem);
    if (!ok) return false;
    // Set before the services are registered: a callback that came while this was false would be
    // logged as late.
    instance->gui_created = true;
    instance->gui_floating = is_floating;
    instance->gui_parent = 0;
    register_editor_services(*instance);
    return true;
}

void CLAP_ABI destroy(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.destroy");
        return;
    }
    const char* problem = instance->gui_created ? "" : " order=not_created";
    // Asked before gui_parent is cleared below. -1 stands both for an editor that was never
    // embedded and for a display that cannot be opened; 0 means the host destroyed its window
    // before the editor.
    const int alive = instance->gui_parent != 0 ? window_alive(instance->gui_parent) : -1;
    note(*instance, "gui.destroy", format("parent_alive=%d", alive) + problem);
    instance->gui_created = false;
    instance->gui_parent = 0;
    // Kept on request, as a plug-in that forgets them does.
    if (failure_enabled("gui_keep_registrations")) return;
    unregister_editor_services(*instance);
}

bool CLAP_ABI set_scale(const clap_plugin_t* plugin, double scale) {
    if (Instance* instance = find_instance(plugin)) note(*instance, "gui.set_scale", format("scale=%g result=0", scale));
    return false;
}

bool CLAP_ABI get_size(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.get_size");
        return false;
    }
    // A null pointer for either dimension is answered with false, and neither is written.
    const bool answers = !failure_enabled("gui_no_size") && width != nullptr && height != nullptr;
    if (answers) {
        // Both huge values exceed 65535, the most a 16-bit X11 window dimension can hold.
        const bool huge = failure_enabled("gui_huge");
        *width = huge ? 70000 : 300;
        *height = huge ? 90000 : 200;
    }
    // The sizes are read back only when they were written, since otherwise the pointers may be
    // null.
    note(*instance, "gui.get_size",
         answers ? format("width=%u height=%u result=1", *width, *height) : std::string("result=0"));
    return answers;
}

bool CLAP_ABI can_resize(const clap_plugin_t* plugin) {
    if (Instance* instance = find_instance(plugin)) note(*instance, "gui.can_resize", "result=0");
    return false;
}

bool CLAP_ABI get_resize_hints(const clap_plugin_t* plugin, clap_gui_resize_hints_t*) {
    if (Instance* instance = find_instance(plugin)) note(*instance, "gui.get_resize_hints", "result=0");
    return false;
}

bool CLAP_ABI adjust_size(const clap_plugin_t* plugin, uint32_t*, uint32_t*) {
    if (Instance* instance = find_instance(plugin)) note(*instance, "gui.adjust_size", "result=0");
    return false;
}

// Refuses whatever size it is given, in keeping with can_resize(): the editor has a fixed size.
bool CLAP_ABI set_size(const clap_plugin_t* plugin, uint32_t width, uint32_t height) {
    if (Instance* instance = find_instance(plugin)) {
        note(*instance, "gui.set_size", format("width=%u height=%u result=0", width, height));
    }
    return false;
}

bool CLAP_ABI set_parent(const clap_plugin_t* plugin, const clap_window_t* window) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.set_parent");
        return false;
    }
    const bool valid = window != nullptr && is_x11(window->api);
    // The window handle is a union, so x11 is read only once the API name says that this member is
    // the one in use.
    const unsigned long parent = valid ? window->x11 : 0;
    // Without a preceding successful create() there is nothing to embed, so the call is refused.
    const bool ok = valid && instance->gui_created && !failure_enabled("gui_set_parent");
    note(*instance, "gui.set_parent",
         "api=" + printable(window ? window->api : nullptr) + format(" window=0x%lx result=%d", parent, ok ? 1 : 0));
    if (!ok) return false;
    // Stored before the nested request, so a host that calls destroy() from within it still gets
    // its window checked. A refused call leaves an earlier parent in place.
    instance->gui_parent = parent;
    ask_resize_nested(*instance, "set_parent");
    return true;
}

bool CLAP_ABI set_transient(const clap_plugin_t* plugin, const clap_window_t*) {
    if (Instance* instance = find_instance(plugin)) note(*instance, "gui.set_transient", "result=0");
    return false;
}

void CLAP_ABI suggest_title(const clap_plugin_t* plugin, const char*) {
    if (Instance* instance = find_instance(plugin)) note(*instance, "gui.suggest_title", "");
}

bool CLAP_ABI show(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.show");
        return false;
    }
    const bool ok = instance->gui_created && !failure_enabled("gui_show");
    note(*instance, "gui.show", format("result=%d", ok ? 1 : 0) + (instance->gui_created ? "" : " order=not_created"));
    // Asked only after a successful show, and after its log line, so the log has the two calls in
    // order.
    if (ok) ask_resize_nested(*instance, "show");
    return ok;
}

bool CLAP_ABI hide(const clap_plugin_t* plugin) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.hide");
        return false;
    }
    note(*instance, "gui.hide", instance->gui_created ? "result=1" : "result=0 order=not_created");
    return instance->gui_created;
}

void CLAP_ABI on_timer(const clap_plugin_t* plugin, clap_id id) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.on_timer");
        return;
    }
    // Late covers two cases: the editor is gone, or the id is not the one the host gave for the
    // current registration.
    const bool late = !instance->gui_created || id != instance->gui_timer;
    note(*instance, "gui.on_timer", format("id=%u late=%d", id, late ? 1 : 0));
    // A late tick still writes if the registrations were kept, and so wakes the descriptor
    // callback too. After a normal destroy the write end is -1 and nothing happens.
    if (instance->gui_pipe[1] >= 0) {
        const char tick = 't';
        // The result is ignored on purpose: when the pipe is full the byte is lost, but the unread
        // ones already wake the reader.
        [[maybe_unused]] const ssize_t written = ::write(instance->gui_pipe[1], &tick, 1);
    }
}

void CLAP_ABI on_fd(const clap_plugin_t* plugin, int fd, uint32_t flags) {
    Instance* instance = find_instance(plugin);
    if (instance == nullptr) {
        note_unknown("gui.on_fd");
        return;
    }
    const bool late = !instance->gui_created || fd != instance->gui_pipe[0];
    note(*instance, "gui.on_fd", format("fd=%d flags=%u late=%d", fd, flags, late ? 1 : 0));
    char drained[64];
    // Reads only from the probe's own pipe, never from another descriptor the host may pass. The
    // check for fd >= 0 is needed because gui_pipe[0] is -1 once closed, and a passed -1 would
    // match it.
    if (fd >= 0 && fd == instance->gui_pipe[0]) {
        // Empties the pipe in one go, however many ticks have piled up; a byte left behind would
        // make the host call again at once. The loop ends when the non-blocking read finds
        // nothing.
        while (::read(fd, drained, sizeof drained) > 0) {
        }
    }
}

constexpr clap_plugin_timer_support_t kTimerSupport{on_timer};
constexpr PluginPosixFdSupport kPosixFdSupport{on_fd};

}  // namespace

// Filled by position, so the order must follow clap_plugin_gui_t. Some neighbours have the same
// signature, such as show and hide, and swapping them would still compile.
const clap_plugin_gui_t kGuiExtension{is_api_supported, get_preferred_api, create,   destroy,       set_scale,
                                      get_size,         can_resize,        get_resize_hints, adjust_size, set_size,
                                      set_parent,       set_transient,     suggest_title,    show,        hide};
const void* const kTimerSupportExtension = &kTimerSupport;
// Exported as an untyped pointer, so the code that hands it to the host does not need the struct
// declared above.
const void* const kPosixFdSupportExtension = &kPosixFdSupport;

}  // namespace velmora::probe
