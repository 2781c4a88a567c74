// Stream errors reported from the device's thread reach the log only when the
// UI thread takes them.

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <thread>

#include "app/core/logging.h"
#include "app/live/output_callbacks.h"
#include "app/live/stream_errors.h"

namespace velmora {
namespace {

TEST(StreamErrors, TheUiThreadLogsWhatTheErrorCallbacksQueued) {
    auto engine = std::make_shared<EngineHandles>();
    // The callbacks get only this environment, yet what they report must arrive in the
    // stream_errors queue of the engine it was made from.
    OutputCallbackEnv env = new_output_callback_env(engine, 2, 48000.0f);
    std::ostringstream log;
    auto logger = log_target(kLogDawApp);
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    sink->set_pattern("%l %v");
    // Added before the thread starts and taken off again below, because the sink writes into the
    // local stream log and must not stay in the logger after the test.
    logger->sinks().push_back(sink);

    std::thread device([&] {
        float_output_error(env, "float stream lost");
        int16_output_error(env, "signed xrun");
        uint16_output_error(env, "unsigned xrun");
    });
    // After the join all three errors are queued, in the order of the calls.
    device.join();
    EXPECT_EQ(log.str(), "");  // nothing is written on the device's thread

    ::testing::internal::CaptureStderr();
    log_stream_errors(engine->stream_errors);
    const std::string standard_error = ::testing::internal::GetCapturedStderr();
    logger->sinks().pop_back();

    EXPECT_EQ(log.str(), "error audio error: float stream lost\nerror audio error: signed xrun\n");
    // The unsigned error goes to standard error instead of the log. The newline put in front lets
    // the search match the very first line too.
    EXPECT_NE(("\n" + standard_error).find("\naudio error: unsigned xrun\n"), std::string::npos) << standard_error;
    EXPECT_FALSE(engine->stream_errors.pop().has_value());
}

}  // namespace
}  // namespace velmora
