#pragma once
// Which thread a CLAP call may come from. A plug-in's main thread is the
// thread that loaded it (the user interface's, or the render thread for an
// offline render); its audio thread is whichever thread is inside one of its
// blocks at the time. A call on the wrong thread is a fault of the caller:
// it is counted (without allocating, so the audio thread may do it) where a
// test can see it, and builds with VELMORA_THREAD_CHECKS (Debug) stop there.

#include <atomic>
#include <cstdint>
#include <thread>

namespace velmora {

class ClapThreadCheck {
public:
    // The constructing thread becomes the main thread.
    ClapThreadCheck() = default;

    // On the main thread and not inside a block.
    bool on_main_thread() const;
    // Inside a block of any CLAP plug-in.
    static bool on_audio_thread();

    // `call` names the call (a literal: it is kept, not copied).
    void expect_main_thread(const char* call);
    void expect_off_audio_thread(const char* call);

    std::uint32_t wrong_thread_calls() const { return wrong_thread_calls_.load(); }
    // The latest call on a wrong thread; null while there has been none.
    const char* last_wrong_thread_call() const { return last_wrong_thread_call_.load(); }

private:
    void wrong_thread(const char* call);

    const std::thread::id main_ = std::this_thread::get_id();
    std::atomic<std::uint32_t> wrong_thread_calls_{0};
    std::atomic<const char*> last_wrong_thread_call_{nullptr};
};

// Marks the current thread as a plug-in's audio thread while it lives: a
// block, or a processing stop that the main thread makes while the holder's
// lock keeps the audio thread out.
class ClapAudioThreadScope {
public:
    ClapAudioThreadScope();
    ~ClapAudioThreadScope();
    ClapAudioThreadScope(const ClapAudioThreadScope&) = delete;
    ClapAudioThreadScope& operator=(const ClapAudioThreadScope&) = delete;
};

}  // namespace velmora
