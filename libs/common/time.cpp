/*
 * Millisecond sleep and a millisecond count from the steady clock, which changing the system time
 * does not move.
 */
#include "common_time.h"

#include <chrono>
#include <thread>

void HQ_Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t MS_GetTime() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
