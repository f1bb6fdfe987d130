// The whole-set operations against the simulated sensor over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Korvel_DataProcess.h"
#include "ParameterSet.h"
#include "SensorOpen.h"
#include "SimulatedSensor.h"

namespace {

using quenta_sim::Bytes;
using quenta_sim::Request;
using quenta_sim::SimContext;

// Each test gets its own simulated sensor and an open device in command mode, so requests sent by
// the code under test can be counted on the sensor's side.
class ParamsDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sensor.start()) << sensor.lastError();
        port = RegisterSerialPortPath(sensor.devicePath());
        device = Korvel_Interface_RadarDevice_Serial_Create();
        ASSERT_TRUE(OpenSensorPort(device, SerialSettings{port}, OpenHandshake::StayInCommandMode));
        // Drops the requests of the opening handshake; the tests count only what they cause
        // themselves.
        sensor.clearReceived();
    }
    void TearDown() override {
        Korvel_Interface_RadarDevice_Serial_Close(device);
        Korvel_Interface_RadarDevice_Serial_Destroy(device);
        UnregisterSerialPortPath(sensor.devicePath());
    }
    // The chunk sizes, in items, of the requests with this command word, in the order received. A
    // read item is a 2-byte parameter word, a write item takes 6 bytes.
    std::vector<size_t> RequestSizes(uint16_t word, size_t itemBytes) const {
        std::vector<size_t> sizes;
        for (const Request& r : sensor.receivedRequests())
            if (r.word == word)
                sizes.push_back(r.payload.size() / itemBytes);
        return sizes;
    }

    quenta_sim::SimulatedSensor sensor;
    int port = 0;
    KORVEL_RADAR_DEVICE device = nullptr;
};

TEST_F(ParamsDevice, ReadConvertsTheSensorValuesInFourChunks) {
    sensor.setParameter(0x0001, 63);
    sensor.setParameter(0x0004, 7);
    // PowerInterference is passed through as the raw 32-bit value, with no conversion to dB.
    sensor.setParameter(0x0005, (50u << 16) | 2);
    sensor.setParameter(0x0010, 1);
    sensor.setParameter(0x0021, 0);
    sensor.setParameter(0x003F, 4285485204u);
    ParameterSet params;
    ASSERT_EQ(ReadSetting_RadarOperatorConfig(device, params), 0);
    // 13 + 13 + 13 + 12 = 51 parameters.
    EXPECT_EQ(RequestSizes(0x0008, 2), (std::vector<size_t>{13, 13, 13, 12}));
    EXPECT_DOUBLE_EQ(params.DetectRangeMax, 6.3);
    EXPECT_EQ(params.ObjectDisappearDelayTime, 7u);
    EXPECT_EQ(params.PowerInterference, (50u << 16) | 2);
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[0], 0.0);
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[1], 30.0);
    EXPECT_DOUBLE_EQ(params.HoldThreshold[1], 0.0);
    EXPECT_NEAR(params.MotionlessHoldThreshold[15], 96.32, 1e-6);
}

// 6 * 8 + 2 = 50 items, one fewer than a read asks for, since PowerInterference is left out.
// Values are converted on the way: 10.5 m becomes 105, -1 dB becomes 0, and the untouched default
// of 30 dB becomes 1000.
TEST_F(ParamsDevice, WriteSendsSevenChunksAndRoundsToRaw) {
    ParameterSet params;
    params.DetectRangeMax = 10.5;
    params.TriggerThreshold[3] = 96.32;
    params.HoldThreshold[0] = -1.0;
    params.PowerInterference = 0xFFFFFFFF;  // read-only: never sent
    ASSERT_EQ(WriteSetting_RadarOperatorConfig(device, params), 0);
    EXPECT_EQ(RequestSizes(0x0007, 6), (std::vector<size_t>{8, 8, 8, 8, 8, 8, 2}));
    EXPECT_EQ(sensor.parameter(0x0001), 105u);
    EXPECT_EQ(sensor.parameter(0x0004), 20u);
    EXPECT_EQ(sensor.parameter(0x0013), 4285485204u);
    EXPECT_EQ(sensor.parameter(0x0020), 0u);
    EXPECT_EQ(sensor.parameter(0x0030), 1000u);
    EXPECT_EQ(sensor.parameter(0x0005), 0u);
}

// The set may be filled only after every chunk has been answered. Two chunks succeed here before
// the third is refused, and the caller's 4.2 m and 11 dB must still stand.
TEST_F(ParamsDevice, FailedThirdReadLeavesTheRecordUnchanged) {
    int reads = 0;
    // Takes over the answer to the read command: the third request is acknowledged with status 1
    // and no values, the others with status 0 and each value as four bytes, lowest first.
    sensor.addHandler(0x0008, [&reads](SimContext& ctx, const Request& r) {
        if (++reads == 3) {
            ctx.ack(r.word, 1);
            return;
        }
        Bytes values;
        for (size_t i = 0; i + 1 < r.payload.size(); i += 2) {
            const uint32_t v = ctx.parameter(uint16_t(r.payload[i] | r.payload[i + 1] << 8));
            for (int b = 0; b < 4; ++b)
                values.push_back(uint8_t(v >> (8 * b)));
        }
        ctx.ack(r.word, 0, values);
    });
    sensor.setParameter(0x0001, 20);
    ParameterSet params;
    params.DetectRangeMax = 4.2;
    params.TriggerThreshold[0] = 11.0;
    // 2 is the result when the sensor refuses a command, 1 when the device is not connected. The
    // fourth chunk is no longer asked for.
    ASSERT_EQ(ReadSetting_RadarOperatorConfig(device, params), 2);
    EXPECT_EQ(RequestSizes(0x0008, 2).size(), 3u);
    EXPECT_DOUBLE_EQ(params.DetectRangeMax, 4.2);
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[0], 11.0);
}

TEST_F(ParamsDevice, RefusedWriteStopsSendingAndNotConnectedSendsNothing) {
    quenta_sim::Faults faults;
    faults.refusedWords = {0x0007};
    sensor.setFaults(faults);
    ParameterSet params;
    EXPECT_EQ(WriteSetting_RadarOperatorConfig(device, params), 2);
    EXPECT_EQ(RequestSizes(0x0007, 6).size(), 1u);

    // Only the connection is closed; the handle stays valid for the calls below. TearDown closes
    // it once more, so Close has to accept a device that is already closed.
    Korvel_Interface_RadarDevice_Serial_Close(device);
    sensor.clearReceived();
    EXPECT_EQ(ReadSetting_RadarOperatorConfig(device, params), 1);
    EXPECT_EQ(WriteSetting_RadarOperatorConfig(device, params), 1);
    EXPECT_TRUE(sensor.receivedRequests().empty());
}

}  // namespace

int main(int argc, char** argv) {
    // Constructed before the tests and alive until they have all run, as Qt expects of the
    // application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
