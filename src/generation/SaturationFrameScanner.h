#pragma once
// Finds the saturation detection result frame in the sensor's stream:
// FD FC FB FA, length 4, word 0x00F0, outcome word, 04 03 02 01 (14 bytes, little-endian).
#include <cstdint>
#include <optional>

#include "Korvel_Common.h"

enum SaturationResult : int {
    kSaturationSucceeded = 0,          // outcome 1: no saturation
    kSaturationInteractionFailed = 1,  // commands failed, a wrong frame, or no answer
    kSaturationFound = 2,              // any other outcome
};

constexpr uint32_t kSaturationFrameSize = 14;

class CSaturationFrameScanner {
public:
    // Appends a fetched block and scans the pending bytes. Returns the result once known: the
    // last good frame of the block, or at once kSaturationInteractionFailed for a frame of
    // length 4 with another word or a broken tail (the bytes from there on are kept).
    std::optional<int> Feed(const uint8_t* data, uint32_t length);
    uint32_t PendingSize() const { return m_pending.GetAvailSize(); }
    const uint8_t* Pending() const { return m_pending.GetBuffer(); }

private:
    CBaseBuffer m_pending;
};
