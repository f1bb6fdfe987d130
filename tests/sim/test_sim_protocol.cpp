// The sensor's answers to requests, read raw off its terminal.
#include <gtest/gtest.h>

#include "sim_test_host.h"

using namespace sim_test;
using quenta_sim::SimConfig;
using quenta_sim::SimulatedSensor;

namespace {

// Packs parameter writes as the request carries them: 2 bytes of id and 4 of value, low byte
// first. {0x0001, 50} becomes 01 00 32 00 00 00.
Bytes pairs(std::initializer_list<std::pair<uint16_t, uint32_t>> list) {
    Bytes out;
    for (auto [id, v] : list)
        for (uint8_t b : {uint8_t(id), uint8_t(id >> 8), uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)})
            out.push_back(b);
    return out;
}

}  // namespace

TEST(SimProtocol, CommandModeGatesEveryRequestButEnterAndLeave) {
    SimulatedSensor sensor;
    ASSERT_TRUE(sensor.start()) << sensor.lastError();
    Host host(sensor.devicePath());
    ASSERT_TRUE(host.isOpen());
    host.request(0x0000);  // ignored outside command mode
    host.request(0x00FE);  // answered anyway
    EXPECT_EQ(host.ackStatus(0x00FE), 0);
    EXPECT_FALSE(host.awaitFrame(0x0100, 0));  // the version request before it had no answer

    host.request(0x00FF, {2, 0});
    const auto ack = host.awaitFrame(0x01FF);
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, (Bytes{0, 0, 2, 0, 64, 0}));  // status, protocol version, write-buffer maximum
    EXPECT_TRUE(sensor.inCommandMode());
    host.request(0x0000);
    EXPECT_EQ(host.awaitFrame(0x0100), (Bytes{0, 0, 6, 0, 'v', '1', '.', '0', '.', '2'}));
    // Requests that were ignored are recorded too, so the first 0x0000 is listed although it had
    // no answer.
    EXPECT_EQ(sensor.receivedWords(), (std::vector<uint16_t>{0x0000, 0x00FE, 0x00FF, 0x0000}));
}

TEST(SimProtocol, RequestsRefusedWithNonzeroStatus) {
    SimulatedSensor sensor;
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    ASSERT_TRUE(host.enterCommandMode());
    struct Case {
        const char* what;
        uint16_t word;
        Bytes payload;
    };
    // The unknown parameter write puts a valid pair before the bad one, so a sensor that applied
    // pairs as it read them would be caught below. Nine pairs make 9 * 6 + 12 = 66 bytes, just
    // over the maximum of 64.
    const Case cases[] = {
        {"unknown word", 0x0666, {}},
        {"unknown parameter read", 0x0008, {0x01, 0x00, 0x99, 0x00}},
        {"unknown parameter write", 0x0007, pairs({{0x0001, 50}, {0x0099, 1}})},
        {"read-only parameter", 0x0007, pairs({{0x0005, 2}})},
        {"write beyond the write-buffer maximum", 0x0007,
         pairs({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}})},
        {"odd parameter read", 0x0008, {0x01}},
        {"unknown mode", 0x0012, {0, 0, 7, 0, 0, 0}},
        {"mode with another id", 0x0012, {1, 0, 4, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        host.request(c.word, c.payload);
        const auto status = host.ackStatus(c.word);
        // A refusal has to be an answer with a status; silence fails here, before the status is
        // read.
        ASSERT_TRUE(status) << c.what;
        EXPECT_NE(*status, 0) << c.what;
    }
    // A partly applied write would have left 50 or 1 here.
    EXPECT_EQ(sensor.parameter(0x0001), 105u);  // nothing of a refused write applied
    EXPECT_EQ(sensor.mode(), quenta_sim::kModeFunction);

    // Eight pairs fit 64 bytes exactly (8 * 6 + 12).
    host.request(0x0007, pairs({{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}, {0x14, 5}, {0x15, 6}, {0x16, 7}, {0x17, 8}}));
    EXPECT_EQ(host.ackStatus(0x0007), 0);
    EXPECT_EQ(sensor.parameter(0x0017), 8u);
}

TEST(SimProtocol, RequestsFoundAmongNoiseAndInPieces) {
    SimulatedSensor sensor;
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    Bytes bytes{0x00, 0xFD, 0xFC, 0x13, 0xFD, 0xFC, 0xFB, 0xFA, 0x05, 0x00};  // noise and a broken header
    const Bytes frame = quenta_sim::encodeCommandFrame(0x00FF, {2, 0});
    // The broken header claims 5 bytes, which cover the real frame's header and first length byte.
    // The request is found only if the search resumes inside the false frame.
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    // One byte per write, so a header or frame may reach the sensor split at any point.
    for (uint8_t b : bytes) host.write({b});
    EXPECT_EQ(host.ackStatus(0x00FF), 0);
}

TEST(SimProtocol, FaultsShapeTheAcknowledgements) {
    SimConfig config;
    // Each fault names its own request word, so one session can show all three without one
    // disturbing another.
    config.faults.refusedWords = {0x0011};
    config.faults.refuseStatus = 0x0042;
    config.faults.malformedAckWords = {0x0000};
    config.faults.lateAckMs = {{0x0008, 200}};
    SimulatedSensor sensor(config);
    ASSERT_TRUE(sensor.start());
    Host host(sensor.devicePath());
    ASSERT_TRUE(host.enterCommandMode());
    host.request(0x0011);
    EXPECT_EQ(host.ackStatus(0x0011), 0x0042);
    host.request(0x0000);
    // The text's length field still says 6 while only 5 characters follow.
    EXPECT_EQ(host.awaitFrame(0x0100), (Bytes{0, 0, 6, 0, 'v', '1', '.', '0', '.'}));  // one byte short
    host.request(0x0008, {0x04, 0x00});
    host.request(0x00FE);
    // The late acknowledgement comes after the one of the request sent behind it.
    ASSERT_EQ(host.ackStatus(0x00FE), 0);
    // After the two status bytes comes the value of parameter 0x0004 in 4 bytes, low byte first:
    // 20.
    EXPECT_EQ(host.awaitFrame(0x0108), (Bytes{0, 0, 20, 0, 0, 0}));

    quenta_sim::Faults silent;
    silent.silent = true;
    // Replaces the whole set of faults on the running sensor, so the earlier ones no longer apply.
    sensor.setFaults(silent);
    host.request(0x00FF, {2, 0});
    // Silence can only be shown by waiting it out, hence the short limit of 300 ms.
    EXPECT_FALSE(host.ackStatus(0x00FF, 300));
    EXPECT_EQ(sensor.receivedWords().back(), 0x00FF);  // received, not answered
}
