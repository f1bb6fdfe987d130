// CSV text through the buffered writer reads exactly as printf prints it.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "CaptureReader.h"
#include "capture_test_util.h"
#include "CsvOutput.h"
#include "ReportCsv.h"

namespace {

// The C library's text is the reference. snprintf returns the length without the terminating zero,
// and the string is built from that length, so the text has to fit the buffer.
std::string Printf(double value, int decimals) {
    char text[kFixedTextMax + 8];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text, size_t(n));
}

// The string is cut to the length FormatFixed returns, so no terminating zero is needed.
// kFixedTextMax has to cover the largest double, 309 digits before the point, with 9 decimals.
std::string Fixed(double value, int decimals) {
    char text[kFixedTextMax];
    return std::string(text, FormatFixed(text, value, decimals));
}

// Everything written to a temporary stream, read back.
template <class Write>
std::string Collect(Write write) {
    std::FILE* stream = std::tmpfile();
    std::string text;
    {
        // The writer's scope ends before the stream is rewound and read; Flush has to bring the
        // buffered rest into the stream first.
        CCsvOutput out(stream);
        write(out);
        EXPECT_TRUE(out.Flush());
    }
    std::rewind(stream);
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) text.append(chunk, n);
    std::fclose(stream);
    return text;
}

TEST(CsvOutput, FixedNumbersReadAsPrintfPrintsThem) {
    // Halves that the binary value puts on either side, signs of values that round to zero, carries
    // into a new digit, and what the shortcut leaves to the exact formatting.
    const double cases[] = {0.0,    -0.0,    0.125,   0.375,   2.675, 1.005,  0.0005,    -0.001,   -0.0049,
                            9.995,  99.9995, 0.9999,  30.0,    10 * std::log10(1000.0), 1e9 - 0.0005, 1e9,
                            1e15,   1e300,   -1e300,  5e-324,  std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    // In binary 2.675 lies just below its decimal spelling, so two decimals give 2.67, while 0.125
    // is an exact half and its rounding must match printf's too.
    for (double value : cases)
        for (int decimals = 0; decimals <= 9; ++decimals)
            ASSERT_EQ(Fixed(value, decimals), Printf(value, decimals)) << value << " with " << decimals;

    // dB values as the decoding makes them, and plain random ones of every scale.
    std::mt19937_64 rng(18);
    std::uniform_int_distribution<int32_t> energy(std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max());
    std::uniform_real_distribution<double> exponent(-12, 14);
    for (int i = 0; i < 200000; ++i) {
        // The shift spreads the energies over all magnitudes: by 0 the full 32 bits remain, by 30
        // only -2 to 1. Values up to 1 become 0 dB, which keeps log10 away from zero and negative
        // numbers.
        const int32_t e = energy(rng) >> (i % 31);
        const double db = e > 1 ? 10 * std::log10(double(e)) : 0.0;
        const double any = (i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng));
        const double time = (i % 86400) / 7.0;
        for (int decimals : {2, 3}) {
            ASSERT_EQ(Fixed(db, decimals), Printf(db, decimals)) << db;
            ASSERT_EQ(Fixed(any, decimals), Printf(any, decimals)) << any;
            ASSERT_EQ(Fixed(time, decimals), Printf(time, decimals)) << time;
        }
    }
}

TEST(CsvOutput, TextLongerThanTheBufferArrivesWholeAndInOrder) {
    std::string expected;
    const std::string text = Collect([&](CCsvOutput& out) {
        // Every fifth piece, starting with i = 0, ends in a text of 300000 characters, the others
        // in a comma. Going past three buffers' worth forces the buffer to be emptied on the way.
        for (uint64_t i = 0; expected.size() < 3 * CCsvOutput::kBufferBytes + 17; ++i) {
            out.Unsigned(i * 7919);
            out.Char(';');
            out.Fixed(i / 3.0, 3);
            out.Text(i % 5 ? "," : std::string(300000, 'x'));
            expected += std::to_string(i * 7919) + ";" + Printf(i / 3.0, 3) + (i % 5 ? "," : std::string(300000, 'x'));
        }
    });
    EXPECT_EQ(text.size(), expected.size());
    // A plain bool comparison, because EXPECT_EQ would print both long texts on a failure.
    EXPECT_TRUE(text == expected);
}

