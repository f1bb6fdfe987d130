/*
 * Formats reports as CSV rows on helper threads while keeping the order in which they were added.
 * The caller's thread fills a ring of blocks and hands each full one over by raising a count; a
 * helper claims a sequence number, formats that block into its own text and marks it formatted.
 * The caller's thread then appends the texts oldest first, so the output is used by that thread
 * alone. Without helpers, rows are formatted directly.
 */
#include "CsvRowPipeline.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace {
constexpr unsigned kMaxHelpers = 3;

void FillRow(CsvReportRow& row, const RadarReport& report) {
    // The single copy below spans both arrays, so a member placed between them must stop the
    // build.
    static_assert(offsetof(RadarReport, motionlessDb) == offsetof(RadarReport, motionDb) + sizeof(report.motionDb));
    std::memcpy(row.db, report.motionDb, sizeof row.db);  // the motionless dB follow the motion dB
    row.rangeCm = report.rangeCm;
    row.state = report.state;
}
}  // namespace

CCsvRowPipeline::CCsvRowPipeline(CCsvOutput& out, Format format) : m_out(out), m_format(std::move(format)) {
    for (Block& block : m_blocks)
        block.rows.reserve(kBlockRows);
    const unsigned cores = std::thread::hardware_concurrency();
    // One core is left to the caller: 4 cores give 3 helpers, 2 give 1, and 1 or an unknown count
    // (0) gives none.
    const unsigned helpers = std::min(kMaxHelpers, cores > 1 ? cores - 1 : 0u);
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            m_helpers.emplace_back([this] { FormatLoop(); });
        } catch (const std::system_error&) {
            break;  // the rows are formatted here, or by the helpers started
        }
    }
}

CCsvRowPipeline::~CCsvRowPipeline() {
    Finish();
    // Every block handed has been formatted: what wakes a helper now is only the end.
    m_quit.store(true, std::memory_order_relaxed);
    // The largest count passes any sequence a helper can be waiting for, and its release makes
    // m_quit visible to them.
    m_handed.store(UINT64_MAX, std::memory_order_release);
    m_handed.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void CCsvRowPipeline::Add(const RadarReport& report) {
    if (m_helpers.empty()) {
        CsvReportRow row;
        FillRow(row, report);
        m_format(m_out, m_next++, row);
        return;
    }
    // A block's last text must have gone out before the block is filled again.
    if (m_filling >= m_appended + kBlocks)
        AppendOldest(true);
    // Sequence 8 reuses block 0, which is free only once m_appended is at least 1.
    Block& block = m_blocks[m_filling % kBlocks];
    if (block.rows.empty())
        block.first = m_next;
    FillRow(block.rows.emplace_back(), report);
    ++m_next;
    if (block.rows.size() == kBlockRows) {
        Hand();
        while (AppendOldest(false)) {
        }
    }
}

void CCsvRowPipeline::Hand() {
    Block& block = m_blocks[m_filling % kBlocks];
    block.state.store(kHanded, std::memory_order_relaxed);
    ++m_filling;
    // The release publishes the rows and first index written before it to the helper that reads
    // this count.
    m_handed.store(m_filling, std::memory_order_release);
    m_handed.notify_all();
}

bool CCsvRowPipeline::AppendOldest(bool wait) {
    if (m_appended == m_filling)
        return false;
    Block& block = m_blocks[m_appended % kBlocks];
    int state = block.state.load(std::memory_order_acquire);
    if (state != kFormatted && !wait)
        return false;
    while (state != kFormatted) {
        block.state.wait(state, std::memory_order_acquire);
        state = block.state.load(std::memory_order_acquire);
    }
    m_out.Text(block.text);
    // Empty rows tell Add to set a new first index and Finish that nothing is left to hand over.
    block.rows.clear();
    block.state.store(kFree, std::memory_order_relaxed);
    ++m_appended;
    return true;
}

void CCsvRowPipeline::Finish() {
    if (m_helpers.empty())
        return;
    if (!m_blocks[m_filling % kBlocks].rows.empty())
        Hand();
    while (AppendOldest(true)) {
    }
}

void CCsvRowPipeline::FormatLoop() {
    CCsvOutput text;
    for (;;) {
        // A sequence may be claimed before its block is handed: 5 becomes ready when the count
        // reaches 6.
        const uint64_t sequence = m_claimed.fetch_add(1, std::memory_order_relaxed);
        uint64_t handed = m_handed.load(std::memory_order_acquire);
        while (handed <= sequence) {
            m_handed.wait(handed, std::memory_order_acquire);
            handed = m_handed.load(std::memory_order_acquire);
        }
        // Checked before the block is touched, since the final count stands for no handed block.
        if (m_quit.load(std::memory_order_relaxed))
            return;
        Block& block = m_blocks[sequence % kBlocks];
        for (size_t i = 0; i < block.rows.size(); ++i)
            m_format(text, block.first + i, block.rows[i]);
        text.TakeText(block.text);
        block.state.store(kFormatted, std::memory_order_release);
        block.state.notify_one();
    }
}
