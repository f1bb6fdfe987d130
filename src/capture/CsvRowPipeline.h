#pragma once
// CSV rows of reports formatted by helper threads, block by block, and written in order: the text
// of a day's capture costs several times its scan when one thread formats it. The caller's thread
// adds the reports and owns the output; the helpers only ever see blocks handed to them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CsvOutput.h"
#include "RadarReport.h"

// What a row is made from.
struct CsvReportRow {
    double db[2 * kRadarGateCount];  // the motion dB, then the motionless dB
    uint16_t rangeCm;
    uint8_t state;
};

class CCsvRowPipeline {
public:
    // Writes the row of report number index.
    using Format = std::function<void(CCsvOutput& out, uint64_t index, const CsvReportRow& row)>;

    CCsvRowPipeline(CCsvOutput& out, Format format);
    // Finishes.
    ~CCsvRowPipeline();
    CCsvRowPipeline(const CCsvRowPipeline&) = delete;
    CCsvRowPipeline& operator=(const CCsvRowPipeline&) = delete;

    // The row of the next report, numbered from 0; the text of rows formatted meanwhile goes to the
    // output.
    void Add(const RadarReport& report);
    // Every row added is in the output.
    void Finish();

private:
    static constexpr size_t kBlockRows = 2048;
    static constexpr int kBlocks = 8;
    enum State : int { kFree, kHanded, kFormatted };
    struct Block {
        std::vector<CsvReportRow> rows;
        uint64_t first = 0;  // the index of its first row
        std::string text;
        std::atomic<int> state{kFree};
    };

    void Hand();
    // Writes the oldest block's text once formatted (waiting for it when wait), frees the block.
    bool AppendOldest(bool wait);
    void FormatLoop();

    CCsvOutput& m_out;
    Format m_format;
    Block m_blocks[kBlocks];
    uint64_t m_next = 0;      // the index of the next row
    uint64_t m_filling = 0;   // the block being filled, by sequence
    uint64_t m_appended = 0;  // blocks written to the output
    std::atomic<uint64_t> m_handed{0};   // blocks handed to the helpers
    std::atomic<uint64_t> m_claimed{0};  // blocks the helpers have taken on
    std::atomic<bool> m_quit{false};
    std::vector<std::thread> m_helpers;
};
