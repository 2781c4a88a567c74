#include "app/plugins/clap/clap_thread_check.h"

#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {

// How many blocks the current thread is inside (a plug-in may host another).
// Constant-initialised, so touching it never allocates.
thread_local int blocks_entered = 0;

}  // namespace

bool ClapThreadCheck::on_main_thread() const { return std::this_thread::get_id() == main_ && !on_audio_thread(); }

bool ClapThreadCheck::on_audio_thread() { return blocks_entered > 0; }

void ClapThreadCheck::expect_main_thread(const char* call) {
    if (!on_main_thread()) wrong_thread(call);
}

void ClapThreadCheck::expect_off_audio_thread(const char* call) {
    if (on_audio_thread()) wrong_thread(call);
}

void ClapThreadCheck::wrong_thread(const char* call) {
    wrong_thread_calls_.fetch_add(1);
    last_wrong_thread_call_.store(call);
#ifdef VELMORA_THREAD_CHECKS
    std::fprintf(stderr, "CLAP thread check: %s called on the wrong thread\n", call);
    std::abort();
#endif
}

ClapAudioThreadScope::ClapAudioThreadScope() { ++blocks_entered; }
ClapAudioThreadScope::~ClapAudioThreadScope() { --blocks_entered; }

}  // namespace velmora
