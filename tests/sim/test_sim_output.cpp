// What the sensor writes by mode, its scenarios, faults and pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "sim_test_host.h"

using namespace sim_test;
using quenta_sim::Report;
using quenta_sim::SimConfig;
using quenta_sim::SimulatedSensor;

namespace {

// The bytes are joined low byte first as unsigned values, so that the top one can be shifted into
// the sign bit; FF FF FF FF gives -1.
int32_t read32(const Bytes& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

SimConfig engineering(double rate = 100) {
    SimConfig config;
    config.initialMode = quenta_sim::kModeEngineering;
    config.reportRate = rate;
    return config;
}

// The bytes within 0x0123 and 0x01020304 differ, so a wrong byte order shows; the values change
// with g, so a shifted gate shows; and the negative ones check that the sign survives.
Report scripted() {
    Report r;
    r.state = 0x21;
    r.rangeCm = 0x0123;
    for (int g = 0; g < 16; ++g) {
        r.motion[g] = 0x01020304 + g;
        r.motionless[g] = -1 - g;
    }
    return r;
}

}  // namespace

TEST(SimOutput, EngineeringFrameLayout) {
    SimulatedSensor sensor(engineering());
    sensor.setReport(scripted());
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    // A frame has 141 bytes: 4 of header, 2 of length, 1 of state, 2 of range, two blocks of 16
    // values with 4 bytes each, and 4 of tailer. The length field counts what lies between itself
    // and the tailer: 1 + 2 + 128 = 131. Three frames' worth of bytes holds two whole frames even
    // when the first is cut.
    const auto frames = reportFrames(host.readAtLeast(3 * 141));
    ASSERT_GE(frames.size(), 2u);
    const Bytes& f = frames[1];  // the first may have been cut by the open
    ASSERT_EQ(f.size(), 141u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 6), (Bytes{0xF4, 0xF3, 0xF2, 0xF1, 131, 0}));
    EXPECT_EQ(f[6], 0x21);
    EXPECT_EQ(f[7] | (f[8] << 8), 0x0123);
    for (int g = 0; g < 16; ++g) {
        // The motion values start at offset 9 and take 64 bytes, so the motionless ones start at
        // 73 and end at 137, where the tailer begins.
        EXPECT_EQ(read32(f, 9 + 4 * g), 0x01020304 + g);
        EXPECT_EQ(read32(f, 73 + 4 * g), -1 - g);
    }
    EXPECT_EQ(Bytes(f.end() - 4, f.end()), (Bytes{0xF8, 0xF7, 0xF6, 0xF5}));
    EXPECT_EQ(f, quenta_sim::encodeReportFrame(scripted()));
}

TEST(SimOutput, DataTransferShortFramesAndFunctionModeLines) {
    SimConfig config = engineering();
    config.initialMode = quenta_sim::kModeDataTransfer;
    SimulatedSensor sensor(config);
    sensor.setReport(scripted());
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    const auto frames = reportFrames(host.readAtLeast(3 * 13));
    ASSERT_GE(frames.size(), 2u);
    // The payload has 3 bytes, the state and then the range 0x0123 with its low byte first, which
    // makes 13 bytes in all.
    EXPECT_EQ(frames[1], (Bytes{0xF4, 0xF3, 0xF2, 0xF1, 3, 0, 0x21, 0x23, 0x01, 0xF8, 0xF7, 0xF6, 0xF5}));

    // Function mode: a line a second, "ON" while a target is present.
    sensor.post([](quenta_sim::SimContext& ctx) { ctx.setMode(quenta_sim::kModeFunction); });
    auto text = [&]() { return std::string(host.received().begin(), host.received().end()); };
    // The comma operator reads first, only for its effect on received(), and then searches the
    // whole text again, so a line split over two reads is still found.
    EXPECT_TRUE(WaitUntil([&]() { return host.readAtLeast(1, 100), text().find("ON\r\n") != std::string::npos; }));
    Report absent;
    sensor.setReport(absent);
    EXPECT_TRUE(WaitUntil([&]() { return host.readAtLeast(1, 100), text().find("OFF\r\n") != std::string::npos; }));
}