TEST(CsvOutput, AFailedWriteIsReportedAndStopsTheReports) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    CCsvOutput out(full);
    CReportCsvWriter writer(out);
    RadarReport report;
    bool goOn = true;
    // Early rows may only reach the buffer and still return true; the failure shows once it is
    // emptied. The bound ends the loop even if no failure is ever reported.
    for (int i = 0; i < 100000 && goOn; ++i) goOn = writer.OnRadarReport(report);
    EXPECT_FALSE(goOn);
    EXPECT_FALSE(out.Flush());
    std::fclose(full);
}

// The rows as the decode command printed them with printf before the buffered writer.
std::string PrintfReportRow(uint64_t index, const RadarReport& report) {
    char text[64];
    // Both arguments are evaluated before the constructor copies, so text is already filled by
    // then.
    std::string row(text, size_t(std::snprintf(text, sizeof text, "%" PRIu64 ",%u,%u", index, unsigned{report.state},
                                               unsigned{report.rangeCm})));
    for (double db : report.motionDb) row += Printf(db, 2).insert(0, ",");
    for (double db : report.motionlessDb) row += Printf(db, 2).insert(0, ",");
    return row + "\n";
}

TEST(CsvOutput, DecodedCaptureEqualsThePrintfTextByteForByte) {
    // A capture with energies over the whole range, noise between frames and a damaged frame, long
    // enough for its rows to pass through the formatting helpers' blocks several times over.
    frames_test::Bytes bytes;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> energy(-100, std::numeric_limits<int32_t>::max());
    RadarReport report;
    uint8_t frame[kReportFrameSize];
    for (int i = 0; i < 20000; ++i) {
        // State and range wrap within their types: i = 7 gives 259, stored as state 3.
        report.state = uint8_t(i * 37);
        report.rangeCm = uint16_t(i * 97);
        for (int g = 0; g < kRadarGateCount; ++g) {
            // Every eleventh frame holds only -1, 0 and 1, the energies around the 0 dB limit. %
            // binds tighter than >>, so the other values are shifted by 0 to 30 bits.
            report.motionEnergy[g] = i % 11 == 0 ? g % 3 - 1 : energy(rng) >> (g + i) % 31;
            report.motionlessEnergy[g] = energy(rng) >> (i % 29);
        }
        EncodeReportFrame(report, frame);
        // The flipped last byte costs exactly this frame, hence 19999 of 20000 reports below. The
        // noise after every hundredth frame, this one included, must cost none.
        if (i == 1500) frame[kReportFrameSize - 1] ^= 0xFF;
        bytes.insert(bytes.end(), frame, frame + sizeof frame);
        if (i % 100 == 0) bytes.insert(bytes.end(), {0x00, 0xF4, 0x41});
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath("fixture.dat").toStdString();
    capture_test::WriteFileBytes(path, bytes);

    std::string expected = ReportCsvHeader() + "\n";
    uint64_t index = 0;
    // The expected rows come from the reader's own reports, so the comparison is about formatting
    // alone. index counts delivered reports, so the dropped frame leaves no gap in the numbering.
    CRadarReportFunction reference([&](const RadarReport& r) {
        expected += PrintfReportRow(index++, r);
        return true;
    });
    CCaptureFileReader().Load(path, reference);
    ASSERT_EQ(index, 19999u);

    const std::string text = Collect([&](CCsvOutput& out) {
        CReportCsvWriter writer(out);
        writer.WriteHeader();
        CCaptureFileReader().Load(path, writer);
    });
    EXPECT_TRUE(text == expected) << "first difference at byte "
                                  << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first -
                                         text.begin();
}

}  // namespace
