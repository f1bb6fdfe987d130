// Settings section, target display decisions, chart pixel arithmetic and the state history.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>

#include "ObjectInfoSettings.h"
#include "RealtimeDisplayRules.h"
#include "RealtimeReportState.h"

namespace {

using Section = std::map<std::string, std::string>;

// The lambda answers nullopt for a key the section lacks and the text otherwise, so a key that is
// present but empty reaches Load as an empty string, a separate input from a missing one.
ObjectInfoSettings LoadFrom(const Section& section) {
    ObjectInfoSettings settings;
    settings.Load([&section](const char* key) -> std::optional<std::string> {
        const auto it = section.find(key);
        return it == section.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    return settings;
}

Section StoreOf(const ObjectInfoSettings& settings) {
    Section section;
    settings.Store([&section](const char* key, const std::string& text, SettingsText) { section[key] = text; });
    return section;
}

// Comparing whole maps is strict in both directions: a key that Store leaves out fails, and so
// does an extra one. A new setting needs its key and default text added here.
TEST(ObjectInfoSettingsTest, EmptySectionGetsTheDefaultsWrittenBack) {
    const Section written = StoreOf(LoadFrom({}));
    const Section expected = {
        {"SaveRadarData", "1"},
        {"RadarDataFPS", "7.000000"},
        {"MotionWaveWnd_ActiveColor", "0xff000000"},
        {"MotionWaveWnd_InactiveColor", "0xbfc3c3c3"},
        {"MotionWaveWnd_ValueAutoScale", "0"},
        {"MotionWaveWnd_ValueDisplayMin", "0"},
        {"MotionWaveWnd_ValueDisplayMax", "100"},
        {"MotionWaveWnd_WaveLineWidth", "5"},
        {"MotionlessWaveWnd_ActiveColor", "0xff000000"},
        {"MotionlessWaveWnd_InactiveColor", "0xbfc3c3c3"},
        {"MotionlessWaveWnd_ValueAutoScale", "0"},
        {"MotionlessWaveWnd_ValueDisplayMin", "0"},
        {"MotionlessWaveWnd_ValueDisplayMax", "100"},
        {"MotionlessWaveWnd_WaveLineWidth", "5"},
        {"DistanceWaveWnd_ActiveColor", "0xffc3c3c3"},
        {"DistanceWaveWnd_InactiveColor", "0xff000000"},
        {"DistanceWaveWnd_WaveLineWidth", "5"},
    };
    EXPECT_EQ(written, expected);
}

TEST(ObjectInfoSettingsTest, ValuesAreParsedByTheirTypeAndBadOnesKeepTheDefault) {
    const ObjectInfoSettings s = LoadFrom({
        {"SaveRadarData", "0"},
        {"RadarDataFPS", "10.5"},
        {"MotionWaveWnd_ActiveColor", "0X00112233"},
        {"MotionWaveWnd_ValueDisplayMin", "-20"},
        {"MotionlessWaveWnd_ValueAutoScale", "7"},  // any nonzero flag is 1
        {"MotionlessWaveWnd_WaveLineWidth", "abc"},  // no number: default kept
        {"DistanceWaveWnd_WaveLineWidth", ""},       // empty: default kept
        {"DistanceWaveWnd_ActiveColor", "4278190335"},
    });
    EXPECT_EQ(s.SaveRadarData, 0);
    EXPECT_DOUBLE_EQ(s.RadarDataFPS, 10.5);
    EXPECT_EQ(s.Motion.ActiveColor, 0x00112233u);
    EXPECT_EQ(s.Motion.ValueDisplayMin, -20);
    EXPECT_EQ(s.Motionless.ValueAutoScale, 1);
    EXPECT_EQ(s.Motionless.WaveLineWidth, 5);
    EXPECT_EQ(s.DistanceWaveLineWidth, 5);
    // 4278190335 is 0xff0000ff, above the signed 32-bit maximum, so a signed 32-bit parse could
    // not hold this colour.
    EXPECT_EQ(s.DistanceActiveColor, 0xff0000ffu);
    EXPECT_EQ(s.HistoryLength(), 630);
}

// The history holds one minute of reports, 60 x fps, but at least one entry: 0.01 x 60 = 0.6 still
// gives 1. The estimate is frame size x fps x 3600 and does not go below 0. NaN has its own case
// because it compares false with every number, so a plain test for fps <= 0 would let it through.
TEST(ObjectInfoSettingsTest, HistoryLengthAndStorageEstimateFollowTheRate) {
    struct Case {
        double fps;
        int history;
        uint64_t bytesPerHour;
    };
    const Case cases[] = {
        {7.0, 420, 3553200},  // 141 x 7 x 3600
        {7.5, 450, 3807000},
        {0.01, 1, 5076},      // less than one report a minute still keeps one entry
        {0.0, 1, 0},          // a zero or negative rate would leave the ring empty
        {-3.0, 1, 0},
        {std::nan(""), 1, 0},
    };
    for (const Case& c : cases) {
        ObjectInfoSettings s;
        s.RadarDataFPS = c.fps;
        EXPECT_EQ(s.HistoryLength(), c.history) << c.fps;
        EXPECT_EQ(s.StorageBytesPerHour(), c.bytesPerHour) << c.fps;
    }
}

TEST(TargetDisplayTest, StateAndPowerSupplyPickTextAndPicture) {
    // The interference in kHz sits in the upper 16 bits and the status in the low bits: 50 kHz
    // with status 2.
    constexpr uint32_t kAbnormal = (50u << 16) | 2;
    struct Case {
        uint8_t state;
        uint32_t power;
        bool update;
        int picture;
        double metres;
        bool abnormal;
    };
    const Case cases[] = {
        {0x00, 0, true, kPictureNoTarget, 0.0, false},
        {0x01, 0, true, kPictureTarget, 1.23, false},
        {0x02, 0, true, kPictureTarget, 1.23, false},
        {0x21, 0, true, kPictureTarget, 1.23, false},  // the flag nibble does not change the state
        {0x00, kAbnormal, true, kPictureNoTargetAbnormal, 0.0, true},
        {0x02, kAbnormal, true, kPictureTargetAbnormal, 1.23, true},
        {0x01, (50u << 16) | 3, true, kPictureTarget, 1.23, false},  // only status 2 is abnormal
        {0x03, kAbnormal, false, 0, 0.0, false},
        {0x0F, 0, false, 0, 0.0, false},
    };
    for (const Case& c : cases) {
        // The range passed in is 123 cm for each case, so the 0.0 m expected for state 0 shows
        // that the range is dropped when there is no target.
        const TargetDisplay d = DecideTargetDisplay(c.state, 123, c.power);
        EXPECT_EQ(d.update, c.update) << int(c.state);
        if (!c.update)
            continue;
        EXPECT_EQ(d.picture, c.picture) << int(c.state);
        EXPECT_DOUBLE_EQ(d.rangeMetres, c.metres) << int(c.state);
        EXPECT_EQ(d.abnormal, c.abnormal) << int(c.state);
    }
    EXPECT_EQ(InterferenceKHz(kAbnormal), 50);
}

// The edge is left + 10 x the gate count, rounded up and capped at 16 gates: 7.0 / 0.7 = 10 gates
// give 40 + 100 = 140, while 12.0 / 0.7 is about 17.1 and stops at 200.
TEST(RealtimeChartArithmeticTest, ShadingStartsAfterTheGatesOfTheMaximumRange) {
    struct Case {
        double range, resolution;
        int expected;  // plot from 40 to 200: a gate is 10 pixels
    };
    const Case cases[] = {
        {7.0, 0.7, 140},   // gates 10 to 15 shaded
        {10.5, 0.7, 200},  // 15.000000000000002 gates round up to 16: nothing shaded
        {0.7, 0.7, 50},
        {0.0, 0.7, 40},    // everything shaded
        {12.0, 0.7, 200},  // beyond the last gate
        {7.0, 0.0, 200},   // no resolution: no shading rather than a division by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(InactiveShadeLeft(40, 200, c.range, c.resolution), c.expected) << c.range << " / " << c.resolution;
}

// The cut is right - (right - left) x filled / length, for example 430 - 420 x 210 / 420 = 220.
// The multiplication has to come first, since 7 / 60 alone would truncate to 0.
TEST(RealtimeChartArithmeticTest, RangeLineCoversTheFilledRightHandPart) {
    EXPECT_EQ(RangeLineCut(10, 430, 0, 420), 430);
    EXPECT_EQ(RangeLineCut(10, 430, 1, 420), 429);
    EXPECT_EQ(RangeLineCut(10, 430, 210, 420), 220);
    EXPECT_EQ(RangeLineCut(10, 430, 420, 420), 10);
    EXPECT_EQ(RangeLineCut(10, 110, 7, 60), 99);  // integer arithmetic: 100 * 7 / 60 = 11
}

// Runs are half-open column ranges, and a nonzero state counts as presence. With {0, 1, 0, 2} over
// 8 columns, column x takes entry x / 2, halves rounded up and held to the last entry, so columns
// 1 and 2 show entry 1 and columns 5 to 7 show entry 3. With 8 entries on 4 columns, entries 0, 2,
// 4 and 6 are sampled and the final 1 leaves no run.
TEST(RealtimeChartArithmeticTest, HistoryBarMarksRunsOfPresence) {
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(HistoryBarRuns({0, 0, 0, 0}, 0, 8), Runs{});
    EXPECT_EQ(HistoryBarRuns({1, 1, 1, 1}, 0, 8), (Runs{{0, 8}}));
    // Two columns per entry, columns mapped to the nearest entry.
    EXPECT_EQ(HistoryBarRuns({0, 1, 0, 2}, 0, 8), (Runs{{1, 3}, {5, 8}}));
    // More entries than columns.
    EXPECT_EQ(HistoryBarRuns({1, 0, 0, 0, 0, 0, 0, 1}, 10, 14), (Runs{{10, 11}}));
    EXPECT_EQ(HistoryBarRuns({1, 1}, 5, 5), Runs{});
}

TEST(StateHistoryTest, NewestLastAndFillCountStopsAtTheLength) {
    CStateHistory history;
    history.Reset(3);
    std::vector<uint8_t> ring;
    // Snapshot sizes the vector to the history length and pads the unfilled, older part with zeros
    // at the front; the returned count is what tells padding from real no-target entries.
    EXPECT_EQ(history.Snapshot(ring), 0);
    EXPECT_EQ(ring, (std::vector<uint8_t>{0, 0, 0}));
    history.Push(0x21);  // the flag nibble is dropped
    history.Push(0x02);
    EXPECT_EQ(history.Snapshot(ring), 2);
    EXPECT_EQ(ring, (std::vector<uint8_t>{0, 1, 2}));
    history.Push(0x00);
    history.Push(0x03);
    EXPECT_EQ(history.Snapshot(ring), 3);
    EXPECT_EQ(ring, (std::vector<uint8_t>{2, 0, 3}));
    history.Clear();
    EXPECT_EQ(history.Snapshot(ring), 0);
    EXPECT_EQ(ring, (std::vector<uint8_t>{0, 0, 0}));
    history.Reset(0);
    EXPECT_EQ(history.Length(), 1);
}

// Run under the thread sanitizer this shows that readers on the interface thread and the
// worker's writes do not race.
TEST(StateHistoryTest, ReadersSeeWholeStatesWhileTheWorkerWrites) {
    CStateHistory history;
    history.Reset(420);
    CLatestReport latest;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        RadarReport report;
        for (int i = 0; i < 20000; ++i) {
            // State and range are tied together, 1 with 100 and 2 with 200, so a report mixed from
            // two writes would show up as, say, state 1 with 200.
            report.state = uint8_t(1 + i % 2);
            report.rangeCm = uint16_t(report.state * 100);
            latest.Store(report);
            history.Push(report.state);
        }
        done = true;
    });
    std::vector<uint8_t> ring;
    while (!done) {
        const RadarReport seen = latest.Load();
        // An ASSERT here would return with the thread still joinable, and its destructor would end
        // the process. Load can also run before the first Store, so the initial report has to fit
        // the rule too.
        EXPECT_EQ(seen.rangeCm, seen.state * 100);
        history.Snapshot(ring);
        EXPECT_LE(history.FillCount(), 420);
    }
    worker.join();
    // Checked after the join, when all 20000 pushes are in, far more than the 420 slots.
    EXPECT_EQ(history.FillCount(), 420);
}

}  // namespace
