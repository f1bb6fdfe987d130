#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <random>
#include <string>

#include "EnergyDb.h"
#include "frame_test_util.h"
#include "RadarReport.h"

using namespace frames_test;

namespace {
// The fastest conversion trades the last digits for speed, staying within this many dB of the
// library logarithm: far below the two decimals shown.
constexpr double kDbTolerance = 1e-10;
}  // namespace

TEST(ReportDecode, EnergiesToDbKnownValues) {
    struct Case {
        int32_t energy;
        double db;
    } const cases[] = {
        {0, 0.0}, {1, 0.0}, {-1, 0.0}, {-1000, 0.0}, {INT32_MIN, 0.0},
        {10, 10.0}, {100, 20.0}, {1000000, 60.0}, {2, 3.010299956639812}, {INT32_MAX, 93.31929865381183},
    };
    // Each case alone and all of them in one run, repeated so that vector steps see them too.
    std::vector<int32_t> energies;
    std::vector<double> expected;
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (const Case& c : cases) energies.push_back(c.energy), expected.push_back(c.db);
    }
    for (const EnergyDbKernel& kernel : AvailableEnergyDbKernels()) {
        SCOPED_TRACE(kernel.name);
        std::vector<double> db(energies.size(), -1.0);
        kernel.convert(energies.data(), db.data(), energies.size());
        for (size_t i = 0; i < energies.size(); ++i) {
            if (expected[i] == 0.0) {
                EXPECT_EQ(db[i], 0.0) << energies[i];
            } else {
                EXPECT_NEAR(db[i], expected[i], kDbTolerance) << energies[i];
            }
            // A value's result does not depend on where it stands in the run.
            double single = -1;
            kernel.convert(&energies[i], &single, 1);
            EXPECT_EQ(single, db[i]) << energies[i];
        }
    }
    for (const Case& c : cases) EXPECT_NEAR(EnergyToDb(c.energy), c.db, kDbTolerance) << c.energy;
}

TEST(ReportDecode, EnergiesToDbAgreesWithLibraryLogarithm) {
    // Every small value, then values spread over the whole positive range.
    std::vector<int32_t> energies;
    for (int32_t v = 2; v < 70000; ++v) energies.push_back(v);
    std::mt19937 rng(7);
    for (int i = 0; i < 200001; ++i) energies.push_back(static_cast<int32_t>(rng() >> 1));
    for (const EnergyDbKernel& kernel : AvailableEnergyDbKernels()) {
        SCOPED_TRACE(kernel.name);
        std::vector<double> db(energies.size());
        kernel.convert(energies.data(), db.data(), energies.size());
        size_t off = 0;
        for (size_t i = 0; i < energies.size(); ++i) {
            const double expected = 10.0 * std::log10(static_cast<double>(energies[i]));
            if (!(std::fabs(db[i] - expected) <= kDbTolerance)) {
                if (++off < 5) ADD_FAILURE() << energies[i] << ": " << db[i] << " vs " << expected;
            }
        }
        EXPECT_EQ(off, 0u);
    }
}

TEST(ReportDecode, WidestConversionKeepsItsExactResults) {
    // A faster form of the AVX-512 conversion must give the same bits as the one whose results were
    // saved here (an FNV-1a hash of them): every value below 70000 and 200001 spread over the range.
    const auto kernels = AvailableEnergyDbKernels();
    const auto widest = std::find_if(kernels.begin(), kernels.end(),
                                     [](const EnergyDbKernel& k) { return std::string(k.name) == "avx512"; });
    if (widest == kernels.end()) GTEST_SKIP() << "no AVX-512 on this processor";
    std::vector<int32_t> energies;
    for (int32_t v = 2; v < 70000; ++v) energies.push_back(v);
    std::mt19937 rng(7);
    for (int i = 0; i < 200001; ++i) energies.push_back(static_cast<int32_t>(rng() >> 1));
    std::vector<double> db(energies.size());
    widest->convert(energies.data(), db.data(), energies.size());
    uint64_t hash = 14695981039346656037ULL;
    for (double d : db) hash = (hash ^ std::bit_cast<uint64_t>(d)) * 1099511628211ULL;
    EXPECT_EQ(hash, 0x3e9347dfffb1c31dULL);
}

TEST(ReportDecode, FieldsAreLittleEndianAtTheirOffsets) {
    RadarReport in = MakeReport(0x52, 0x1234);
    in.motionEnergy[0] = -7;
    in.motionEnergy[15] = 0x01020304;
    in.motionlessEnergy[3] = 1000000;
    uint8_t frame[kReportFrameSize];
    ASSERT_EQ(EncodeReportFrame(in, frame), kReportFrameSize);
    EXPECT_EQ(frame[6], 0x52);
    EXPECT_EQ(frame[7], 0x34);  // range low byte first
    EXPECT_EQ(frame[8], 0x12);
    EXPECT_EQ(frame[9 + 60], 0x04);  // gate 15 of motion, lowest byte first

    RadarReport out;
    ASSERT_TRUE(DecodeReportPayload(frame + 6, kReportPayloadLength, out));
    EXPECT_EQ(out.state, 0x52);
    EXPECT_EQ(out.TargetState(), 2);
    EXPECT_EQ(out.Flags(), 5);
    EXPECT_EQ(out.rangeCm, 0x1234);
    EXPECT_DOUBLE_EQ(out.RangeMeters(), 46.60);
    EXPECT_EQ(out.motionEnergy[0], -7);
    EXPECT_EQ(out.motionEnergy[15], 0x01020304);
    EXPECT_EQ(out.motionDb[0], 0.0);
    EXPECT_NEAR(out.motionlessDb[3], 60.0, kDbTolerance);
    // Read from the frame's bytes, the same results as from the values.
    for (int g = 0; g < kRadarGateCount; ++g) {
        EXPECT_EQ(out.motionDb[g], EnergyToDb(in.motionEnergy[g]));
        EXPECT_EQ(out.motionlessDb[g], EnergyToDb(in.motionlessEnergy[g]));
    }
}

TEST(ReportDecode, RefusesOtherLengths) {
    uint8_t payload[200] = {};
    RadarReport out;
    out.rangeCm = 77;
    EXPECT_FALSE(DecodeReportPayload(payload, 130, out));
    EXPECT_FALSE(DecodeReportPayload(payload, 132, out));
    EXPECT_FALSE(DecodeReportPayload(nullptr, kReportPayloadLength, out));
    EXPECT_EQ(out.rangeCm, 77);
}
