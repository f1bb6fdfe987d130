/*
 * Holds the data the worker writes and the page reads, with each object guarding its own members
 * by a mutex. The history is kept physically in order, oldest first, so a snapshot is a plain
 * copy.
 */
#include "RealtimeReportState.h"

#include <algorithm>
#include <cstring>

void CLatestReport::Store(const RadarReport& report) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_report = report;
}

RadarReport CLatestReport::Load() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_report;
}

// State and RangeCm lock separately, so a pair of calls can mix two reports; Load returns one
// whole report.
uint8_t CLatestReport::State() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_report.state;
}

uint16_t CLatestReport::RangeCm() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_report.rangeCm;
}

void CLatestReport::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_report = RadarReport{};
}

void CLatestReport::ClearStateAndRange() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_report.state = 0;
    m_report.rangeCm = 0;
}

void CStateHistory::Reset(int length) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ring.assign(size_t(std::max(length, 1)), 0);
    m_fill = 0;
}

void CStateHistory::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fill(m_ring.begin(), m_ring.end(), 0);
    m_fill = 0;
}

void CStateHistory::Push(uint8_t state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // In a ring of 3, pushing 1 then 2 leaves 0, 1, 2 with a fill count of 2. A ring of one entry
    // moves zero bytes.
    std::memmove(m_ring.data(), m_ring.data() + 1, m_ring.size() - 1);
    m_ring.back() = state & 0x0F;
    if (m_fill < int(m_ring.size()))
        ++m_fill;
}

int CStateHistory::Length() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_ring.size());
}

int CStateHistory::FillCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fill;
}

int CStateHistory::Snapshot(std::vector<uint8_t>& out) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the same lock as the fill count, so the two match.
    out = m_ring;
    return m_fill;
}
