#pragma once
// Reference counting in the form the VST3 interfaces prescribe, for both
// sides of the boundary:
//
// - `ComObject<I...>` is the base of a host object that implements the
//   interfaces I...: an atomic count, `queryInterface` answering FUnknown and
//   each listed interface, and deletion on the last `release`. Make one with
//   `make_com<T>(...)`, which hands over the object's first reference.
// - `ComPtr<T>` holds one reference to an interface (ours or a plug-in's) and
//   releases it when it goes; `query<U>()` asks the object for another
//   interface and holds the answer.

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "app/plugins/vst3/abi.h"

namespace velmora::vst3 {

// The id of each declared interface, so that code naming an interface type
// cannot pair it with the wrong id.
template <class I>
struct InterfaceIdOf;  // deliberately undefined: an interface without an id does not compile

#define VELMORA_VST3_INTERFACE_ID(Interface, id)   \
    template <>                                     \
    struct InterfaceIdOf<Interface> {               \
        static constexpr const InterfaceId& value = id; \
    }
VELMORA_VST3_INTERFACE_ID(FUnknown, kFUnknownIid);
VELMORA_VST3_INTERFACE_ID(IPluginBase, kIPluginBaseIid);
VELMORA_VST3_INTERFACE_ID(IBStream, kIBStreamIid);
VELMORA_VST3_INTERFACE_ID(IPluginFactory, kIPluginFactoryIid);
VELMORA_VST3_INTERFACE_ID(IPluginFactory2, kIPluginFactory2Iid);
VELMORA_VST3_INTERFACE_ID(IPluginFactory3, kIPluginFactory3Iid);
VELMORA_VST3_INTERFACE_ID(IComponent, kIComponentIid);
VELMORA_VST3_INTERFACE_ID(IParamValueQueue, kIParamValueQueueIid);
VELMORA_VST3_INTERFACE_ID(IParameterChanges, kIParameterChangesIid);
VELMORA_VST3_INTERFACE_ID(IEventList, kIEventListIid);
VELMORA_VST3_INTERFACE_ID(IAudioProcessor, kIAudioProcessorIid);
VELMORA_VST3_INTERFACE_ID(IComponentHandler, kIComponentHandlerIid);
VELMORA_VST3_INTERFACE_ID(IEditController, kIEditControllerIid);
VELMORA_VST3_INTERFACE_ID(IMidiMapping, kIMidiMappingIid);
VELMORA_VST3_INTERFACE_ID(IAttributeList, kIAttributeListIid);
VELMORA_VST3_INTERFACE_ID(IMessage, kIMessageIid);
VELMORA_VST3_INTERFACE_ID(IConnectionPoint, kIConnectionPointIid);
VELMORA_VST3_INTERFACE_ID(IHostApplication, kIHostApplicationIid);
VELMORA_VST3_INTERFACE_ID(IPlugInterfaceSupport, kIPlugInterfaceSupportIid);
VELMORA_VST3_INTERFACE_ID(IPlugView, kIPlugViewIid);
VELMORA_VST3_INTERFACE_ID(IPlugFrame, kIPlugFrameIid);
VELMORA_VST3_INTERFACE_ID(IRunLoop, kIRunLoopIid);
VELMORA_VST3_INTERFACE_ID(IEventHandler, kIEventHandlerIid);
VELMORA_VST3_INTERFACE_ID(ITimerHandler, kITimerHandlerIid);
#undef VELMORA_VST3_INTERFACE_ID

template <class I>
inline constexpr const InterfaceId& iid_of = InterfaceIdOf<I>::value;

// Plug-in objects are often not C++ objects at all (a C table of function
// pointers, no type information), so the sanitizer's dynamic type check must
// not look at the objects a holder calls into.
#define VELMORA_VST3_CALLS_PLUGIN __attribute__((no_sanitize("vptr")))

// ---- holder ----

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}

    // Takes over a reference the caller already owns (a fresh object, or an
    // interface a plug-in handed out through an out-pointer).
    static ComPtr adopt(T* pointer) {
        ComPtr held;
        held.pointer_ = pointer;
        return held;
    }
    // Takes a reference of its own to a pointer someone else keeps owning.
    VELMORA_VST3_CALLS_PLUGIN static ComPtr share(T* pointer) {
        if (pointer) pointer->addRef();
        return adopt(pointer);
    }

    VELMORA_VST3_CALLS_PLUGIN ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
        if (pointer_) pointer_->addRef();
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    // A holder of a derived type, as a holder of one of its bases.
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ComPtr(ComPtr<U> other) : pointer_(other.detach()) {}

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { reset(); }

    VELMORA_VST3_CALLS_PLUGIN void reset() {
        if (T* old = std::exchange(pointer_, nullptr)) old->release();
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(pointer_, nullptr); }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // The object's interface `iid`, held as a U; empty when it has none.
    template <class U>
    VELMORA_VST3_CALLS_PLUGIN ComPtr<U> query(const InterfaceId& iid) const {
        if (!pointer_) return {};
        void* answer = nullptr;
        if (pointer_->queryInterface(iid.tuid(), &answer) != kResultOk || !answer) return {};
        return ComPtr<U>::adopt(static_cast<U*>(answer));
    }
    template <class U>
    ComPtr<U> query() const {
        return query<U>(iid_of<U>);
    }

private:
    T* pointer_ = nullptr;
};

// ---- implementation base ----

template <class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    tresult queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!iid) return kInvalidArgument;
        if (kFUnknownIid.matches(iid)) {
            *obj = unknown();
        } else if (!(try_interface<First>(iid, obj) || (try_interface<Rest>(iid, obj) || ...))) {
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }

    std::uint32_t addRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

    std::uint32_t release() override {
        const std::uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    // The object as FUnknown, as a plug-in receives a context.
    FUnknown* unknown() { return static_cast<First*>(this); }

protected:
    virtual ~ComObject() = default;

private:
    template <class I>
    bool try_interface(const char* iid, void** obj) {
        if (!iid_of<I>.matches(iid)) return false;
        *obj = static_cast<I*>(this);
        return true;
    }

    std::atomic<std::uint32_t> references_{1};  // the creator's reference
};

// A new host object holding its first reference.
template <class T, class... Args>
ComPtr<T> make_com(Args&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace velmora::vst3
