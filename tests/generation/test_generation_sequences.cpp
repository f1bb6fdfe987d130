// The two procedures as blocking sequences over the real link against the simulated sensor.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Korvel_Common.h"
#include "SaturationDetection.h"
#include "ThresholdGeneration.h"
#include "generation_link.h"

using namespace generation_test;
using quenta_sim::Bytes;

namespace {

// The third value limits the number of progress queries, as the test with a limit of 6 shows; 1200
// is far above what the scripts here need.
const GenerationTiming kFastPolling{20, 2000, 1200};

// Runs the procedures directly, without a dialog, so each call returns with the outcome and the
// sensor's records can be read right after it. Generate collects the reported percentages anew on
// each call.
class Sequences : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(link.Open()); }

    GenerationOutcome Generate(double motion = 2.0, double motionless = 2.0) {
        progress.clear();
        return RunThresholdGeneration(link.Device(), motion, motionless, [this](int p) { progress.push_back(p); },
                                      nullptr, kFastPolling);
    }
    // Keeps the listed command words in the order of arrival and drops the rest, so a test can
    // compare the whole sequence with one expected list.
    std::vector<uint16_t> SentWords() {
        std::vector<uint16_t> words;
        for (uint16_t w : link.Sensor().receivedWords())
            if (w == 0x0009 || w == 0x000A || w == 0x0014 || w == 0x00EE || w == 0x00FF || w == 0x00FE)
                words.push_back(w);
        return words;
    }

    SimulatedLink link;
    std::vector<int> progress;
};

// Debug lines while a test runs.
class DebugLines {
public:
    // Registered with this object as context, and removed with the same pair in the destructor, so
    // that no line reaches a destroyed object.
    DebugLines() { DbgOutputAddCallback(&DebugLines::Add, this); }
    ~DebugLines() { DbgOutputDelCallback(&DebugLines::Add, this); }
    std::string Text() {
        // The lock covers lines that arrive from another thread while the text is being copied.
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    // Static because the registration takes a plain function and a context pointer. The text is
    // appended by its count and so need not end in a zero.
    static void Add(void* self, int, const char* text, size_t count) {
        auto* lines = static_cast<DebugLines*>(self);
        std::lock_guard lock(lines->m_mutex);
        lines->m_text.append(text, count);
    }
    std::mutex m_mutex;
    std::string m_text;
};

}  // namespace

TEST_F(Sequences, GenerationPollsToCompletionAndTheSensorStoresThresholds) {
    quenta_sim::setGenerationScript(link.Sensor(), {{30, 60, 100}, 0, 0, 0x0005});
    // Drops the words exchanged while the link was opened, which would otherwise come first in the
    // sequence.
    link.Sensor().clearReceived();
    const GenerationOutcome outcome = Generate(3.0, 2.0);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.mask, 0x0005);
    EXPECT_EQ(progress, (std::vector<int>{30, 60, 100}));
    // One query 0x000A for each scripted step, then a single result query 0x0014. The words 0x00FF
    // and 0x00FE enclose the procedure, and the sensor is out of command mode afterwards.
    EXPECT_EQ(SentWords(), (std::vector<uint16_t>{0x00FF, 0x0009, 0x000A, 0x000A, 0x000A, 0x0014, 0x00FE}));
    const auto record = quenta_sim::generationRecord(link.Sensor());
    EXPECT_EQ(record.lastStartPayload, (Bytes{0x1E, 0x00, 0x14, 0x00, 0x14, 0x00}));
    // The sensor applies each coefficient to its own noise: motion gate 0 is multiplied by 30 / 10
    // = 3, motionless gate 15 by 20 / 10 = 2.
    EXPECT_EQ(link.Sensor().parameter(0x0010), quenta_sim::generatedMotionNoise(0) * 30 / 10);
    EXPECT_EQ(link.Sensor().parameter(0x003F), quenta_sim::generatedMotionlessNoise(15) * 20 / 10);
    EXPECT_FALSE(link.Sensor().inCommandMode());
}

