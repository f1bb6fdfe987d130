/*
 * Connects a simulated sensor with a device handle for the link tests and takes both down again.
 * startSensor registers the sensor's terminal as a port number, open connects the handle to that
 * port, and the helpers then fetch stream data or run a function in command mode. It also holds
 * the main function of the test program.
 */
#include "link_test_support.h"

#include <QCoreApplication>

#include "CommandMode.h"

namespace link_test {

void LinkFixture::startSensor(quenta_sim::SimConfig config) {
    // A test may call this again for a new sensor. The link and the old path go first, while the
    // handle and its listener are kept, so the listener is added just once.
    if (device) Korvel_Interface_RadarDevice_Serial_Close(device);
    if (sensor) UnregisterSerialPortPath(sensor->devicePath());
    sensor = std::make_unique<quenta_sim::SimulatedSensor>(std::move(config));
    ASSERT_TRUE(sensor->start()) << sensor->lastError();
    port = RegisterSerialPortPath(sensor->devicePath(), "simulated sensor");
    ASSERT_GT(port, 0);
    if (!device) {
        device = Korvel_Interface_RadarDevice_Serial_Create();
        Korvel_Interface_RadarDevice_Serial_AddRadarDeviceListener(device, &listener, 0);
    }
}

int LinkFixture::open(OpenFlags f) {
    return Korvel_Interface_RadarDevice_Serial_OpenByPortNum(device, port, 115200, 8, 0, 0, 2, f.commandMode,
                                                             f.readIdentity, f.handshakeRequired, f.timeoutMs,
                                                             f.settleMs);
}

void LinkFixture::TearDown() {
    if (device) {
        // The device goes before the sensor, so that no open link is left when the terminal ends.
        Korvel_Interface_RadarDevice_Serial_DelRadarDeviceListener(device, &listener);
        Korvel_Interface_RadarDevice_Serial_Destroy(device);
    }
    if (sensor) {
        UnregisterSerialPortPath(sensor->devicePath());
        sensor->stop();
    }
}

quenta_sim::Bytes LinkFixture::fetchAtLeast(size_t count, int timeoutMs) {
    quenta_sim::Bytes got;
    WaitUntil(
        [&]() {
            DataBlock block;
            if (Korvel_Interface_RadarDevice_FetchDataBuffer(device, &block, 100)) {
                got.insert(got.end(), block.pBuffer, block.pBuffer + block.nLength);
                Korvel_Interface_RadarDevice_CommitDataBuffer(device, &block);
            }
            // Whole blocks are appended, so the result can exceed count; after a timeout it can be
            // shorter.
            return got.size() >= count;
        },
        timeoutMs);
    return got;
}

bool LinkFixture::inCommandMode(const std::function<bool()>& fn) {
    if (!EnterCommandMode(device)) return false;
    const bool ok = fn();
    // Leaving comes first in the condition, so command mode is left even when fn failed.
    return LeaveCommandMode(device) && ok;
}

}  // namespace link_test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