TEST(SimOutput, NothingButAcknowledgementsInCommandMode) {
    SimConfig config = engineering(200);
    // The acknowledgement of 0x0000 comes 150 ms late, which leaves time for a report to show up
    // if the output went on in command mode.
    config.faults.lateAckMs = {{0x0000, 150}};  // holds command mode for a while
    SimulatedSensor sensor(config);
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    // Reports must be flowing beforehand, or their absence later would prove nothing.
    ASSERT_FALSE(reportFrames(host.readAtLeast(2 * 141)).empty());
    ASSERT_TRUE(host.enterCommandMode());
    host.request(0x0000);
    ASSERT_TRUE(host.awaitFrame(0x0100));
    host.request(0x00FE);
    ASSERT_EQ(host.ackStatus(0x00FE), 0);
    // Between the two acknowledgements of command mode there is no report frame.
    const Bytes& all = host.received();
    const Bytes enterAck = quenta_sim::encodeCommandFrame(0x01FF, {0, 0, 2, 0, 64, 0});
    const Bytes leaveAck = quenta_sim::encodeCommandFrame(0x01FE, {0, 0});
    const auto entered = std::search(all.begin(), all.end(), enterAck.begin(), enterAck.end());
    // The search starts at entered, so an acknowledgement of leaving counts only after the one of
    // entering.
    const auto left = std::search(entered, all.end(), leaveAck.begin(), leaveAck.end());
    // If enterAck is missing, entered is all.end() and the second search ends there too, so this
    // one check covers both acknowledgements.
    ASSERT_NE(left, all.end());
    EXPECT_TRUE(reportFrames(Bytes(entered, left)).empty());
    // Kept as an index, because the next read appends to the same buffer and may move it, which
    // would make iterators such as entered and left invalid.
    const size_t before = host.received().size();
    host.readAtLeast(2 * 141);  // the output resumes
    EXPECT_FALSE(reportFrames(Bytes(host.received().begin() + std::ptrdiff_t(before), host.received().end())).empty());
}

TEST(SimOutput, DamagedTailersAndNoiseBetweenFrames) {
    SimConfig config = engineering();
    config.faults.damagedTailerEvery = 3;
    config.faults.noiseBytesBetweenFrames = 5;
    SimulatedSensor sensor(config);
    // Marked before the start, so the capture begins with the first byte sent and frame i can be
    // found by arithmetic alone. No host is opened, so nothing is cut at the front.
    sensor.markCapture();
    ASSERT_TRUE(sensor.start());
    // Each frame of 141 bytes is followed by 5 of noise, a stride of 146; six of them make 876
    // bytes.
    ASSERT_TRUE(WaitUntil([&]() { return sensor.captured().size() >= 6 * 146; }));
    const Bytes sent = sensor.captured();
    for (size_t i = 0; i < 6; ++i) {
        const Bytes frame(sent.begin() + std::ptrdiff_t(i * 146), sent.begin() + std::ptrdiff_t(i * 146 + 141));
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0xF4, 0xF3, 0xF2, 0xF1})) << i;
        // Counting from one, every third frame is damaged, here those with i = 2 and i = 5.
        const bool damaged = (i + 1) % 3 == 0;
        EXPECT_EQ(frame.back() == 0xF5, !damaged) << i;
        for (size_t n = 141; n < 146; ++n) {
            const uint8_t noise = sent[i * 146 + n];
            // Noise that avoids the first bytes of both the report and the command header can
            // never look like the start of a frame.
            EXPECT_TRUE(noise != 0xF4 && noise != 0xFD);
        }
    }
}

TEST(SimOutput, ScenariosAreRecognisableAndRepeatForASeed) {
    struct Case {
        quenta_sim::Scenario scenario;
        uint8_t state;
        int minRange, maxRange;
        bool motionDominates;
    };
    const Case cases[] = {
        {quenta_sim::Scenario::EmptyRoom, 0, 0, 0, false},
        {quenta_sim::Scenario::Walking, 1, 100, 500, true},
        {quenta_sim::Scenario::SittingStill, 2, 150, 270, false},
    };
    for (const Case& c : cases) {
        // Each call runs a new sensor and captures on its side from the first byte, so frames of
        // different runs can be compared by index.
        auto frames = [&](uint32_t seed) {
            SimConfig config = engineering();
            config.scenario = c.scenario;
            config.seed = seed;
            SimulatedSensor sensor(config);
            sensor.markCapture();
            EXPECT_TRUE(sensor.start());
            EXPECT_TRUE(WaitUntil([&]() { return sensor.reportFramesSent() >= 10; }));
            return reportFrames(sensor.captured());
        };
        const auto first = frames(7), again = frames(7), other = frames(8);
        ASSERT_GE(first.size(), 10u);
        // A run may send more than ten frames before it is stopped, so only the first ten are
        // compared.
        for (size_t i = 0; i < 10; ++i) {
            const Bytes& f = first[i];
            EXPECT_EQ(f[6], c.state);
            const int range = f[7] | (f[8] << 8);
            EXPECT_GE(range, c.minRange);
            EXPECT_LE(range, c.maxRange);
            // The peaks start at 0, so negative values do not count towards them.
            int32_t peakMotion = 0, peakMotionless = 0;
            for (int g = 0; g < 16; ++g) {
                peakMotion = std::max(peakMotion, read32(f, 9 + 4 * g));
                peakMotionless = std::max(peakMotionless, read32(f, 73 + 4 * g));
            }
            // With nobody present neither kind is expected to dominate, so motionDominates of the
            // empty room is not looked at.
            if (c.state != 0) {
                EXPECT_EQ(peakMotion > peakMotionless, c.motionDominates);
            }
            EXPECT_EQ(f, again[i]) << "same seed, frame " << i;
        }
        // This holds for the empty room too, where state and range are both 0, so there the seed
        // has to show in the gate values.
        EXPECT_NE(first[0], other[0]) << "another seed";
    }
}

