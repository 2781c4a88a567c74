#pragma once
// The objects a VST3 host offers its plug-ins: the per-block event list and
// parameter changes, the component handler that carries the editor's edits,
// the host context with its messages and attribute lists, the bridges
// between a plug-in's component and controller, and the state stream.
//
// Every object is reference counted (see com_object.h): create it with
// make_com<T>(...), which hands over the first reference. Methods a plug-in
// calls never throw; an allocation that fails reports kOutOfMemory.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/plugins/midi_event.h"
#include "app/plugins/vst3/abi.h"
#include "app/plugins/vst3/com_object.h"
#include "app/core/param_change_queue.h"

namespace velmora::vst3 {

inline constexpr const char* kHostName = "Velmora";

// A parameter edit: its id and normalised value.
using ParamEdit = ParamChange;
static_assert(std::is_same_v<decltype(ParamEdit::id), ParamID> &&
              std::is_same_v<decltype(ParamEdit::value), ParamValue>);

// A value behind a flag that is only ever tried: taking it never waits and
// fails at once while another thread has it. For state that the processing
// thread and the user interface both touch, where waiting is worse than
// skipping.
template <class T>
class TryLockCell {
public:
    // Holds the cell while alive; empty (false) when the cell was busy.
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (cell_) cell_->held_.store(false, std::memory_order_release);
        }
        explicit operator bool() const { return cell_ != nullptr; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

    private:
        friend class TryLockCell;
        explicit Guard(TryLockCell* cell) : cell_(cell) {}
        TryLockCell* cell_ = nullptr;
    };

    TryLockCell() = default;
    explicit TryLockCell(T value) : value_(std::move(value)) {}
    TryLockCell(const TryLockCell&) = delete;
    TryLockCell& operator=(const TryLockCell&) = delete;

    Guard try_lock() {
        bool expected = false;
        if (!held_.compare_exchange_strong(expected, true, std::memory_order_acquire, std::memory_order_relaxed)) {
            return Guard();
        }
        return Guard(this);
    }

private:
    std::atomic<bool> held_{false};
    T value_{};
};

// The latest parameter edit from either the plug-in's editor or the host.
using LastEditCell = TryLockCell<std::optional<ParamEdit>>;

// ---- per-block objects ----

// Reused block after block: its storage is reserved once, with room for the
// resets of a playback start, so filling it on the audio thread allocates
// only for a block with more events than that. The processing thread fills
// it and the plug-in reads it there, so its lock is only tried: a call that
// finds it busy (a plug-in calling from another thread mid-refill) sees no
// events rather than waiting.
class HostEventList final : public ComObject<IEventList> {
public:
    static constexpr std::size_t kReservedEvents = kBlockEventRoom;
    HostEventList() { events_.try_lock()->reserve(kReservedEvents); }

    std::int32_t getEventCount() override;
    tresult getEvent(std::int32_t index, Event& e) override;
    tresult addEvent(Event& e) override;

    // Replaces every event with the next block's.
    void replace_events(std::span<const Event> events);

private:
    TryLockCell<std::vector<Event>> events_;
};

class HostParamValueQueue final : public ComObject<IParamValueQueue> {
public:
    explicit HostParamValueQueue(ParamID id) : id_(id) { points_.reserve(1); }

    ParamID getParameterId() override;
    std::int32_t getPointCount() override;
    tresult getPoint(std::int32_t index, std::int32_t& sample_offset, ParamValue& value) override;
    // The host's queues are read-only for the plug-in; a queue made for the
    // plug-in's output takes points in sample order (one per offset, the
    // last value winning) until its room is full.
    tresult addPoint(std::int32_t sample_offset, ParamValue value, std::int32_t& index) override;

    void append_point(std::int32_t sample_offset, ParamValue value);
    // Empties the queue for another parameter, keeping its storage.
    void reuse_for(ParamID id);
    // Lets the plug-in add up to `room` points, reserved now so that adding
    // them never allocates.
    void accept_points(std::size_t room);

private:
    struct Point {
        std::int32_t sample_offset;
        ParamValue value;
    };
    ParamID id_;
    std::vector<Point> points_;
    std::size_t room_ = 0;  // 0: read-only
};

class HostParameterChanges final : public ComObject<IParameterChanges> {
public:
    // One queue per edit, in order, each with one point at the block's first
    // frame; repeated edits of a parameter stay separate queues.
    explicit HostParameterChanges(std::span<const ParamEdit> edits);

    // The changes a plug-in reports from a block (its meters): room for
    // `queues` parameters of `points` points each, all made now. A parameter
    // added twice in a block gets its first queue again; a block that needs
    // more room than that loses the rest rather than allocate.
    static ComPtr<HostParameterChanges> for_plugin_output(std::size_t queues, std::size_t points);

