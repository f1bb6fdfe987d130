#pragma once
#include <cstdint>

void HQ_Sleep(uint32_t ms);
// Monotonic milliseconds since an arbitrary start.
uint64_t MS_GetTime();