TEST(SimOutput, PacedAtTheWireRate) {
    SimConfig config;
    config.paced = true;
    // A byte takes ten bits on the wire, with its start and stop bits.
    config.baud = 9600;  // 960 bytes a second
    SimulatedSensor sensor(config);
    // In command mode nothing of the sensor's own (the function mode's line a second) joins the
    // bytes when a loaded machine stretches the sending past a second.
    ASSERT_TRUE(sensor.start());
    sensor.post([](quenta_sim::SimContext& ctx) { ctx.setCommandMode(true); });
    Host host(sensor.devicePath());
    // Taken before sendRaw, so the measured time covers the whole sending.
    const auto start = std::chrono::steady_clock::now();
    sensor.sendRaw(Bytes(480, 0x55));
    EXPECT_EQ(host.readAtLeast(480).size(), 480u);
    // A lower bound only: a slow machine makes it longer, never shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
}

TEST(SimOutput, VanishHangsUpTheHost) {
    SimulatedSensor sensor(engineering());
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    host.readAtLeast(141);
    sensor.vanish();
    EXPECT_TRUE(host.awaitHangUp());
    // The host can notice the hang-up before the sensor has finished, so this is waited for and
    // not checked once.
    EXPECT_TRUE(WaitUntil([&]() { return !sensor.running(); }));
    EXPECT_FALSE(std::filesystem::exists(sensor.devicePath()));
    // Its terminal's number stays taken until it stops: a host reopening the old path must not
    // reach the next sensor.
    SimulatedSensor next(engineering());
    ASSERT_TRUE(next.start());
    EXPECT_NE(next.devicePath(), sensor.devicePath());
}

// An unplug is a power cycle behind a stable link path: the host is hung up, the path is gone
// for a while, then a fresh sensor answers there with the identity it was given meanwhile.
TEST(SimOutput, UnplugReplugsAFreshSensorAtTheLinkPath) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("quenta-sim-replug-" + std::to_string(getpid()));
    fs::create_directories(dir);
    SimConfig config = engineering();
    config.linkPath = (dir / "sensor").string();
    SimulatedSensor sensor(config);
    ASSERT_TRUE(sensor.start());
    // symlink_status looks at the link itself; following it would report a link with a vanished
    // target as gone.
    auto linkExists = [&] { return fs::exists(fs::symlink_status(config.linkPath)); };
    ASSERT_TRUE(linkExists());
    {
        // This host lives only in the block, so its descriptor is closed before a new host opens
        // the path again.
        Host host(config.linkPath);
        ASSERT_TRUE(host.enterCommandMode());
        // Set before the unplug, and read back from the fresh sensor at the end: the serial number
        // carries over while command mode and mode start anew.
        sensor.setSerialNumber("QS-OTHER");
        sensor.unplug(500);
        EXPECT_TRUE(host.awaitHangUp());
    }
    EXPECT_TRUE(WaitUntil([&] { return sensor.replugCount() == 1; }, 20000));
    ASSERT_TRUE(linkExists());
    // The link path stays the same while the terminal behind it may be another, so the link has to
    // lead to the device path of now.
    EXPECT_EQ(fs::read_symlink(config.linkPath).string(), sensor.devicePath());
    EXPECT_FALSE(sensor.inCommandMode());
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeEngineering);  // the initial mode again
    Host host(config.linkPath);
    EXPECT_FALSE(reportFrames(host.readAtLeast(141)).empty());
    ASSERT_TRUE(host.enterCommandMode());
    host.request(0x0011);
    const auto serial = host.awaitFrame(0x0111);
    ASSERT_TRUE(serial);
    EXPECT_NE(std::string(serial->begin(), serial->end()).find("QS-OTHER"), std::string::npos);

    // Stopping while unplugged ends at once: no replug afterwards, no link left behind.
    sensor.unplug(60 * 60 * 1000);
    // Waiting for the link to go makes sure that stop() is called while the sensor is unplugged,
    // not before the unplug took effect.
    EXPECT_TRUE(WaitUntil([&] { return !linkExists(); }));
    sensor.stop();
    EXPECT_FALSE(linkExists());
    // Still the one replug from before: the second unplug was ended by the stop.
    EXPECT_EQ(sensor.replugCount(), 1);
    fs::remove_all(dir);
}
