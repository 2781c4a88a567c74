#pragma once
// A VST3 object hands out one pointer per interface; each pointer addresses a
// slot whose first word is that interface's function table. The slot also
// remembers the object, so a method can find it from `self`.

#include <cstdint>
#include <string>

#include "probe_ids.h"
#include "probe_log.h"
#include "travesty/base.h"
#include "travesty/message.h"

namespace velmora::probe {

template <class Owner>
struct InterfaceSlot {
    const void* table;
    Owner* owner;
};

template <class Owner>
Owner* owner_of(void* self) {
    return static_cast<InterfaceSlot<Owner>*>(self)->owner;
}

// The reference counting every probe object shares, logged like its other
// calls. Owner has an atomic `refs`; `find_interface(Owner&, iid)` and
// `note(const Owner&, call, details)` are declared beside it.
template <class Owner>
struct Counted {
    static v3_result V3_API query_interface(void* self, const v3_tuid iid, void** object) {
        Owner* owner = owner_of<Owner>(self);
        void* found = iid != nullptr ? find_interface(*owner, iid) : nullptr;
        if (found != nullptr) ++owner->refs;
        if (object != nullptr) *object = found;
        const v3_result result = found != nullptr ? V3_OK : V3_NO_INTERFACE;
        note(*owner, "queryInterface", format("iid=%s result=%d", iid_name(iid).c_str(), result));
        return result;
    }

    static uint32_t V3_API add_ref(void* self) { return ++owner_of<Owner>(self)->refs; }

    static uint32_t V3_API release(void* self) {
        Owner* owner = owner_of<Owner>(self);
        const uint32_t left = --owner->refs;
        if (left == 0) {
            note(*owner, "release", "");
            delete owner;
        }
        return left;
    }
};

// A connection point that accepts any peer and logs what it is told.
template <class Owner>
struct LoggedConnection {
    static v3_result V3_API connect(void* self, v3_connection_point** other) {
        return note_peer(self, "connect", other);
    }

    static v3_result V3_API disconnect(void* self, v3_connection_point** other) {
        return note_peer(self, "disconnect", other);
    }

    static v3_result V3_API notify(void* self, v3_message** message) {
        const char* id = message != nullptr ? v3_cpp_obj(message)->get_message_id(message) : nullptr;
        const v3_result result = message != nullptr ? V3_OK : V3_INVALID_ARG;
        note(*owner_of<Owner>(self), "notify", format("message=%s result=%d", id != nullptr ? id : "null", result));
        return result;
    }

private:
    static v3_result note_peer(void* self, const char* call, v3_connection_point** other) {
        const v3_result result = other != nullptr ? V3_OK : V3_INVALID_ARG;
        note(*owner_of<Owner>(self), call, format("other=%s result=%d", other != nullptr ? "set" : "null", result));
        return result;
    }
};

}  // namespace velmora::probe
