// Replaying a capture file: which bytes of a recording are frames, what the sensor sends of them
// by mode, its pace and speed, the end of the recording and looping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "SimReplay.h"
#include "sim_test_host.h"

using namespace sim_test;
using quenta_sim::Report;
using quenta_sim::SimConfig;
using quenta_sim::SimulatedSensor;

namespace {

Bytes frameNumbered(int i) {
    Report r;
    r.state = uint8_t(i % 3);
    r.rangeCm = uint16_t(100 + i);
    for (int g = 0; g < 16; ++g) {
        r.motion[g] = 1000 * i + g;
        r.motionless[g] = 7 * i + g;
    }
    return quenta_sim::encodeReportFrame(r);
}

// A recording as a capture file holds it: frames with noise, a short data-transfer frame, a frame
// with a broken tailer and one cut off by the end of the file around them.
struct Recording {
    Bytes file;
    std::vector<Bytes> frames;
};

Recording makeRecording(int count) {
    Recording rec;
    const Bytes noise{0x11, 0xF4, 0xF3, 0x22};  // a header's start that is not one
    for (int i = 0; i < count; ++i) {
        rec.frames.push_back(frameNumbered(i));
        rec.file.insert(rec.file.end(), rec.frames.back().begin(), rec.frames.back().end());
        if (i == 1) rec.file.insert(rec.file.end(), noise.begin(), noise.end());
        if (i == 2) {
            const Bytes shortFrame = quenta_sim::encodeShortReportFrame(1, 250);
            rec.file.insert(rec.file.end(), shortFrame.begin(), shortFrame.end());
            Bytes damaged = frameNumbered(99);
            damaged.back() = 0;
            rec.file.insert(rec.file.end(), damaged.begin(), damaged.end());
        }
    }
    const Bytes cut = frameNumbered(98);
    rec.file.insert(rec.file.end(), cut.begin(), cut.begin() + 70);
    return rec;
}

SimConfig replayConfig(const Recording& rec, double rate = 100, double speed = 1, bool loop = false) {
    SimConfig config;
    config.initialMode = quenta_sim::kModeDataTransfer;
    config.reportRate = rate;
    config.replay = std::make_shared<quenta_sim::ReplayRecording>(quenta_sim::replayFromBytes(rec.file));
    config.replaySpeed = speed;
    config.replayLoop = loop;
    return config;
}

// Switches the sensor to engineering output as the host does: command mode, mode 4, leave.
void startEngineering(Host& host) {
    ASSERT_TRUE(host.enterCommandMode());
    host.request(0x0012, {0, 0, 4, 0, 0, 0});
    ASSERT_EQ(host.ackStatus(0x0012), std::optional<uint16_t>(0));
    host.request(0x00FE);
    ASSERT_EQ(host.ackStatus(0x00FE), std::optional<uint16_t>(0));
}

std::vector<Bytes> engineeringFrames(const Bytes& bytes) {
    std::vector<Bytes> frames;
    for (Bytes& f : reportFrames(bytes))
        if (f.size() == 141) frames.push_back(std::move(f));
    return frames;
}

}  // namespace

TEST(SimReplay, OnlyWholeEngineeringFramesOfTheFileAreReplayed) {
    const Recording rec = makeRecording(5);
    EXPECT_EQ(quenta_sim::replayFromBytes(rec.file).frames, rec.frames);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quenta-replay-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "good.dat").string(), empty = (dir / "empty.dat").string();
    for (const auto& [path, bytes] : {std::pair{good, rec.file}, std::pair{empty, Bytes{1, 2, 3}}}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string error;
    auto loaded = quenta_sim::loadReplayFile(good, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->frames, rec.frames);
    for (const std::string& bad : {empty, (dir / "missing.dat").string(), dir.string()}) {
        error.clear();
        EXPECT_FALSE(quenta_sim::loadReplayFile(bad, error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

TEST(SimReplay, EngineeringModeSendsTheRecordingOnceAndThenNothing) {
    const Recording rec = makeRecording(6);
    SimulatedSensor sensor(replayConfig(rec));
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    // Data-transfer mode reports the state of the frame due next and does not move the replay on.
    const auto shortFrames = reportFrames(host.readAtLeast(3 * 13));
    ASSERT_GE(shortFrames.size(), 2u);
    EXPECT_EQ(shortFrames[1], quenta_sim::encodeShortReportFrame(0, 100));
    EXPECT_EQ(sensor.replayPosition(), 0u);

    sensor.markCapture();
    startEngineering(host);
    ASSERT_TRUE(WaitUntil([&] { return sensor.replayPosition() == rec.frames.size(); }));
    const uint64_t ticks = sensor.reportTicks();
    ASSERT_TRUE(WaitUntil([&] { return sensor.reportTicks() >= ticks + 5; }));
    EXPECT_EQ(engineeringFrames(sensor.captured()), rec.frames);
    EXPECT_EQ(sensor.replayPosition(), rec.frames.size());
}

TEST(SimReplay, LoopStartsAgainFromTheFirstFrame) {
    const Recording rec = makeRecording(4);
    SimulatedSensor sensor(replayConfig(rec, 100, 1, true));
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    sensor.markCapture();
    startEngineering(host);
    ASSERT_TRUE(WaitUntil([&] { return engineeringFrames(sensor.captured()).size() >= 2 * rec.frames.size() + 1; }));
    const auto frames = engineeringFrames(sensor.captured());
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], rec.frames[i % rec.frames.size()]) << i;
}

TEST(SimReplay, SpeedTenPlaysTenTimesFasterThanRecorded) {
    // Recorded at the default 7 reports a second: 56 frame gaps are 8 s, so about 0.8 s at speed 10.
    const Recording rec = makeRecording(60);
    SimulatedSensor sensor(replayConfig(rec, 7, 10));
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    startEngineering(host);
    ASSERT_TRUE(WaitUntil([&] { return sensor.replayPosition() >= 2; }));
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return sensor.replayPosition() >= 58; }, 20000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double speedUp = (56 / 7.0) / seconds;
    // Never faster than asked, since every frame has its own due time; generous towards slower,
    // for a loaded machine.
    EXPECT_LE(speedUp, 10.5) << seconds << " s";
    EXPECT_GE(speedUp, 5.0) << seconds << " s";
}