TEST_F(Sequences, HundredPercentAtTheFirstQueryEndsAtOnce) {
    quenta_sim::setGenerationScript(link.Sensor(), {{100}, 0, 0, 0});
    const GenerationOutcome outcome = Generate();
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(progress, std::vector<int>{100});
    const auto record = quenta_sim::generationRecord(link.Sensor());
    // Completion is judged on the first answer, so there is no second progress query before the
    // result is fetched.
    EXPECT_EQ(record.progressQueries, 1);
    EXPECT_EQ(record.resultQueries, 1);
}

TEST_F(Sequences, GenerationFailuresEndWithoutResultOrWithItsStatus) {
    struct Case {
        const char* name;
        quenta_sim::Faults faults;
        quenta_sim::GenerationScript script;
        int progressQueries, resultQueries;
        uint16_t status;
    };
    // failingProgress holds no fault; that case fails through the status 0x0002 in its script.
    quenta_sim::Faults refusedStart, shortProgress, failingProgress;
    refusedStart.refusedWords = {0x0009};
    shortProgress.malformedAckWords = {0x000A};  // 3 bytes of data
    // Only a status from the result query reaches the outcome. The refused progress query has
    // 0x0002 in its script, yet the outcome has status 0, which the dialog shows as the general
    // failure.
    const Case cases[] = {
        {"start refused", refusedStart, {}, 0, 0, 0},
        {"short progress acknowledgement", shortProgress, {}, 1, 0, 0},
        {"progress refused", failingProgress, {{50}, 0x0002, 0, 0}, 1, 0, 0},
        {"result with power interference", {}, {{100}, 0, 0x0003, 0}, 1, 1, 0x0003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.Sensor().setFaults(c.faults);
        quenta_sim::setGenerationScript(link.Sensor(), c.script);
        // The sensor's counters run on across the cases, so each case compares the difference.
        const auto before = quenta_sim::generationRecord(link.Sensor());
        // Created for each case before the run, so the text holds the lines of this run alone.
        DebugLines log;
        const GenerationOutcome outcome = Generate();
        const auto after = quenta_sim::generationRecord(link.Sensor());
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(after.progressQueries - before.progressQueries, c.progressQueries);
        EXPECT_EQ(after.resultQueries - before.resultQueries, c.resultQueries);
        // The outcome has status 0 here, so the log is where the failure code can be found.
        if (c.faults.malformedAckWords.count(0x000A)) {
            EXPECT_NE(log.Text().find("progress query failed: 0xa005"), std::string::npos) << log.Text();
        }
        EXPECT_FALSE(link.Sensor().inCommandMode());
    }
}

TEST_F(Sequences, GenerationStopsPollingASensorStuckBelowHundred) {
    quenta_sim::setGenerationScript(link.Sensor(), {{40}, 0, 0, 0});
    // The limit of 6 queries ends the run, and without completion no result is asked for. An empty
    // progress callback is accepted.
    const GenerationOutcome outcome = RunThresholdGeneration(link.Device(), 2.0, 2.0, {}, nullptr, {5, 2000, 6});
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(quenta_sim::generationRecord(link.Sensor()).progressQueries, 6);
    EXPECT_EQ(quenta_sim::generationRecord(link.Sensor()).resultQueries, 0);
}

// The clock only moves when the generation pauses between queries, so a minute of the sensor's
// silence passes in a few milliseconds.
TEST_F(Sequences, GenerationGivesUpAfterTheStallTimeWithoutProgressChange) {
    struct Case {
        const char* name;
        std::vector<uint16_t> progress;
        int progressQueries;  // sent before the run ends
        bool stalled;
    };
    // The counts fit a pause before each query. Query 120 then falls at 120 x 500 ms = 60 s; after
    // the last change, at query 3 and 1.5 s, the minute ends at 61.5 s, which is query 123. The
    // moving case takes 4 x 50 = 200 s in all: the repeated 5 is seen 50 s after the first, and
    // the 10 that follows counts as a change before the time is judged.
    const Case cases[] = {
        // 60 s at 500 ms a query: the 120th query is the last one.
        {"stuck at 0 %", {0}, 120, true},
        // Each change restarts the minute: 10 %, 20 %, 30 %, then 120 queries more at 30 %.
        {"stuck after some progress", {10, 20, 30}, 123, true},
        {"slow but moving", {5, 5, 10, 100}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quenta_sim::setGenerationScript(link.Sensor(), {c.progress, 0, 0, 0});
        const auto before = quenta_sim::generationRecord(link.Sensor());
        uint64_t now = 1000;
        GenerationTiming timing;
        timing.pollIntervalMs = 500;
        timing.clock = [&now] { return now; };
        // A slow sensor: each step of progress takes 50 s, under the stall time.
        timing.sleep = [&](uint32_t ms) { now += c.stalled ? ms : 50000; };
        DebugLines log;
        const GenerationOutcome outcome = RunThresholdGeneration(link.Device(), 2.0, 2.0, {}, nullptr, timing);
        const auto after = quenta_sim::generationRecord(link.Sensor());
        EXPECT_EQ(after.progressQueries - before.progressQueries, c.progressQueries);
        EXPECT_EQ(outcome.stalled, c.stalled);
        EXPECT_EQ(outcome.success, !c.stalled);
        // A stalled run leaves without the result query, and the checks below it still demand that
        // the sensor is out of command mode.
        EXPECT_EQ(after.resultQueries - before.resultQueries, c.stalled ? 0 : 1);
        if (c.stalled) {
            EXPECT_EQ(outcome.status, 0);  // the dialog's "Generate failed."
            EXPECT_NE(log.Text().find("stalled"), std::string::npos) << log.Text();
        }
        EXPECT_FALSE(link.Sensor().inCommandMode());
    }
}

TEST_F(Sequences, SaturationPreparePowerCycleAndStart) {
    quenta_sim::SaturationScript script;
    // With this set the sensor accepts a start after both a prepare and a power cycle. The two
    // runs before that are refused and counted in refusedStarts; the last one is the single
    // accepted start.
    script.requirePowerCycle = true;
    quenta_sim::setSaturationScript(link.Sensor(), script);
    EXPECT_EQ(RunSaturationDetection(link.Device()), kSaturationInteractionFailed);  // not prepared
    EXPECT_EQ(SendSaturationPrepare(link.Device()), 0);
    EXPECT_EQ(RunSaturationDetection(link.Device()), kSaturationInteractionFailed);  // no power cycle yet
    // The same link serves the run after the power cycle; the test does not open it again.
    quenta_sim::powerCycle(link.Sensor());
    EXPECT_EQ(RunSaturationDetection(link.Device()), kSaturationSucceeded);
    const auto record = quenta_sim::saturationRecord(link.Sensor());
    EXPECT_EQ(record.refusedStarts, 2);
    EXPECT_EQ(record.starts, 1);
    EXPECT_FALSE(link.Sensor().inCommandMode());
}

TEST_F(Sequences, SaturationResultFramesFromTheStream) {
    struct Case {
        const char* name;
        quenta_sim::SaturationScript script;
        int result;
    };
    // Each script differs from the default in one respect. An outcome of 0 means saturation, and
    // splitAt cuts the frame after 9 bytes, so the reader has to join two blocks.
    quenta_sim::SaturationScript found, noisySplit, otherWord, silent;
    found.outcome = 0;
    noisySplit.noiseBytesBefore = 40;
    noisySplit.splitAt = 9;
    otherWord.resultWord = 0x00F1;
    silent.silent = true;
    const Case cases[] = {
        {"no saturation", {}, kSaturationSucceeded},
        {"saturation found", found, kSaturationFound},
        {"noise, then a frame split over two blocks", noisySplit, kSaturationSucceeded},
        {"word 0x00F1", otherWord, kSaturationInteractionFailed},
        {"silent for every read", silent, kSaturationInteractionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quenta_sim::setSaturationScript(link.Sensor(), c.script);
        // Every run needs its own prepare, because a start without one is refused.
        ASSERT_EQ(SendSaturationPrepare(link.Device()), 0);
        EXPECT_EQ(RunSaturationDetection(link.Device(), nullptr, {200, 5, 2000}), c.result);
        EXPECT_FALSE(link.Sensor().inCommandMode());
    }
}

TEST_F(Sequences, SaturationOnAClosedLinkFailsTheInteraction) {
    link.Close();
    EXPECT_NE(SendSaturationPrepare(link.Device()), 0);
    // A closed link gives the same result as a refusal or a silent sensor, so a caller cannot tell
    // them apart by this value.
    EXPECT_EQ(RunSaturationDetection(link.Device(), nullptr, {20, 5, 200}), kSaturationInteractionFailed);
}
