// The host-side VST3 objects, called the way plug-ins call them: through our
// interfaces, and through travesty's C tables where a C plug-in passes null
// for what our declarations take by reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/plugins/vst3/com_object.h"
#include "app/plugins/vst3/host_objects.h"
#include "travesty/audio_processor.h"
#include "travesty/events.h"
#include "travesty/message.h"

namespace velmora::vst3 {
namespace {

// The object as a C plug-in holds it: a pointer to a pointer to its table.
template <class Table, class Interface>
const Table& c_table(Interface* object) {
    // An object with virtual functions starts with the pointer to its table, so two dereferences
    // reach the slots. Callers must first cast to the exact interface: with several bases, another
    // base's pointer would lead to another table.
    return **reinterpret_cast<const Table* const*>(object);
}

// The memset also clears padding and the unused part of the event data, so two events built from
// the same arguments compare equal byte for byte.
Event note_event(std::int32_t sample_offset, std::int16_t pitch) {
    Event event;
    std::memset(&event, 0, sizeof event);
    event.sample_offset = sample_offset;
    event.type = Event::kNoteOnEvent;
    event.note_on.channel = 2;
    event.note_on.pitch = pitch;
    event.note_on.velocity = 0.5f;
    event.note_on.note_id = 77;
    return event;
}

// Makes a record with a known pattern, so a test can tell which bytes a call wrote and which it
// left alone.
Event filled_event(unsigned char pattern) {
    Event event;
    std::memset(&event, pattern, sizeof event);
    return event;
}

// Compares padding too, which works because the records here start from a memset instead of having
// their fields set one by one.
bool same_bytes(const Event& a, const Event& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- reference counting ----

class CountedHandler final : public ComObject<IComponentHandler> {
public:
    // The flag is held by reference and written by the destructor, so it must outlive the handler.
    explicit CountedHandler(bool& destroyed) : destroyed_(destroyed) {}
    ~CountedHandler() override { destroyed_ = true; }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(std::int32_t) override { return kResultOk; }

private:
    bool& destroyed_;
};

TEST(Vst3ComObject, LastReleaseDestroysTheObject) {
    bool destroyed = false;
    auto handler = make_com<CountedHandler>(destroyed);
    // make_com hands over the first reference, so one addRef makes two.
    EXPECT_EQ(handler->addRef(), 2u);
    EXPECT_EQ(handler->release(), 1u);
    {
        // The copy raises the count from 1 to 2, the explicit addRef makes 3, and the release with
        // the end of the scope brings it back to 1.
        ComPtr<IComponentHandler> copy = handler;  // as an interface, with its own reference
        EXPECT_EQ(copy->addRef(), 3u);
        copy->release();
    }
    EXPECT_FALSE(destroyed);
    handler.reset();
    EXPECT_TRUE(destroyed);
}

TEST(Vst3ComObject, QueryAnswersListedInterfacesAndFUnknownOnly) {
    auto application = make_com<HostApplication>();
    void* obj = nullptr;
    EXPECT_EQ(application->queryInterface(kIHostApplicationIid.tuid(), &obj), kResultOk);
    // The object has several interface bases, and the answer must be the address of the one asked
    // for. A void pointer to another base would call through the wrong table.
    EXPECT_EQ(obj, static_cast<IHostApplication*>(application.get()));
    static_cast<IHostApplication*>(obj)->release();
    EXPECT_EQ(application->queryInterface(kIPlugInterfaceSupportIid.tuid(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IPlugInterfaceSupport*>(application.get()));
    static_cast<IPlugInterfaceSupport*>(obj)->release();
    EXPECT_EQ(application->queryInterface(kFUnknownIid.tuid(), &obj), kResultOk);
    // FUnknown is reachable through more than one base, so unknown() names the one that a query
    // has to answer with.
    EXPECT_EQ(obj, application->unknown());
    static_cast<FUnknown*>(obj)->release();

    // A non-null start value proves that a refused query clears the pointer, so a caller that
    // ignores the result does not keep a stale one.
    obj = &obj;
    EXPECT_EQ(application->queryInterface(kIEditControllerIid.tuid(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // IMessage is not one of this object's interfaces either, yet the answer is kInvalidArgument:
    // the null out pointer decides the result.
    EXPECT_EQ(application->queryInterface(kIMessageIid.tuid(), nullptr), kInvalidArgument);
    EXPECT_EQ(application->addRef(), 2u);  // only the successful queries added references, and gave them back
    application->release();
}

TEST(Vst3ComObject, ComPtrQueryHoldsTheAnswer) {
    auto application = make_com<HostApplication>();
    // share() takes an additional reference and leaves the one held by `application` in place.
    ComPtr<FUnknown> context = ComPtr<FUnknown>::share(application->unknown());
    auto support = context.query<IPlugInterfaceSupport>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->isPlugInterfaceSupported(kIMessageIid.tuid()), kResultTrue);
    // A refused query gives an empty pointer and leaves the count alone; a leaked reference would
    // make the count below 5.
    EXPECT_FALSE(context.query<IEventList>());
    // Querying an empty pointer gives an empty pointer, so callers can chain queries without a
    // check in between.
    EXPECT_FALSE(ComPtr<FUnknown>().query<IHostApplication>(kIHostApplicationIid));
    EXPECT_EQ(application->addRef(), 4u);  // the creator, `context` and `support`
    application->release();
}

TEST(Vst3TryLockCell, HeldCellRefusesAtOnceAndFreesWithItsGuard) {
    LastEditCell cell;
    {
        auto held = cell.try_lock();
        ASSERT_TRUE(held);
        *held = ParamEdit{4, 0.5};
        // The refusal applies to the thread that holds the cell as well as to another one, and
        // neither of them waits.
        EXPECT_FALSE(cell.try_lock());
        std::thread other([&] { EXPECT_FALSE(cell.try_lock()); });
        other.join();
    }
    // The guard's destructor freed the cell at the end of the scope, and the value written through
    // it stays.
    auto again = cell.try_lock();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (ParamEdit{4, 0.5}));
}

// ---- HostEventList ----

class Vst3HostEventListTest : public ::testing::Test {
protected:
    // The vector dies when SetUp returns, so the tests also rely on the list keeping copies. The
    // valid indices are 0 and 1, and an added event lands at 2.
    void SetUp() override {
        const std::vector<Event> events = {note_event(0, 60), note_event(12, 64)};
        list->replace_events(events);
    }
    ComPtr<HostEventList> list = make_com<HostEventList>();
    // Selects the event list's own slots, which follow the FUnknown slots in the C table.
    const v3_event_list& c_list() { return c_table<v3_event_list_cpp>(static_cast<IEventList*>(list.get())).list; }
};

TEST_F(Vst3HostEventListTest, GetEventCopiesWholeRecordsInsideTheList) {
    EXPECT_EQ(list->getEventCount(), 2);
    // The pattern fills the whole record first, so any byte that getEvent leaves unwritten shows
    // up in the comparison.
    Event out = filled_event(0xAB);
    ASSERT_EQ(list->getEvent(1, out), kResultOk);
    const Event expected = note_event(12, 64);
    EXPECT_TRUE(same_bytes(out, expected));
}

TEST_F(Vst3HostEventListTest, GetEventOutsideTheListLeavesTheRecordAlone) {
    // One below the range, one past its end, and the largest value, which would wrap around if the
    // bounds check added to it.
    for (const std::int32_t index : {-1, 2, std::numeric_limits<std::int32_t>::max()}) {
        Event out = filled_event(0xAB);
        EXPECT_EQ(list->getEvent(index, out), kResultFalse) << index;
        EXPECT_TRUE(same_bytes(out, filled_event(0xAB))) << index;
    }
    // Index 0 is valid, so the null record alone causes this refusal.
    EXPECT_EQ(c_list().get_event(static_cast<IEventList*>(list.get()), 0, nullptr), V3_FALSE);
}

TEST_F(Vst3HostEventListTest, AddEventAppendsACopy) {
    Event added = note_event(30, 70);
    ASSERT_EQ(list->addEvent(added), kResultOk);
    added.note_on.pitch = 1;  // the list kept its own copy
    EXPECT_EQ(list->getEventCount(), 3);
    Event out = filled_event(0);
    ASSERT_EQ(list->getEvent(2, out), kResultOk);
    EXPECT_TRUE(same_bytes(out, note_event(30, 70)));

    // A null event is refused without adding an empty record, as the unchanged count shows.
    EXPECT_EQ(c_list().add_event(static_cast<IEventList*>(list.get()), nullptr), V3_FALSE);
    EXPECT_EQ(list->getEventCount(), 3);
}

TEST_F(Vst3HostEventListTest, ReplaceDiscardsTheOldList) {
    const std::vector<Event> next = {note_event(5, 50)};
    list->replace_events(next);
    EXPECT_EQ(list->getEventCount(), 1);
    Event out = filled_event(0);
    ASSERT_EQ(list->getEvent(0, out), kResultOk);
    EXPECT_EQ(out.note_on.pitch, 50);
    // Replacing with nothing is valid and leaves an empty list, which is what a block without
    // events needs.
    list->replace_events({});
    EXPECT_EQ(list->getEventCount(), 0);
}

// ---- HostParamValueQueue and HostParameterChanges ----

TEST(Vst3HostParamValueQueue, PointsReadBackAndAddPointIsRefused) {
    // The host fills this queue with append_point. addPoint is the plug-in's way in, and a queue
    // made like this refuses it, unlike the queues of for_plugin_output further down.
    auto queue = make_com<HostParamValueQueue>(42);
    queue->append_point(0, 0.25);
    queue->append_point(64, 0.75);
    EXPECT_EQ(queue->getParameterId(), 42u);
    ASSERT_EQ(queue->getPointCount(), 2);

    // Neither start value occurs in the queue, so an unwanted write to the out parameters is
    // visible.
    std::int32_t offset = -7;
    ParamValue value = -1.0;
    ASSERT_EQ(queue->getPoint(1, offset, value), kResultOk);
    EXPECT_EQ(offset, 64);
    EXPECT_EQ(value, 0.75);
    for (const std::int32_t index : {-1, 2}) {
        offset = -7;
        value = -1.0;
        EXPECT_EQ(queue->getPoint(index, offset, value), kResultFalse);
        EXPECT_EQ(offset, -7);
        EXPECT_EQ(value, -1.0);
    }

    // A refused addPoint must leave the index alone as well as the points.
    std::int32_t index = -9;
    EXPECT_EQ(queue->addPoint(10, 0.5, index), kResultFalse);
    EXPECT_EQ(index, -9);
    EXPECT_EQ(queue->getPointCount(), 2);

    const auto& c_queue = c_table<v3_param_value_queue_cpp>(static_cast<IParamValueQueue*>(queue.get())).queue;
    // Both out pointers are required. When one is null the call fails and does not fill in the
    // other, so `value` keeps the -1.0 from the loop above.
    EXPECT_EQ(c_queue.get_point(static_cast<IParamValueQueue*>(queue.get()), 0, nullptr, &value), V3_FALSE);
    EXPECT_EQ(c_queue.get_point(static_cast<IParamValueQueue*>(queue.get()), 0, &offset, nullptr), V3_FALSE);
    EXPECT_EQ(value, -1.0);
}

TEST(Vst3HostParameterChanges, EachEditBecomesItsOwnQueueInOrder) {
    // Parameter 7 comes twice on purpose. It gives queue 0 with 0.2 and queue 1 with 0.4, then
    // parameter 9 gives queue 2, so neither edit of 7 is lost and their order stays readable.
    const std::vector<ParamEdit> edits = {{7, 0.2}, {7, 0.4}, {9, 1.0}};
    auto changes = make_com<HostParameterChanges>(edits);
    ASSERT_EQ(changes->getParameterCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        // The pointer is borrowed from the changes object, so it is not released here.
        IParamValueQueue* queue = changes->getParameterData(i);
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->getParameterId(), edits[i].id);
        ASSERT_EQ(queue->getPointCount(), 1);
        std::int32_t offset = -1;
        ParamValue value = -1.0;
        ASSERT_EQ(queue->getPoint(0, offset, value), kResultOk);
        // Edits carry no time of their own, so they apply from the first sample of the block.
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(value, edits[i].value);
    }
    // One past the end and one below the start give null, not a neighbouring queue.
    EXPECT_EQ(changes->getParameterData(3), nullptr);
    EXPECT_EQ(changes->getParameterData(-1), nullptr);
}

TEST(Vst3HostParameterChanges, AddParameterDataNeverMergesAndKeepsTheReference) {
    auto changes = make_com<HostParameterChanges>(std::vector<ParamEdit>{});
    std::int32_t index = -1;
    // On an object made from edits, asking twice for parameter 5 gives two queues, at indices 0
    // and 1. An object made for plug-in output behaves differently, as tested below.
    IParamValueQueue* first = changes->addParameterData(5, index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(index, 0);
    IParamValueQueue* second = changes->addParameterData(5, index);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(changes->getParameterCount(), 2);
    EXPECT_EQ(second->getParameterId(), 5u);
    EXPECT_EQ(second->addRef(), 2u);  // the caller got no reference of its own
    second->release();

    const auto& c_changes = c_table<v3_param_changes_cpp>(static_cast<IParameterChanges*>(changes.get())).changes;
    // Set back to -1, so the check after the refused call shows that a null id writes no index.
    index = -1;
    EXPECT_EQ(c_changes.add_param_data(static_cast<IParameterChanges*>(changes.get()), nullptr, &index), nullptr);
    EXPECT_EQ(index, -1);
    // The C interface takes the id by pointer, so it needs a variable with an address.
    v3_param_id id = 6;
    EXPECT_NE(c_changes.add_param_data(static_cast<IParameterChanges*>(changes.get()), &id, nullptr), nullptr);  // the index is optional
    EXPECT_EQ(changes->getParameterCount(), 3);
}

// The processing thread refills one changes object every block: the next
// block sees only its own edits, whatever the plug-in added before, and the
// queues are the same objects again.
TEST(Vst3HostParameterChanges, RefillShowsOnlyTheNewBlockAndReusesQueues) {
    auto changes = make_com<HostParameterChanges>(std::vector<ParamEdit>{{1, 0.1}, {2, 0.2}});
    // Kept to compare addresses after the refill; the changes object still owns the queue.
    IParamValueQueue* first = changes->getParameterData(0);
    std::int32_t index = -1;
    // Stands for a plug-in that adds a queue of its own. That makes three, and the refill has to
    // hide it along with the second edit's queue.
    changes->addParameterData(3, index);
    ASSERT_EQ(changes->getParameterCount(), 3);

    // One edit goes into an object that held three queues. The first queue is reused with the new
    // id, its old point has to go, and the other two stop being visible.
    changes->replace_edits(std::vector<ParamEdit>{{9, 0.9}});
    ASSERT_EQ(changes->getParameterCount(), 1);
    EXPECT_EQ(changes->getParameterData(0), first);
    EXPECT_EQ(first->getParameterId(), 9u);
    // Two points here would mean that the reused queue still carried the previous block's value.
    ASSERT_EQ(first->getPointCount(), 1);
    std::int32_t offset = -1;
    ParamValue value = -1.0;
    ASSERT_EQ(first->getPoint(0, offset, value), kResultOk);
    EXPECT_EQ(value, 0.9);
    EXPECT_EQ(changes->getParameterData(1), nullptr);

    changes->replace_edits({});
    EXPECT_EQ(changes->getParameterCount(), 0);
}

// The changes object a plug-in reports into (its meters): points are taken in
// sample order into room made in advance, a parameter keeps one queue per
// block, and a full object refuses instead of growing.
TEST(Vst3HostParameterChanges, PluginOutputTakesPointsIntoItsRoom) {
    // Room for two parameters with three points each; the steps below fill both limits and go one
    // beyond.
    auto changes = HostParameterChanges::for_plugin_output(2, 3);
    EXPECT_EQ(changes->getParameterCount(), 0);
    std::int32_t index = -1;
    IParamValueQueue* meter = changes->addParameterData(7, index);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(index, 0);

    // The offsets in the queue after each step are: 40; 10 40; 10 40; 10 20 40; then unchanged
    // twice. The index is the position where the point ends up, so offset 20 lands at 1, between
    // 10 and 40.
    const struct {
        std::int32_t offset;
        double value;
        tresult result;
        std::int32_t index;
    } points[] = {
        {40, 0.4, kResultOk, 0},
        {10, 0.1, kResultOk, 0},      // an earlier offset goes first
        {40, 0.5, kResultOk, 1},      // the same offset again: the new value replaces the old
        {20, 0.2, kResultOk, 1},      // the third point fills the room
        {30, 0.3, kResultFalse, -1},  // no room left
        {20, 0.25, kResultOk, 1},     // replacing still works in a full queue
    };
    for (const auto& p : points) {
        // Reset before each step, so the refused point shows -1 and not the index of the step
        // before.
        index = -1;
        EXPECT_EQ(meter->addPoint(p.offset, p.value, index), p.result) << p.offset;
        EXPECT_EQ(index, p.index) << p.offset;
    }
    // Offset 40 ends at 0.5 and offset 20 at 0.25, their last accepted values, while the refused
    // offset 30 is absent.
    const std::pair<std::int32_t, double> expected[] = {{10, 0.1}, {20, 0.25}, {40, 0.5}};
    ASSERT_EQ(meter->getPointCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        std::int32_t offset = -1;
        ParamValue value = -1.0;
        ASSERT_EQ(meter->getPoint(i, offset, value), kResultOk);
        EXPECT_EQ(offset, expected[i].first);
        EXPECT_EQ(value, expected[i].second);
    }

    // The same parameter again gets its queue again; a second one gets the
    // other queue; a third finds no room.
    EXPECT_EQ(changes->addParameterData(7, index), meter);
    EXPECT_EQ(index, 0);
    EXPECT_NE(changes->addParameterData(8, index), nullptr);
    EXPECT_EQ(index, 1);
    // Reset again, since a refused parameter has to leave the index untouched.
    index = -1;
    EXPECT_EQ(changes->addParameterData(9, index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(changes->getParameterCount(), 2);

    // The next block starts empty, on the same queues.
    changes->replace_edits({});
    EXPECT_EQ(changes->getParameterCount(), 0);
    // Parameter 9 was refused while the object was full. After the reset it takes the first queue,
    // which has to come back without the three points of parameter 7.
    EXPECT_EQ(changes->addParameterData(9, index), meter);
    EXPECT_EQ(meter->getPointCount(), 0);

    // Called as DPF calls it, through the C tables, with a point at offset 0.
    const auto& c_queue = c_table<v3_param_value_queue_cpp>(meter).queue;
    index = -1;
    // Offset 0 is an ordinary position: the point is accepted and becomes the first one.
    EXPECT_EQ(c_queue.add_point(meter, 0, 0.75, &index), V3_OK);
    EXPECT_EQ(index, 0);
}

// ---- HostComponentHandler ----

class Vst3HostComponentHandlerTest : public ::testing::Test {
protected:
    // Declared before the handler because members are initialised in this order and the handler is
    // built from both. The fixture keeps its own shares, so the tests can read the edits even
    // after the handler is gone.
    std::shared_ptr<ParamChangeQueue> pending = std::make_shared<ParamChangeQueue>();
    std::shared_ptr<LastEditCell> last = std::make_shared<LastEditCell>();
    ComPtr<HostComponentHandler> handler = make_com<HostComponentHandler>(pending, last);

    // Draining empties the queue, so a second call returns just what was added since the first.
    std::vector<ParamEdit> drained() {
        std::vector<ParamEdit> out;
        pending->drain([&](const ParamEdit& edit) { out.push_back(edit); });
        return out;
    }
    // The cell's content is itself optional. An empty result therefore means either that the cell
    // is held or that no edit has arrived, and the tests call this while the cell is free.
    std::optional<ParamEdit> last_edit() {
        auto held = last->try_lock();
        if (!held) return std::nullopt;
        return *held;
    }
};

TEST_F(Vst3HostComponentHandlerTest, PerformEditFeedsBothTheProcessorAndTheReadOut) {
    EXPECT_EQ(handler->performEdit(3, 0.5), kResultOk);
    EXPECT_EQ(handler->performEdit(3, 0.6), kResultOk);
    EXPECT_EQ(handler->performEdit(8, 1.5), kResultOk);  // passed on unclamped
    // The read-out keeps just the newest edit, while the queue below keeps all three in order,
    // including both edits of parameter 3.
    EXPECT_EQ(last_edit(), (ParamEdit{8, 1.5}));
    EXPECT_EQ(drained(), (std::vector<ParamEdit>{{3, 0.5}, {3, 0.6}, {8, 1.5}}));
    // The drain above removed the edits, so they are not applied a second time.
    EXPECT_TRUE(drained().empty());
}

TEST_F(Vst3HostComponentHandlerTest, EditWhileTheReadOutIsHeldStillReachesTheProcessor) {
    handler->performEdit(1, 0.1);
    {
        // Plays the part of the user interface reading the cell. performEdit must neither wait for
        // it nor lose the edit on its way to the processor.
        auto held_by_ui = last->try_lock();
        ASSERT_TRUE(held_by_ui);
        EXPECT_EQ(handler->performEdit(2, 0.2), kResultOk);
        EXPECT_EQ(*held_by_ui, (ParamEdit{1, 0.1}));  // the read-out skipped it
    }
    EXPECT_EQ(drained(), (std::vector<ParamEdit>{{1, 0.1}, {2, 0.2}}));
    // With the guard gone, the read-out takes edits again; the skipped edit 2 is not made up for.
    handler->performEdit(3, 0.3);
    EXPECT_EQ(last_edit(), (ParamEdit{3, 0.3}));
}

TEST_F(Vst3HostComponentHandlerTest, BeginEndAndRestartChangeNothing) {
    // Covers both ends of the id range and one value between, since these calls accept ids without
    // looking them up.
    for (const ParamID id : {0u, 7u, std::numeric_limits<ParamID>::max()}) {
        EXPECT_EQ(handler->beginEdit(id), kResultOk);
        EXPECT_EQ(handler->endEdit(id), kResultOk);
    }
    for (const std::int32_t flags : {0, 1, -1, std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(handler->restartComponent(flags), kResultOk);
    }
    // No read-out at all, not even a zero edit: the begin and end calls carry no value to show.
    EXPECT_FALSE(last_edit().has_value());
    EXPECT_TRUE(drained().empty());
}

TEST_F(Vst3HostComponentHandlerTest, SharedEditsOutliveTheHandler) {
    handler->performEdit(4, 0.4);
    handler.reset();  // the plug-in let go of the handler; the instance still drains
    EXPECT_EQ(drained(), (std::vector<ParamEdit>{{4, 0.4}}));
    EXPECT_EQ(last_edit(), (ParamEdit{4, 0.4}));
}

// ---- HostApplication ----

TEST(Vst3HostApplication, NameFillsTheWholeBuffer) {
    auto application = make_com<HostApplication>();
    std::array<char16, 128> name;
    // The marker shows any unit that getName leaves unwritten; a plug-in may copy the whole buffer
    // and not stop at the terminator.
    name.fill(u'#');
    ASSERT_EQ(application->getName(name.data()), kResultOk);
    // The name takes 7 units, so the remaining 121 of the 128 have to be zero.
    EXPECT_EQ(std::u16string(name.data(), 7), u"Velmora");
    EXPECT_TRUE(std::all_of(name.begin() + 7, name.end(), [](char16 unit) { return unit == 0; }));
    EXPECT_EQ(application->getName(nullptr), kResultFalse);
}

// A plug-in that over-releases or keeps its reference must still find the
// shared context alive: it is one object for the whole process.
TEST(Vst3HostApplication, SharedContextOutlivesEveryReference) {
    // The temporary reference ends with this statement, so the raw pointer stays valid only
    // because the process keeps the object itself.
    IHostApplication* first = shared_host_application().get();
    {
        auto held = shared_host_application();
        // Asking again gives the same object, and `held` returns its reference at the end of the
        // scope.
        EXPECT_EQ(held.get(), first);
    }
    std::array<char16, 128> name{};
    EXPECT_EQ(first->getName(name.data()), kResultOk);
    EXPECT_EQ(std::u16string(name.data()), u"Velmora");
}

TEST(Vst3HostApplication, LongAndNonAsciiNamesStayTerminated) {
    struct Case {
        std::string name;
        std::u16string expected;
    };
    // The limit is 127 units plus a terminator. 200 letters are cut to 127. After 126 letters a
    // two-unit character would need units 126 and 127 and leave no room for the terminator, so it
    // goes and 126 remain. An invalid UTF-8 byte turns into U+FFFD.
    const std::vector<Case> cases = {
        {"Caf\xC3\xA9 \xF0\x9D\x84\x9E", u"Caf\u00E9 \U0001D11E"},
        {std::string(200, 'x'), std::u16string(127, u'x')},
        // A character that needs two units is left out whole at the limit.
        {std::string(126, 'x') + "\xF0\x9D\x84\x9E", std::u16string(126, u'x')},
        {"bad \xFF byte", u"bad \uFFFD byte"},
    };
    for (const Case& test : cases) {
        auto application = make_com<HostApplication>(test.name);
        std::array<char16, 128> name;
        name.fill(u'#');
        ASSERT_EQ(application->getName(name.data()), kResultOk);
        EXPECT_EQ(std::u16string(name.data()), test.expected);
        // Checks the last unit directly, since the comparison above stops at the first zero and
        // does not show what follows it.
        EXPECT_EQ(name[127], 0);
    }
}

TEST(Vst3HostApplication, CreateInstanceMakesMessagesListsAndBridges) {
    auto application = make_com<HostApplication>();
    // With a null class id the interface id decides what is made. With IMessage as the class and
    // FUnknown as the interface, the class id decides. `answers` is the interface the result must
    // then provide.
    struct Case {
        const InterfaceId* cid;
        const InterfaceId* iid;
        const InterfaceId& answers;
    };
    const std::vector<Case> cases = {
        {nullptr, &kIMessageIid, kIMessageIid},
        {&kIMessageIid, &kFUnknownIid, kIMessageIid},
        {nullptr, &kIAttributeListIid, kIAttributeListIid},
        {&kIAttributeListIid, &kIAttributeListIid, kIAttributeListIid},
        {&kIConnectionPointIid, &kFUnknownIid, kIConnectionPointIid},
    };
    for (const Case& test : cases) {
        void* obj = nullptr;
        // Stays uninitialised when the case names no class; the call then gets null in its place.
        char cid[16];
        char iid[16];
        if (test.cid) std::memcpy(cid, test.cid->tuid(), 16);
        std::memcpy(iid, test.iid->tuid(), 16);
        ASSERT_EQ(application->createInstance(test.cid ? cid : nullptr, iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // Whatever was made answers the interface it was asked for, and the
        // caller's reference is the only one.
        auto* unknown = static_cast<FUnknown*>(obj);
        void* answer = nullptr;
        ASSERT_EQ(unknown->queryInterface(test.answers.tuid(), &answer), kResultOk);
        // Same address as the object itself, so the pointer from createInstance was already usable
        // as the interface asked for.
        EXPECT_EQ(answer, obj);
        // createInstance gave one reference and the query a second. The first release leaves 1 and
        // the second destroys the object, so neither pointer may be used after this.
        EXPECT_EQ(unknown->release(), 1u);
        EXPECT_EQ(unknown->release(), 0u);
    }
}

TEST(Vst3HostApplication, CreateInstanceRefusals) {
    auto application = make_com<HostApplication>();
    // The remaining 13 bytes are zero, and the result matches no class the host can make.
    char unknown_class[16] = {1, 2, 3};
    char message_iid[16];
    std::memcpy(message_iid, kIMessageIid.tuid(), 16);
    // Starts non-null, so the check after the call proves that a refusal clears the pointer.
    void* obj = &obj;
    EXPECT_EQ(application->createInstance(unknown_class, unknown_class, &obj), kNotImplemented);
    EXPECT_EQ(obj, nullptr);
    obj = &obj;
    // The codes differ: an unknown class is kNotImplemented, while a missing interface id or out
    // pointer is kResultFalse even though the class or interface named is known.
    EXPECT_EQ(application->createInstance(message_iid, nullptr, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(application->createInstance(nullptr, message_iid, nullptr), kResultFalse);
}

TEST(Vst3HostApplication, SupportsOnlyItsOwnHostInterfaces) {
    auto application = make_com<HostApplication>();
    for (const InterfaceId* iid : {&kIComponentHandlerIid, &kIPlugInterfaceSupportIid, &kIMessageIid,
                                   &kIAttributeListIid, &kIConnectionPointIid, &kIPlugFrameIid}) {
        EXPECT_EQ(application->isPlugInterfaceSupported(iid->tuid()), kResultTrue);
    }
    // The object does implement IHostApplication and FUnknown, as its queries show, yet this call
    // reports them as unsupported. It answers from a list of its own, not from queryInterface.
    for (const InterfaceId* iid : {&kIHostApplicationIid, &kIEditControllerIid, &kIEventListIid, &kFUnknownIid}) {
        EXPECT_EQ(application->isPlugInterfaceSupported(iid->tuid()), kResultFalse);
    }
    EXPECT_EQ(application->isPlugInterfaceSupported(nullptr), kResultFalse);
}

// ---- HostMessage ----

TEST(Vst3HostMessage, IdIsStoredAsValidText) {
    auto message = make_com<HostMessage>();
    // A new message has an empty id, not a null one, so a plug-in can compare it without a check.
    ASSERT_NE(message->getMessageID(), nullptr);
    EXPECT_STREQ(message->getMessageID(), "");
    message->setMessageID("hello");
    EXPECT_STREQ(message->getMessageID(), "hello");
    // Null is ignored and the previous id stays.
    message->setMessageID(nullptr);
    EXPECT_STREQ(message->getMessageID(), "hello");
    // 0xFF cannot occur in UTF-8, so it is stored as U+FFFD, the bytes EF BF BD. The literal is
    // split because the letter b would otherwise be read as another hex digit of the escape.
    message->setMessageID("a\xFF" "b");
    EXPECT_STREQ(message->getMessageID(), "a\xEF\xBF\xBD" "b");
}

TEST(Vst3HostMessage, AttributesBelongToTheMessage) {
    auto message = make_com<HostMessage>();
    IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    // Repeated calls give the same list. It belongs to the message, so the test does not release
    // it.
    EXPECT_EQ(message->getAttributes(), attributes);
    ASSERT_EQ(attributes->setInt("n", 5), kResultOk);
    std::int64_t value = 0;
    ASSERT_EQ(message->getAttributes()->getInt("n", value), kResultOk);
    EXPECT_EQ(value, 5);
}

// ---- HostAttributeList ----

class Vst3HostAttributeListTest : public ::testing::Test {
protected:
    ComPtr<HostAttributeList> list = make_com<HostAttributeList>();
    // Reaches the list through its C table, where an out pointer can be null.
    const v3_attribute_list& c_list() {
        return c_table<v3_attribute_list_cpp>(static_cast<IAttributeList*>(list.get())).attrlist;
    }
};

TEST_F(Vst3HostAttributeListTest, KindsUnderOneIdAreIndependent) {
    ASSERT_EQ(list->setInt("x", -3), kResultOk);
    double number = 9.0;
    // An integer is not converted for a reader that asks for a float: the call fails and leaves
    // `number` as it was.
    EXPECT_EQ(list->getFloat("x", number), kResultFalse);
    EXPECT_EQ(number, 9.0);
    ASSERT_EQ(list->setFloat("x", 2.5), kResultOk);
    ASSERT_EQ(list->setInt("x", 4), kResultOk);  // replaces the earlier integer
    std::int64_t integer = 0;
    ASSERT_EQ(list->getInt("x", integer), kResultOk);
    EXPECT_EQ(integer, 4);
    // The float under the same id survived the second setInt, so replacing works within one kind.
    ASSERT_EQ(list->getFloat("x", number), kResultOk);
    EXPECT_EQ(number, 2.5);
    EXPECT_EQ(list->getInt("y", integer), kResultFalse);
}

TEST_F(Vst3HostAttributeListTest, MissingIdsAndOutPointersFail) {
    std::int64_t integer = 0;
    double number = 0;
    const char16 text[] = u"t";
    const std::uint8_t bytes[] = {1};
    const void* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(list->setInt(nullptr, 1), kResultFalse);
    EXPECT_EQ(list->getInt(nullptr, integer), kResultFalse);
    EXPECT_EQ(list->setFloat(nullptr, 1.0), kResultFalse);
    EXPECT_EQ(list->getFloat(nullptr, number), kResultFalse);
    EXPECT_EQ(list->setString(nullptr, text), kResultFalse);
    // The id is valid here, so the missing text alone causes the refusal; the binary call two
    // lines below does the same for missing data.
    EXPECT_EQ(list->setString("s", nullptr), kResultFalse);
    EXPECT_EQ(list->setBinary(nullptr, bytes, 1), kResultFalse);
    EXPECT_EQ(list->setBinary("b", nullptr, 1), kResultFalse);
    EXPECT_EQ(list->getBinary(nullptr, data, size), kResultFalse);

    // Stored first, so the failures that follow come from the null out pointers and not from
    // missing values.
    list->setInt("i", 1);
    list->setFloat("f", 1.0);
    list->setBinary("b", bytes, 1);
    EXPECT_EQ(c_list().get_int(static_cast<IAttributeList*>(list.get()), "i", nullptr), V3_FALSE);
    EXPECT_EQ(c_list().get_float(static_cast<IAttributeList*>(list.get()), "f", nullptr), V3_FALSE);
    // getBinary has two results, pointer and size, and refuses when either has nowhere to go.
    EXPECT_EQ(c_list().get_binary(static_cast<IAttributeList*>(list.get()), "b", nullptr, &size), V3_FALSE);
    EXPECT_EQ(c_list().get_binary(static_cast<IAttributeList*>(list.get()), "b", &data, nullptr), V3_FALSE);
}

TEST_F(Vst3HostAttributeListTest, GetStringCutsToTheBufferAndTerminates) {
    ASSERT_EQ(list->setString("s", u"abc"), kResultOk);
    struct Case {
        std::uint32_t size_in_bytes;
        // Built with explicit lengths in the cases, because the zeros inside the literals would
        // otherwise end the string.
        std::u16string expected;  // the units the call writes, from the start
    };
    // Sizes are in bytes and a unit takes two. 4 bytes hold "a" and the terminator, 8 hold "abc"
    // and the terminator, and the odd ninth byte is not used. 64 bytes are 32 units, of which five
    // are written: "abc" and two zeros, with no padding up to the size.
    const std::vector<Case> cases = {
        {4, std::u16string(u"a\0", 2)},
        {8, std::u16string(u"abc\0", 4)},
        {9, std::u16string(u"abc\0", 4)},
        {64, std::u16string(u"abc\0\0", 5)},
    };
    for (const Case& test : cases) {
        // 40 units are more than the largest size given, 32, so a write past the stated size hits
        // a marker.
        std::array<char16, 40> buffer;
        buffer.fill(u'#');
        ASSERT_EQ(list->getString("s", buffer.data(), test.size_in_bytes), kResultOk) << test.size_in_bytes;
        EXPECT_EQ(std::u16string(buffer.data(), test.expected.size()), test.expected) << test.size_in_bytes;
        EXPECT_TRUE(std::all_of(buffer.begin() + test.expected.size(), buffer.end(),
                                [](char16 unit) { return unit == u'#'; }))
            << test.size_in_bytes;
    }
    std::array<char16, 4> buffer;
    buffer.fill(u'#');
    EXPECT_EQ(list->getString("s", buffer.data(), 1), kResultFalse);  // no room for the terminator
    EXPECT_EQ(list->getString("s", buffer.data(), 0), kResultFalse);
    EXPECT_EQ(list->getString("s", nullptr, 8), kResultFalse);
    EXPECT_EQ(list->getString("other", buffer.data(), 8), kResultFalse);
    // None of the refused calls wrote even a terminator.
    EXPECT_EQ(buffer[0], u'#');
}

TEST_F(Vst3HostAttributeListTest, BinaryIsCopiedAndEmptyDataRefused) {
    std::uint8_t bytes[] = {1, 2, 3};
    const void* data = nullptr;
    std::uint32_t size = 77;
    // Size 0 stores nothing, so the lookup that follows fails and leaves `size` at 77.
    EXPECT_EQ(list->setBinary("b", bytes, 0), kResultFalse);
    EXPECT_EQ(list->getBinary("b", data, size), kResultFalse);
    EXPECT_EQ(size, 77u);

    ASSERT_EQ(list->setBinary("b", bytes, 3), kResultOk);
    // Changing the source after the call shows that the list kept its own bytes.
    bytes[0] = 9;
    ASSERT_EQ(list->getBinary("b", data, size), kResultOk);
    ASSERT_EQ(size, 3u);
    // The returned pointer leads into the list's storage, not back to the caller's array; the
    // reader does not own it.
    EXPECT_NE(data, bytes);
    EXPECT_EQ(std::memcmp(data, "\x01\x02\x03", 3), 0);
}

TEST_F(Vst3HostAttributeListTest, IdsAreReadAsText) {
    // The id is converted when the value is stored, so a lookup with the replacement character's
    // own bytes finds the same entry.
    ASSERT_EQ(list->setInt("k\xFF", 1), kResultOk);
    std::int64_t value = 0;
    ASSERT_EQ(list->getInt("k\xEF\xBF\xBD", value), kResultOk);  // the invalid byte became U+FFFD
    EXPECT_EQ(value, 1);
}

// ---- ConnectionPointBridge ----

// A connection point on the plug-in side: counts the messages it receives.
class PeerPoint final : public ComObject<IConnectionPoint> {
public:
    int notified = 0;
    // Differs from the kResultOk that the bridge gives without a peer, so a test that sees it
    // knows the answer came from here.
    tresult answer = kInternalError;
    // A plain pointer without a reference: the bridge already holds the peer, and a counted
    // pointer back would keep both alive for good.
    IConnectionPoint* call_back_into = nullptr;

    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult notify(IMessage*) override {
        ++notified;
        // Runs while the bridge is still inside its own notify(), and makes it drop the peer being
        // called. The test's own reference keeps this object alive meanwhile.
        if (call_back_into) call_back_into->disconnect(this);
        return answer;
    }
};

TEST(Vst3ConnectionPointBridge, ForwardsToThePeerUntilDisconnected) {
    auto bridge = make_com<ConnectionPointBridge>();
    auto peer = make_com<PeerPoint>();
    auto message = make_com<HostMessage>();
    // Without a peer the message is dropped and the call still reports success.
    EXPECT_EQ(bridge->notify(message.get()), kResultOk);  // no peer yet

    // Connecting to null is refused, so it cannot be used to disconnect.
    EXPECT_EQ(bridge->connect(nullptr), kResultFalse);
    ASSERT_EQ(bridge->connect(peer.get()), kResultOk);
    EXPECT_EQ(bridge->notify(message.get()), kInternalError);  // the peer's answer
    EXPECT_EQ(peer->notified, 1);

    EXPECT_EQ(bridge->disconnect(nullptr), kResultOk);  // whichever point is named
    // Back to the answer given without a peer, and the peer's count stays at 1.
    EXPECT_EQ(bridge->notify(message.get()), kResultOk);
    EXPECT_EQ(peer->notified, 1);
}

TEST(Vst3ConnectionPointBridge, HoldsItsOwnReferenceToThePeer) {
    auto bridge = make_com<ConnectionPointBridge>();
    auto first = make_com<PeerPoint>();
    auto second = make_com<PeerPoint>();
    bridge->connect(first.get());
    EXPECT_EQ(first->addRef(), 3u);  // ours, the bridge's, and this one
    first->release();
    bridge->connect(second.get());  // replaces and releases the first
    // Down from 3 to 2, the test's reference and this one, so the bridge gave its own back.
    EXPECT_EQ(first->addRef(), 2u);
    first->release();
    // The bridge passes even a null message on, and just the second peer receives it.
    bridge->notify(nullptr);
    EXPECT_EQ(first->notified, 0);
    EXPECT_EQ(second->notified, 1);
}

TEST(Vst3ConnectionPointBridge, PeerMayCallBackIntoTheBridge) {
    auto bridge = make_com<ConnectionPointBridge>();
    auto peer = make_com<PeerPoint>();
    peer->answer = kResultOk;
    peer->call_back_into = bridge.get();
    // The bridge now holds the peer, and the peer points back at the bridge, which sets up the
    // call in both directions.
    bridge->connect(peer.get());
    EXPECT_EQ(bridge->notify(nullptr), kResultOk);  // would deadlock if the lock were held
    EXPECT_EQ(peer->notified, 1);
    EXPECT_EQ(bridge->notify(nullptr), kResultOk);  // the call back disconnected it
    EXPECT_EQ(peer->notified, 1);
}

// ---- MemoryStream ----

std::int64_t position_of(MemoryStream& stream) {
    // Starts at -1, which is not a valid position, so a tell() that wrote nothing is noticed.
    std::int64_t position = -1;
    EXPECT_EQ(stream.tell(&position), kResultOk);
    return position;
}

TEST(Vst3MemoryStream, SeekClampsToTheData) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t from;
        std::int64_t pos;
        std::int32_t mode;
        std::int64_t expected;
    };
    // The data has 6 bytes and each case starts at 3. Current plus 2 gives 5, end minus 2 gives 4,
    // and end plus 10 is held at 6. The extremes must not wrap: 3 plus the largest value does not
    // fit in 64 bits and still has to give 6, and the smallest value from the end gives 0.
    const std::vector<Case> cases = {
        {3, -10, IBStream::kIBSeekSet, 0}, {3, 10, IBStream::kIBSeekEnd, 6}, {3, 2, IBStream::kIBSeekSet, 2},
        {3, 2, IBStream::kIBSeekCur, 5},   {3, -2, IBStream::kIBSeekEnd, 4}, {3, kMax, IBStream::kIBSeekCur, 6},
        {3, kMin, IBStream::kIBSeekEnd, 0}, {3, 100, IBStream::kIBSeekSet, 6},
    };
    const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    for (const Case& test : cases) {
        auto stream = make_com<MemoryStream>(bytes);
        // The result pointer is optional, and null is passed where the new position is of no
        // interest.
        stream->seek(test.from, IBStream::kIBSeekSet, nullptr);
        std::int64_t result = -1;
        ASSERT_EQ(stream->seek(test.pos, test.mode, &result), kResultOk);
        EXPECT_EQ(result, test.expected) << test.pos << " mode " << test.mode;
        EXPECT_EQ(position_of(*stream), test.expected);
    }
    auto stream = make_com<MemoryStream>(bytes);
    stream->seek(3, IBStream::kIBSeekSet, nullptr);
    std::int64_t result = -1;
    // 3 is none of the three seek modes. The call fails, and both the result and the position stay
    // as they were.
    EXPECT_EQ(stream->seek(1, 3, &result), kResultFalse);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(position_of(*stream), 3);
    EXPECT_EQ(stream->tell(nullptr), kResultFalse);
}

TEST(Vst3MemoryStream, WriteGrowsAndOverwrites) {
    auto stream = make_com<MemoryStream>();
    std::int64_t result = -1;
    // The end of an empty stream is position 0, so this succeeds and the first write starts there.
    ASSERT_EQ(stream->seek(0, IBStream::kIBSeekEnd, &result), kResultOk);
    char abcd[] = "abcd";
    std::int32_t written = -1;
    ASSERT_EQ(stream->write(abcd, 4, &written), kResultOk);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(position_of(*stream), 4);
    EXPECT_EQ(stream->bytes(), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));

    // Writing three bytes from position 2 into four overwrites c and d and appends Z, so the size
    // becomes 5 and not 7.
    stream->seek(2, IBStream::kIBSeekSet, nullptr);
    char xyz[] = "XYZ";
    // The count of written bytes is optional.
    ASSERT_EQ(stream->write(xyz, 3, nullptr), kResultOk);
    EXPECT_EQ(position_of(*stream), 5);
    EXPECT_EQ(stream->bytes(), (std::vector<std::uint8_t>{'a', 'b', 'X', 'Y', 'Z'}));

    // A zero or negative count is a successful write of nothing, reported as 0. The negative one
    // must not turn into a huge unsigned size.
    for (const std::int32_t count : {0, -4}) {
        written = -1;
        EXPECT_EQ(stream->write(xyz, count, &written), kResultOk);
        EXPECT_EQ(written, 0);
    }
    // A missing source with a positive count is an error and leaves the data at 5 bytes.
    EXPECT_EQ(stream->write(nullptr, 3, &written), kResultFalse);
    EXPECT_EQ(stream->bytes().size(), 5u);
}

TEST(Vst3MemoryStream, ReadStopsAtTheEnd) {
    const std::uint8_t bytes[4] = {10, 20, 30, 40};
    // A stream made from bytes starts reading at 0, without a seek first.
    auto stream = make_com<MemoryStream>(bytes);
    EXPECT_EQ(position_of(*stream), 0);
    stream->seek(2, IBStream::kIBSeekSet, nullptr);
    std::uint8_t out[8] = {};
    std::int32_t read = -1;
    // Eight bytes are asked for and two are left after position 2. A short read still counts as
    // success, so the caller has to look at `read`; the rest of the buffer is untouched.
    ASSERT_EQ(stream->read(out, 8, &read), kResultOk);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[1], 40);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(position_of(*stream), 4);

    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    // As with writing, an empty or negative count succeeds with 0 and does not move the position.
    for (const std::int32_t count : {0, -1}) {
        read = -1;
        ASSERT_EQ(stream->read(out, count, &read), kResultOk);
        EXPECT_EQ(read, 0);
    }
    EXPECT_EQ(position_of(*stream), 0);
    // There is data to read at position 0, so the null buffer is what makes this fail.
    EXPECT_EQ(stream->read(nullptr, 4, &read), kResultFalse);
    EXPECT_EQ(stream->bytes(), (std::vector<std::uint8_t>{10, 20, 30, 40}));  // the host's copy
}

}  // namespace
}  // namespace velmora::vst3
