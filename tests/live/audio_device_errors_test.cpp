// Texts the device layer reports from its threads reach the UI thread in
// order, and a burst beyond the queue's room is counted, not lost silently.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/core/text_queue.h"
#include "app/live/audio_device_errors.h"

namespace velmora {
namespace {

TEST(AudioDeviceErrors, TheUiThreadTakesWhatAnotherThreadQueued) {
    take_audio_device_errors();
    std::thread audio([] {
        queue_audio_device_error("JACK server shut down");
        queue_audio_device_error(std::string(300, 'x'));
    });
    audio.join();

    const std::vector<std::string> texts = take_audio_device_errors();

    EXPECT_EQ(texts, (std::vector<std::string>{"JACK server shut down", std::string(TextQueue::kTextBytes, 'x')}));
    EXPECT_TRUE(take_audio_device_errors().empty());
}

TEST(AudioDeviceErrors, ABurstKeepsTheFirstTextsAndCountsTheRest) {
    take_audio_device_errors();
    const int burst = static_cast<int>(TextQueue::kSlots) + 4;
    for (int i = 0; i < burst; ++i) queue_audio_device_error("xrun " + std::to_string(i));

    const std::vector<std::string> texts = take_audio_device_errors();

    ASSERT_EQ(texts.size(), TextQueue::kSlots + 1);
    EXPECT_EQ(texts.front(), "xrun 0");
    EXPECT_EQ(texts[TextQueue::kSlots - 1], "xrun " + std::to_string(TextQueue::kSlots - 1));
    EXPECT_EQ(texts.back(), "4 further device errors were dropped");
    // Room again for the next ones.
    queue_audio_device_error("later");
    EXPECT_EQ(take_audio_device_errors(), std::vector<std::string>{"later"});
}

}  // namespace
}  // namespace velmora
