// The noise scan's CSV, from the arrays or straight from the frames, equals byte for byte the text
// printf made of the arrays.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "FrameScanner.h"
#include "NoiseScanCsv.h"

namespace {

// snprintf returns the length without the terminator, and the string is cut to it. 400 characters
// hold any finite double in the formats used here: the largest has 309 digits before the point.
std::string Printf(const char* format, double value) {
    char text[400];
    return std::string(text, size_t(std::snprintf(text, sizeof text, format, value)));
}

// The reference text, built slowly from the arrays. A negative gate selects all gates; gate 6
// gives the columns time_s, motion_db_gate6, motionless_db_gate6 and range_m. All motion columns
// come before the first motionless one, in the header and in the rows alike.
std::string PrintfCsv(const CNoiseScan& scan, double fps, int gate) {
    const int first = gate < 0 ? 0 : gate, last = gate < 0 ? kRadarGateCount - 1 : gate;
    std::string text = "time_s";
    for (const char* kind : {"motion_db", "motionless_db"})
        for (int g = first; g <= last; ++g) text += std::string(",") + kind + "_gate" + std::to_string(g);
    text += ",range_m\n";
    for (int frame = 0; frame < scan.FrameCount(); ++frame) {
        text += Printf("%.3f", frame / fps);
        for (int g = first; g <= last; ++g) text += Printf(",%.3f", scan.Motion(g)[frame]);
        for (int g = first; g <= last; ++g) text += Printf(",%.3f", scan.Motionless(g)[frame]);
        text += Printf(",%.3f\n", scan.Range()[frame]);
    }
    return text;
}

// Runs write on a CCsvOutput over a temporary file and returns the bytes that reached it. The
// output is flushed and gone before ftell, whose position then serves as the length to read back.
template <class Write>
std::string Collect(Write write) {
    std::FILE* stream = std::tmpfile();
    {
        CCsvOutput out(stream);
        write(out);
        EXPECT_TRUE(out.Flush());
    }
    std::string text(size_t(std::ftell(stream)), '\0');
    std::rewind(stream);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
    std::fclose(stream);
    return text;
}

TEST(NoiseScanCsv, EqualsThePrintfTextForOneGateAndForAll) {
    std::mt19937 rng(20);
    std::uniform_int_distribution<int32_t> energy(-10, std::numeric_limits<int32_t>::max());
    std::vector<uint8_t> bytes(2500 * kReportFrameSize);
    RadarReport report;
    for (int i = 0; i < 2500; ++i) {
        for (int g = 0; g < kRadarGateCount; ++g) {
            // The shift binds last, so it is by (i + g) % 31, from 0 to 30 bits. That spreads the
            // energies from the full 31 bits down to 0 or 1, and small negative values occur too.
            report.motionEnergy[g] = energy(rng) >> (i + g) % 31;
            report.motionlessEnergy[g] = i % 7 == 0 ? 1 : energy(rng) >> i % 23;
        }
        EncodeReportFrame(report, bytes.data() + size_t(i) * kReportFrameSize);
    }
    NoiseScanThresholds thresholds;
    // Thresholds run from 20 dB at gate 0 to 65 dB at gate 15, so the strongest gate is not simply
    // the target.
    for (int g = 0; g < kRadarGateCount; ++g) thresholds.trigger[g] = 20 + 3 * g;
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(2400));
    scan.SetThresholds(thresholds);
    scan.SetPublishEachFrame(false);
    // 2500 frames go into a slice of 2400, so the limit is tested as well. With publishing per
    // frame off, Flush has to come before the count and the arrays are read.
    CFrameScanner().Feed(bytes.data(), bytes.size(), scan);
    scan.Flush();
    ASSERT_EQ(scan.FrameCount(), 2400);

    for (const auto& [fps, gate] : std::vector<std::pair<double, int>>{{7, -1}, {7, 0}, {3.3, 15}, {1000, 6}}) {
        const std::string text = Collect([&](CCsvOutput& out) { EXPECT_TRUE(WriteNoiseScanCsv(scan, fps, gate, out)); });
        const std::string streamed = Collect([&](CCsvOutput& out) {
            // The writer sees frames, not the scan's arrays, so it needs the same thresholds and
            // the same limit of 2400 to arrive at equal ranges and an equal number of rows.
            CNoiseScanCsvWriter writer(out, thresholds, fps, gate, 2400);
            writer.WriteHeader();
            CFrameScanner().Feed(bytes.data(), bytes.size(), writer);
            EXPECT_EQ(writer.Frames(), 2400);
        });
        EXPECT_TRUE(streamed == text) << "fps " << fps << ", gate " << gate;
        EXPECT_TRUE(text == PrintfCsv(scan, fps, gate)) << "fps " << fps << ", gate " << gate;
    }
}

}  // namespace
