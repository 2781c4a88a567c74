/*
 * Implements the calls a plug-in makes on its host, plus the host-side methods that fill these
 * objects. For a block, the host loads events and edits with replace_events and replace_edits, the
 * plug-in reads them by index, and it reports its own changes through addParameterData and then
 * addPoint. The event list and the parameter changes only try their lock and answer a busy one
 * with an empty or failed result, while attribute lists, messages and bridges wait on a mutex.
 * Point queues and the memory stream have no lock, so their users must keep to one thread at a
 * time.
 */
#include "app/plugins/vst3/host_objects.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "app/model/utf8.h"

namespace velmora::vst3 {

namespace {

// Plug-ins written in C pass pointers where our declarations have references,
// and some pass null. The compiler may assume a reference is never null, so
// the address is laundered through an empty asm before it is compared. It is
// taken with & at the call, so the null reference is never bound again.
template <class T>
bool missing(T* address) {
    // The operand is marked as read and written, so the compiler must assume the asm may have
    // changed the pointer and cannot drop the comparison that follows.
    asm("" : "+r"(address));
    return address == nullptr;
}

// Nothing may unwind into the plug-in: an allocation that fails becomes a
// result code.
template <class Body>
tresult without_throwing(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
}

// Stops at the largest int32 instead of letting a bigger count turn negative in the cast.
std::int32_t count_as_int32(std::size_t count) {
    return static_cast<std::int32_t>(std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// Attribute and message ids arrive as C strings of any bytes; they are kept
// as valid UTF-8 text.
std::string id_text(const char* id) { return valid_utf8_text(std::string_view(id)); }

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A signed sum can overflow only when both operands have the same sign, so the sign of b alone
    // tells which end was passed: the maximum plus 1 stays the maximum, the minimum plus -1 stays
    // the minimum.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

}  // namespace

// ---- HostEventList ----

std::int32_t HostEventList::getEventCount() {
    auto events = events_.try_lock();
    if (!events) return 0;
    return count_as_int32(events->size());
}

// The count and each event are fetched under separate locks, so the list may change between the
// calls. The index is therefore checked again here, and on failure `e` is left as it was.
tresult HostEventList::getEvent(std::int32_t index, Event& e) {
    if (missing(&e)) return kResultFalse;
    auto events = events_.try_lock();
    if (!events || index < 0 || static_cast<std::size_t>(index) >= events->size()) return kResultFalse;
    e = (*events)[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult HostEventList::addEvent(Event& e) {
    if (missing(&e)) return kResultFalse;
    // push_back allocates once the reserved room is used up. If that fails, the guard frees the
    // cell during unwinding and the plug-in gets kOutOfMemory.
    return without_throwing([&] {
        auto events = events_.try_lock();
        if (!events) return kResultFalse;
        events->push_back(e);
        return kResultOk;
    });
}

void HostEventList::replace_events(std::span<const Event> events) {
    auto list = events_.try_lock();
    if (!list) return;
    // assign reuses the vector's storage, so memory is allocated only when the block has more
    // events than the present capacity. This method does not catch a failed allocation; it reaches
    // the host's caller.
    list->assign(events.begin(), events.end());
}

// ---- HostParamValueQueue ----

ParamID HostParamValueQueue::getParameterId() { return id_; }

std::int32_t HostParamValueQueue::getPointCount() { return count_as_int32(points_.size()); }

tresult HostParamValueQueue::getPoint(std::int32_t index, std::int32_t& sample_offset, ParamValue& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return kResultFalse;
    // Both outputs are checked before either is written, so a failed call changes neither.
    if (missing(&sample_offset) || missing(&value)) return kResultFalse;
    const Point& point = points_[static_cast<std::size_t>(index)];
    sample_offset = point.sample_offset;
    value = point.value;
    return kResultOk;
}

tresult HostParamValueQueue::addPoint(std::int32_t sample_offset, ParamValue value, std::int32_t& index) {
    if (room_ == 0) return kResultFalse;
    // Finds the first point at or after the offset, which keeps the points sorted. With points at
    // 0 and 64, adding 32 inserts at index 1 and moves 64 to index 2; adding 64 again only
    // replaces its value. An index handed out earlier can therefore go stale after a later insert.
    const auto at = std::lower_bound(points_.begin(), points_.end(), sample_offset,
                                     [](const Point& point, std::int32_t offset) { return point.sample_offset < offset; });
    // Taken before the insert, which invalidates `at`.
    std::size_t position = static_cast<std::size_t>(at - points_.begin());
    if (at != points_.end() && at->sample_offset == sample_offset) {
        at->value = value;
    } else {
        // Checked only for a new offset, so a full queue still accepts a new value for an offset
        // it already holds.
        if (points_.size() >= room_) return kResultFalse;
        points_.insert(at, Point{sample_offset, value});  // within the reserved room: no allocation
    }
    if (!missing(&index)) index = count_as_int32(position);
    return kResultOk;
}

void HostParamValueQueue::accept_points(std::size_t room) {
    // Reserved before room_ is raised: if the allocation throws, the queue does not promise room
    // it lacks.
    points_.reserve(room);
    room_ = room;
}

// Host side only: it ignores room_ and does not sort, so the caller must append in sample order
// for addPoint's search to hold. The single point replace_edits adds fits the storage reserved by
// the constructor.
void HostParamValueQueue::append_point(std::int32_t sample_offset, ParamValue value) {
    points_.push_back(Point{sample_offset, value});
}

void HostParamValueQueue::reuse_for(ParamID id) {
    id_ = id;
    // clear keeps the capacity, and room_ is untouched, so an output queue can take as many points
    // as before without allocating.
    points_.clear();
}

// ---- HostParameterChanges ----

HostParameterChanges::HostParameterChanges(std::span<const ParamEdit> edits) { replace_edits(edits); }

ComPtr<HostParameterChanges> HostParameterChanges::for_plugin_output(std::size_t queues, std::size_t points) {
    auto changes = make_com<HostParameterChanges>(std::span<const ParamEdit>{});
    // Must be set before make_queues, which reads it to decide whether the new queues accept
    // points. It is at least 1 because 0 marks the object as host input; asking for 0 points gives
    // room for 1.
    changes->output_point_room_ = std::max<std::size_t>(points, 1);
    changes->make_queues(queues);
    return changes;
}

// The caller must hold the lock on `queues`. Queues are handed out in order from `made`: with 3
// made and 2 in use, the caller gets made[2] and in_use becomes 3. Since in_use rises last, a
// failure leaves this block's changes as they were.
HostParamValueQueue* HostParameterChanges::take_queue(Queues& queues, ParamID id) const {
    try {
        if (queues.in_use == queues.made.size()) {
            if (output_point_room_ > 0) return nullptr;  // the audio thread never allocates for a plug-in's report
            queues.made.push_back(make_com<HostParamValueQueue>(id));
        }
        HostParamValueQueue* queue = queues.made[queues.in_use].get();
        queue->reuse_for(id);
        ++queues.in_use;
        return queue;
    } catch (...) {
        return nullptr;
    }
}

void HostParameterChanges::replace_edits(std::span<const ParamEdit> edits) {
    auto queues = queues_.try_lock();  // only the processing thread refills, between process calls
    if (!queues) return;
    // Forgets the last block's changes but keeps their queue objects for take_queue to hand out
    // again. An empty `edits` thus simply clears the object.
    queues->in_use = 0;
    for (const ParamEdit& edit : edits) {
        HostParamValueQueue* queue = take_queue(*queues, edit.id);
        // When no queue can be had, the edits already placed stay and the rest of the block's
        // edits are left out.
        if (!queue) return;
        queue->append_point(0, edit.value);
    }
}

void HostParameterChanges::make_queues(std::size_t count) {
    auto queues = queues_.try_lock();
    if (!queues) return;
    queues->made.reserve(count);
    // Counts the queues that already exist, so a repeated call adds only the difference and never
    // removes any. in_use does not change: the new queues stay invisible to the plug-in until they
    // are taken.
    while (queues->made.size() < count) {
        queues->made.push_back(make_com<HostParamValueQueue>(0));
        if (output_point_room_ > 0) queues->made.back()->accept_points(output_point_room_);
    }
}

std::int32_t HostParameterChanges::getParameterCount() {
    auto queues = queues_.try_lock();
    if (!queues) return 0;
    return count_as_int32(queues->in_use);
}

IParamValueQueue* HostParameterChanges::getParameterData(std::int32_t index) {
    auto queues = queues_.try_lock();
    if (!queues || index < 0 || static_cast<std::size_t>(index) >= queues->in_use) return nullptr;
    // A borrowed pointer: `made` keeps the reference. The lock covers only this lookup, not what
    // the plug-in then does with the queue, and the next refill may give the same object another
    // parameter's id.
    return queues->made[static_cast<std::size_t>(index)].get();
}

IParamValueQueue* HostParameterChanges::addParameterData(const ParamID& id, std::int32_t& index) {
    if (missing(&id)) return nullptr;
    auto queues = queues_.try_lock();
    if (!queues) return nullptr;
    // Only output changes merge repeated ids. On input changes every call takes a fresh queue,
    // whose room of 0 makes addPoint refuse.
    if (output_point_room_ > 0) {
        for (std::size_t i = 0; i < queues->in_use; ++i) {
            if (queues->made[i]->getParameterId() != id) continue;
            if (!missing(&index)) index = count_as_int32(i);
            return queues->made[i].get();
        }
    }
    HostParamValueQueue* queue = take_queue(*queues, id);
    // take_queue has already counted the new queue, so its index is one less than in_use.
    if (queue && !missing(&index)) index = count_as_int32(queues->in_use - 1);
    return queue;  // the changes object keeps the reference
}

// ---- HostComponentHandler ----

tresult HostComponentHandler::beginEdit(ParamID) { return kResultOk; }

tresult HostComponentHandler::performEdit(ParamID id, ParamValue value_normalized) {
    // The read-out may skip an edit while the user interface is reading it;
    // the processor must not, so its queue takes every edit.
    if (last_edit_) {
        // The guard lives only for this statement, so the cell is free again before the edit is
        // queued. Either shared pointer may be null, in which case that destination is skipped.
        if (auto last = last_edit_->try_lock()) *last = ParamEdit{id, value_normalized};
    }
    if (pending_edits_) pending_edits_->push(id, value_normalized);
    return kResultOk;
}

tresult HostComponentHandler::endEdit(ParamID) { return kResultOk; }

tresult HostComponentHandler::restartComponent(std::int32_t) { return kResultOk; }

// ---- HostAttributeList ----

tresult HostAttributeList::setInt(AttrID id, std::int64_t value) {
    // Tested before id_text, because building a string_view from a null pointer is undefined.
    if (!id) return kResultFalse;
    return without_throwing([&] {
        // The key is built before the lock is taken, so the conversion does not hold up other
        // threads. The other setters and getters do the same.
        std::string key = id_text(id);
        std::lock_guard lock(ints_.mutex);
        ints_.values.insert_or_assign(std::move(key), value);
        return kResultOk;
    });
}

// Looks only among the integers: a value stored under this id by setFloat is not found. `value` is
// written only on success.
tresult HostAttributeList::getInt(AttrID id, std::int64_t& value) {
    if (missing(&value) || !id) return kResultFalse;
    return without_throwing([&] {
        const std::string key = id_text(id);
        std::lock_guard lock(ints_.mutex);
        const auto found = ints_.values.find(key);
        if (found == ints_.values.end()) return kResultFalse;
        value = found->second;
        return kResultOk;
    });
}

tresult HostAttributeList::setFloat(AttrID id, double value) {
    if (!id) return kResultFalse;
    return without_throwing([&] {
        std::string key = id_text(id);
        std::lock_guard lock(floats_.mutex);
        floats_.values.insert_or_assign(std::move(key), value);
        return kResultOk;
    });
}

tresult HostAttributeList::getFloat(AttrID id, double& value) {
    if (missing(&value) || !id) return kResultFalse;
    return without_throwing([&] {
        const std::string key = id_text(id);
        std::lock_guard lock(floats_.mutex);
        const auto found = floats_.values.find(key);
        if (found == floats_.values.end()) return kResultFalse;
        value = found->second;
        return kResultOk;
    });
}

tresult HostAttributeList::setString(AttrID id, const char16* string) {
    if (!id || !string) return kResultFalse;
    return without_throwing([&] {
        std::size_t length = 0;
        while (string[length] != 0) ++length;
        // The source must end in a zero unit, since nothing else bounds the count. For "ab" the
        // length is 2 and three units are stored, so a stored string is never empty.
        std::u16string units(string, length + 1);  // keeps the zero unit
        std::string key = id_text(id);
        std::lock_guard lock(strings_.mutex);
        strings_.values.insert_or_assign(std::move(key), std::move(units));
        return kResultOk;
    });
}

tresult HostAttributeList::getString(AttrID id, char16* string, std::uint32_t size_in_bytes) {
    if (!string || size_in_bytes == 0 || !id) return kResultFalse;
    // The size is in bytes and a leftover odd byte is ignored: 7 bytes hold 3 units.
    const std::size_t capacity = size_in_bytes / sizeof(char16);
    // A one-byte buffer cannot even hold the terminator: nothing is written.
    if (capacity == 0) return kResultFalse;
    return without_throwing([&] {
        const std::string key = id_text(id);
        std::lock_guard lock(strings_.mutex);
        const auto found = strings_.values.find(key);
        if (found == strings_.values.end()) return kResultFalse;
        const std::u16string& stored = found->second;
        // The stored size includes its zero. With "abcd" (5 units) and room for 3, count goes from
        // 3 to 2 and "ab" plus a zero is written. With room for 8, all 5 are copied and the extra
        // zero lands at index 5, still inside the buffer.
        std::size_t count = std::min(capacity, stored.size());
        if (count == capacity) --count;  // the last unit is the terminator's
        std::copy_n(stored.data(), count, string);
        string[count] = 0;
        return kResultOk;
    });
}

tresult HostAttributeList::setBinary(AttrID id, const void* data, std::uint32_t size_in_bytes) {
    if (!id || !data || size_in_bytes == 0) return kResultFalse;
    return without_throwing([&] {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // A copy of its own, so the caller may reuse its buffer as soon as the call returns.
        std::vector<std::uint8_t> copy(bytes, bytes + size_in_bytes);
        std::string key = id_text(id);
        std::lock_guard lock(binaries_.mutex);
        binaries_.values.insert_or_assign(std::move(key), std::move(copy));
        return kResultOk;
    });
}

tresult HostAttributeList::getBinary(AttrID id, const void*& data, std::uint32_t& size_in_bytes) {
    if (missing(&data) || missing(&size_in_bytes) || !id) return kResultFalse;
    return without_throwing([&] {
        const std::string key = id_text(id);
        std::lock_guard lock(binaries_.mutex);
        const auto found = binaries_.values.find(key);
        if (found == binaries_.values.end()) return kResultFalse;
        // Points into the stored vector, with no copy. It stays valid until setBinary replaces the
        // value under this id or the list is destroyed; adding other ids does not move it, as map
        // entries stay in place.
        data = found->second.data();
        size_in_bytes = static_cast<std::uint32_t>(found->second.size());
        return kResultOk;
    });
}

// ---- HostMessage ----

HostMessage::HostMessage() : attributes_(make_com<HostAttributeList>()) {}

FIDString HostMessage::getMessageID() {
    std::lock_guard lock(mutex_);
    // The pointer refers to id_ itself and is good only until the next setMessageID. Before any id
    // is set it yields an empty string, not null.
    return id_.c_str();
}

void HostMessage::setMessageID(FIDString id) {
    if (!id) return;
    without_throwing([&] {
        std::string text = id_text(id);
        std::lock_guard lock(mutex_);
        // `text` was declared before the lock, so it is destroyed after it, and the old id's
        // memory is freed with the mutex already released.
        id_.swap(text);
        return kResultOk;
    });
}

IAttributeList* HostMessage::getAttributes() { return attributes_.get(); }

// ---- ConnectionPointBridge ----

tresult ConnectionPointBridge::connect(IConnectionPoint* other) {
    if (!other) return kResultFalse;
    auto peer = ComPtr<IConnectionPoint>::share(other);
    {
        std::lock_guard lock(mutex_);
        std::swap(peer_, peer);
    }
    // The earlier peer, if any, is released here, outside the lock.
    return kResultOk;
}

// The argument is ignored: whichever peer is held is let go. `old` outlives the lock's scope, so a
// release that runs plug-in code cannot meet a held mutex.
tresult ConnectionPointBridge::disconnect(IConnectionPoint*) {
    ComPtr<IConnectionPoint> old;
    {
        std::lock_guard lock(mutex_);
        std::swap(peer_, old);
    }
    return kResultOk;
}

tresult ConnectionPointBridge::notify(IMessage* message) {
    ComPtr<IConnectionPoint> peer;
    {
        std::lock_guard lock(mutex_);
        // The copy holds its own reference, which keeps the peer alive through notify even if
        // another thread disconnects meanwhile. With no peer the message is dropped and still
        // reported as delivered.
        peer = peer_;
    }
    // Forwarded without the lock, so the peer may call back into the bridge.
    if (!peer) return kResultOk;
    return peer->notify(message);
}

// ---- HostApplication ----

ComPtr<HostApplication> shared_host_application() {
    // Deliberately never destroyed: see the declaration.
    static HostApplication* const application = make_com<HostApplication>().detach();
    // The static pointer keeps the first reference for good. Each caller gets one more, which the
    // returned ComPtr adopts and later releases, so balanced use never brings the count to zero.
    application->addRef();
    return ComPtr<HostApplication>::adopt(application);
}

tresult HostApplication::getName(String128 name) {
    if (!name) return kResultFalse;
    constexpr std::size_t kUnits = 128;
    // The caller's array must have all 128 units. Zeroing it first supplies the terminator
    // wherever the text ends.
    std::fill_n(name, kUnits, char16{0});
    const std::string_view text(name_);
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        const char32_t code_point = decode_utf8_at(text, at, length);
        at += length;
        const std::size_t needed = code_point > 0xFFFF ? 2 : 1;
        // At most 127 units, so the last is always a terminator; a character
        // that would not fit whole is left out rather than cut in half.
        if (written + needed > kUnits - 1) break;
        if (needed == 2) {
            // Splits a code point above 0xFFFF into a surrogate pair. For U+1F600 the offset is
            // 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
            const char32_t offset = code_point - 0x10000;
            name[written++] = static_cast<char16>(0xD800 + (offset >> 10));
            name[written++] = static_cast<char16>(0xDC00 + (offset & 0x3FF));
        } else {
            name[written++] = static_cast<char16>(code_point);
        }
    }
    return kResultOk;
}

tresult HostApplication::createInstance(TUID cid, TUID iid, void** obj) {
    // Cleared first, so each failure path below leaves the caller with null.
    if (obj) *obj = nullptr;
    if (!iid || !obj) return kResultFalse;
    // Either id may name the wanted interface, and cid may be null. The branches are tried in
    // order, so when the two ids name different interfaces the earlier branch wins. The detached
    // reference belongs to the caller.
    const auto asks_for = [&](const InterfaceId& id) { return (cid && id.matches(cid)) || id.matches(iid); };
    return without_throwing([&] {
        if (asks_for(kIMessageIid)) {
            *obj = static_cast<IMessage*>(make_com<HostMessage>().detach());
        } else if (asks_for(kIAttributeListIid)) {
            *obj = static_cast<IAttributeList*>(make_com<HostAttributeList>().detach());
        } else if (asks_for(kIConnectionPointIid)) {
            *obj = static_cast<IConnectionPoint*>(make_com<ConnectionPointBridge>().detach());
        } else {
            return kNotImplemented;
        }
        return kResultOk;
    });
}

tresult HostApplication::isPlugInterfaceSupported(const TUID iid) {
    if (!iid) return kResultFalse;
    for (const InterfaceId* supported : {&kIComponentHandlerIid, &kIPlugInterfaceSupportIid, &kIMessageIid,
                                         &kIAttributeListIid, &kIConnectionPointIid, &kIPlugFrameIid}) {
        if (supported->matches(iid)) return kResultTrue;
    }
    return kResultFalse;
}

// ---- MemoryStream ----

tresult MemoryStream::read(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_read) {
    if (!buffer) return kResultFalse;
    // Never negative, because write and seek keep the position between 0 and the size.
    const auto left = static_cast<std::int64_t>(data_.size()) - position_;
    // A short read is not an error. With 10 bytes and the position at 8, asking for 4 gives 2; the
    // next read gives 0 and still returns kResultOk, so the end shows only in num_bytes_read.
    const std::int64_t count = num_bytes <= 0 ? 0 : std::min<std::int64_t>(num_bytes, left);
    if (count > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(count));
    position_ += count;
    if (num_bytes_read) *num_bytes_read = static_cast<std::int32_t>(count);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, std::int32_t num_bytes, std::int32_t* num_bytes_written) {
    if (!buffer) return kResultFalse;
    if (num_bytes_written) *num_bytes_written = 0;
    if (num_bytes <= 0) return kResultOk;
    const std::int64_t start = std::max<std::int64_t>(position_, 0);
    const std::int64_t end = start + num_bytes;
    const tresult grown = without_throwing([&] {
        // Grows only when the write passes the end; otherwise bytes are overwritten in place. With
        // 10 bytes and the position at 8, writing 4 makes the size 12. A failed resize leaves data
        // and position unchanged.
        if (end > static_cast<std::int64_t>(data_.size())) data_.resize(static_cast<std::size_t>(end), 0);
        return kResultOk;
    });
    if (grown != kResultOk) return grown;  // nothing written
    std::memcpy(data_.data() + start, buffer, static_cast<std::size_t>(num_bytes));
    position_ = end;
    if (num_bytes_written) *num_bytes_written = num_bytes;
    return kResultOk;
}

tresult MemoryStream::seek(std::int64_t pos, std::int32_t mode, std::int64_t* result) {
    const auto length = static_cast<std::int64_t>(data_.size());
    std::int64_t target = 0;
    switch (mode) {
        case IBStream::kIBSeekSet: target = pos; break;
        case IBStream::kIBSeekCur: target = saturating_add(position_, pos); break;
        case IBStream::kIBSeekEnd: target = saturating_add(length, pos); break;
        default: return kResultFalse;
    }
    // A target outside the data is moved to the nearest end rather than refused, so a later write
    // cannot leave a gap. With 10 bytes, seeking 5 past the end lands on 10, and seeking back 20
    // from 4 lands on 0; `result` reports where it really landed.
    position_ = std::clamp<std::int64_t>(target, 0, length);
    if (result) *result = position_;
    return kResultOk;
}

tresult MemoryStream::tell(std::int64_t* pos) {
    if (!pos) return kResultFalse;
    *pos = position_;
    return kResultOk;
}

}  // namespace velmora::vst3
