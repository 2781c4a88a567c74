#pragma once
// A VST3 object hands out one pointer per interface; each pointer addresses a
// slot whose first word is that interface's function table. The slot also
// remembers the object, so a method can find it from `self`.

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

}  // namespace velmora::probe
