#pragma once
// Stand-ins that write what happens to them into one shared journal, so a
// test can check the order in which the application stops streams, prepares
// plug-ins for unloading and releases them.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/live/device_connection.h"
#include "app/plugins/plugin_instance.h"
#include "support/null_plugin.h"

namespace velmora::testing {

using Journal = std::shared_ptr<std::vector<std::string>>;

inline Journal new_journal() { return std::make_shared<std::vector<std::string>>(); }

class RecordingConnection final : public DeviceConnection {
public:
    RecordingConnection(Journal journal, std::string name) : journal_(std::move(journal)), name_(std::move(name)) {}
    ~RecordingConnection() override { journal_->push_back("close " + name_); }

private:
    Journal journal_;
    std::string name_;
};

class RecordingPlugin final : public NullPlugin {
public:
    RecordingPlugin(Journal journal, std::string name) : journal_(std::move(journal)), name_(std::move(name)) {}
    ~RecordingPlugin() override { journal_->push_back("release " + name_); }

    // Every event list an instrument call received, with its block size.
    struct Call {
        std::size_t samples = 0;
        std::size_t channels = 0;
        std::vector<MidiEvent> events;
    };
    std::vector<Call> calls;
    // Runs inside each instrument call (to look at shared state right then).
    std::function<void()> on_process;

    ProcessStatus process_instrument(std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                     const BlockTransport&) override {
        if (on_process) on_process();
        calls.push_back({output.size(), channels, {events.begin(), events.end()}});
        return ProcessStatus::Ok;
    }
    void prepare_unload() override { journal_->push_back("unload " + name_); }

private:
    Journal journal_;
    std::string name_;
};

// The plug-in and a shared handle to it; the handle owns it.
struct RecordingShared {
    RecordingPlugin* plugin;
    SharedPluginInstance shared;
};

inline RecordingShared recording_instance(Journal journal, std::string name) {
    auto owned = std::make_unique<RecordingPlugin>(std::move(journal), std::move(name));
    RecordingPlugin* plugin = owned.get();
    return {plugin, SharedPluginInstance(std::move(owned))};
}

}  // namespace velmora::testing
