#pragma once
#include <cstdint>

// Default colour of wave index (0xAABBGGRR, opaque): row index mod 5, column (index div 5)
// mod 10 of a fixed table of distinct hues. The pages set their colours explicitly.
uint32_t DefaultWaveColor(int index);
