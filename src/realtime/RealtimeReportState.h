#pragma once
// What the worker hands to the interface thread besides the charts: the latest report and the
// ring of recent target states. The worker writes, the interface thread reads; each keeps its
// own small lock, held only for a copy, so readers may see values one report old.
#include <cstdint>
#include <mutex>
#include <vector>

#include "RadarReport.h"

class CLatestReport {
public:
    void Store(const RadarReport& report);
    RadarReport Load() const;
    uint8_t State() const;
    uint16_t RangeCm() const;
    // Everything back to zero (a new run).
    void Clear();
    // State and range back to zero, energies kept (a stopped run).
    void ClearStateAndRange();

private:
    mutable std::mutex m_mutex;
    RadarReport m_report;
};

// Low nibbles of the latest states, oldest first, newest last, and how many have arrived (up to
// the ring's length).
class CStateHistory {
public:
    // A ring of length entries (at least 1), zeroed, fill count 0.
    void Reset(int length);
    // Zeroes the ring and the fill count, keeping the length.
    void Clear();
    // Shifts the ring one entry towards the oldest and writes state & 0x0F as the newest.
    void Push(uint8_t state);

    int Length() const;
    int FillCount() const;
    // Copies the ring (oldest first) and returns the fill count.
    int Snapshot(std::vector<uint8_t>& out) const;

private:
    mutable std::mutex m_mutex;
    std::vector<uint8_t> m_ring = std::vector<uint8_t>(1, 0);
    int m_fill = 0;
};