    // Refills the object with the next block's edits. Queues made for earlier
    // blocks are reused, so a block allocates only when it has more edits
    // than any before it. Plug-ins may not keep queues past a process call.
    void replace_edits(std::span<const ParamEdit> edits);
    // Makes queues until there are `count`, so that no block with up to
    // that many edits makes one on the audio thread. At set-up.
    void make_queues(std::size_t count);

    std::int32_t getParameterCount() override;
    IParamValueQueue* getParameterData(std::int32_t index) override;
    IParamValueQueue* addParameterData(const ParamID& id, std::int32_t& index) override;

private:
    struct Queues {
        std::vector<ComPtr<HostParamValueQueue>> made;  // every queue made so far
        std::size_t in_use = 0;                         // the first `in_use` hold this block's changes
    };
    // The next unused queue, emptied and given `id`; null when none can be
    // made (or, for the plug-in's output, none is left).
    HostParamValueQueue* take_queue(Queues& queues, ParamID id) const;

    TryLockCell<Queues> queues_;
    std::size_t output_point_room_ = 0;  // 0: the host's input changes
};

// Receives the edits of the plug-in's own editor. The handler and the
// instance that installs it share the edit queue (drained by the processing
// thread) and the last-edit cell (read by the user interface).
class HostComponentHandler final : public ComObject<IComponentHandler> {
public:
    HostComponentHandler(std::shared_ptr<ParamChangeQueue> pending_edits, std::shared_ptr<LastEditCell> last_edit)
        : pending_edits_(std::move(pending_edits)), last_edit_(std::move(last_edit)) {}

    tresult beginEdit(ParamID id) override;
    tresult performEdit(ParamID id, ParamValue value_normalized) override;
    tresult endEdit(ParamID id) override;
    tresult restartComponent(std::int32_t flags) override;

private:
    std::shared_ptr<ParamChangeQueue> pending_edits_;
    std::shared_ptr<LastEditCell> last_edit_;
};

// ---- messages ----

class HostAttributeList final : public ComObject<IAttributeList> {
public:
    HostAttributeList() = default;

    tresult setInt(AttrID id, std::int64_t value) override;
    tresult getInt(AttrID id, std::int64_t& value) override;
    tresult setFloat(AttrID id, double value) override;
    tresult getFloat(AttrID id, double& value) override;
    tresult setString(AttrID id, const char16* string) override;
    tresult getString(AttrID id, char16* string, std::uint32_t size_in_bytes) override;
    tresult setBinary(AttrID id, const void* data, std::uint32_t size_in_bytes) override;
    tresult getBinary(AttrID id, const void*& data, std::uint32_t& size_in_bytes) override;

private:
    // Each kind is its own map behind its own lock: one id may hold a value
    // of every kind at once.
    template <class V>
    struct Map {
        std::mutex mutex;
        std::map<std::string, V, std::less<>> values;
    };
    Map<std::int64_t> ints_;
    Map<double> floats_;
    Map<std::u16string> strings_;  // each with its terminating zero unit
    Map<std::vector<std::uint8_t>> binaries_;
};

class HostMessage final : public ComObject<IMessage> {
public:
    HostMessage();

    FIDString getMessageID() override;
    void setMessageID(FIDString id) override;
    IAttributeList* getAttributes() override;

private:
    ComPtr<HostAttributeList> attributes_;
    std::mutex mutex_;
    std::string id_;
};

// Forwards the messages of one side of a plug-in (component or controller)
// to the other.
class ConnectionPointBridge final : public ComObject<IConnectionPoint> {
public:
    ConnectionPointBridge() = default;

    tresult connect(IConnectionPoint* other) override;
    tresult disconnect(IConnectionPoint* other) override;
    tresult notify(IMessage* message) override;

private:
    std::mutex mutex_;
    ComPtr<IConnectionPoint> peer_;
};

// ---- host context ----

class HostApplication final : public ComObject<IHostApplication, IPlugInterfaceSupport> {
public:
    explicit HostApplication(std::string name = kHostName) : name_(std::move(name)) {}

    tresult getName(String128 name) override;
    tresult createInstance(TUID cid, TUID iid, void** obj) override;
    tresult isPlugInterfaceSupported(const TUID iid) override;

private:
    std::string name_;
};

// The one host context every plug-in is given. It lives for the whole
// process: plug-ins are known to keep a reference past their own release
// (or past their module's exit), and a context they still point at must not
// have been freed under them.
ComPtr<HostApplication> shared_host_application();

// ---- state ----

// Plug-in state in memory, for one save or restore on one thread at a time.
class MemoryStream final : public ComObject<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::span<const std::uint8_t> bytes) : data_(bytes.begin(), bytes.end()) {}

    tresult read(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_read) override;
    tresult write(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_written) override;
    tresult seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) override;
    tresult tell(std::int64_t* pos) override;

    std::vector<std::uint8_t> bytes() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::int64_t position_ = 0;
};

}  // namespace velmora::vst3
