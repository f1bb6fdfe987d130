// Opening and closing the link against the simulated sensor.
#include "link_test_support.h"

using namespace link_test;
using quenta_sim::SimConfig;

// Events reach the listener asynchronously, so the test polls its counters with WaitUntil, while
// the return values of the calls can be checked at once.
TEST_F(LinkFixture, OpenReadsIdentityAnnouncesOnceAndCloseAnnouncesOnce) {
    SimConfig config;
    config.version = "v2.3.4";
    config.serialNumber = "SN-0042";
    // 80 differs from the 64 reported after a failed handshake, so reading 80 back shows that the
    // value came from this sensor.
    config.writeBufferMax = 80;
    startSensor(config);
    std::string seenInListener;
    listener.onConnected = [&](KORVEL_RADAR_DEVICE d) {
        // A listener calls back into the library.
        Korvel_Interface_RadarDevice_GetVersion(d, seenInListener);
        EXPECT_TRUE(Korvel_Interface_RadarDevice_IsConnected(d));
    };
    ASSERT_EQ(open(), 1);
    EXPECT_TRUE(Korvel_Interface_RadarDevice_IsConnected(device));
    std::string version, serial;
    EXPECT_EQ(Korvel_Interface_RadarDevice_GetVersion(device, version), 1);
    EXPECT_EQ(Korvel_Interface_RadarDevice_GetSerialNumber(device, serial), 1);
    EXPECT_EQ(version, "v2.3.4");
    EXPECT_EQ(serial, "SN-0042");
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device), 80u);
    EXPECT_FALSE(sensor->inCommandMode());  // command mode 0: left again
    ASSERT_TRUE(WaitUntil([&]() { return listener.connected == 1; }));
    EXPECT_EQ(seenInListener, "v2.3.4");
    // The lambda holds a reference to a local and expects a connected device. The second open
    // below is closed straight away, so its event could arrive when the device is no longer
    // connected.
    listener.onConnected = nullptr;

    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_Close(device), 1);
    EXPECT_FALSE(Korvel_Interface_RadarDevice_IsConnected(device));
    ASSERT_TRUE(WaitUntil([&]() { return listener.disconnected == 1; }));
    Korvel_Interface_RadarDevice_Serial_Close(device);  // closed: nothing more
    // Another open then close flushes the event queue; a duplicate would show by now.
    ASSERT_EQ(open(), 1);
    Korvel_Interface_RadarDevice_Serial_Close(device);
    ASSERT_TRUE(WaitUntil([&]() { return listener.disconnected == 2; }));
    // Two opens and three closes must add up to two events of each kind. The extra close on the
    // closed handle adds none.
    EXPECT_EQ(listener.connected, 2);
}

TEST_F(LinkFixture, CommandModeFlagLeavesTheSensorInCommandMode) {
    startSensor();
    ASSERT_EQ(open({.commandMode = 1}), 1);
    EXPECT_TRUE(sensor->inCommandMode());
    uint16_t id = 0x0001;
    uint32_t value = 0;
    // The test sends no command of its own to enter command mode, so this read relies on the open
    // having left the sensor there.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetParameter(device, 8, 1, &id, &value, 2000), 1);
    EXPECT_EQ(value, 105u);
}

TEST_F(LinkFixture, SilentSensorFailsTheHandshakeOnlyWhenItIsRequired) {
    SimConfig config;
    config.faults.silent = true;  // it still writes its function-mode lines
    startSensor(config);
    EXPECT_EQ(open({.handshakeRequired = 1}), 0);
    EXPECT_FALSE(Korvel_Interface_RadarDevice_IsConnected(device));
    // The silent sensor never gave its size, so 64 is what the handle reports without an answer.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device), 64u);

    // Without a required handshake the open succeeds and counts as connected, even though the
    // identity it asks for never arrives.
    ASSERT_EQ(open({.readIdentity = 1, .handshakeRequired = 0}), 1);
    EXPECT_TRUE(Korvel_Interface_RadarDevice_IsConnected(device));
    // Filled beforehand so that the check for an empty string shows that a failing call clears the
    // output instead of leaving it alone.
    std::string version = "stale";
    EXPECT_EQ(Korvel_Interface_RadarDevice_GetVersion(device, version), 0);
    EXPECT_EQ(version, "");
    ASSERT_TRUE(WaitUntil([&]() { return listener.connected == 1; }));
    EXPECT_EQ(listener.disconnected, 0);  // the failed open announced nothing
}

TEST_F(LinkFixture, BadSettingsAndUnknownPortOpenNothing) {
    startSensor();
    struct Case {
        int port, baud, byteSize, parity, stopBits;
    };
    // Each row spoils one value and keeps the others usable: baud 0, byte size 4 or 9, parity 5 or
    // -1, stop bits 3. The last row has good settings but a port number that was not registered.
    const Case cases[] = {
        {port, 0, 8, 0, 0}, {port, 115200, 4, 0, 0}, {port, 115200, 9, 0, 0},
        {port, 115200, 8, 5, 0}, {port, 115200, 8, 0, 3}, {port, 115200, 8, -1, 0},
        {9999, 115200, 8, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(device, c.port, c.baud, c.byteSize, c.parity,
                                                                    c.stopBits, 2, 0, 1, 1, 500, 0),
                  0)
            << c.port << " " << c.baud << " " << c.byteSize << " " << c.parity << " " << c.stopBits;
        EXPECT_FALSE(Korvel_Interface_RadarDevice_IsConnected(device));
    }
    // Checked once after the loop: none of the rejected opens got as far as sending the sensor a
    // command.
    EXPECT_TRUE(sensor->receivedWords().empty());
}

TEST_F(LinkFixture, OpeningAnOpenHandleReopensWithTheNewSettings) {
    startSensor();
    ASSERT_EQ(open(), 1);
    // There is no close before this call. The open itself has to end the old link, which is why
    // one disconnect is expected next to two connects.
    ASSERT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(device, port, 256000, 8, 2, 2, 2, 0, 0, 0, 500, 50), 1);
    EXPECT_TRUE(Korvel_Interface_RadarDevice_IsConnected(device));
    ASSERT_TRUE(WaitUntil([&]() { return listener.connected == 2 && listener.disconnected == 1; }));
}

TEST_F(LinkFixture, APortIsHeldByOneHandleAtATime) {
    startSensor();
    ASSERT_EQ(open(), 1);
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_GetOpenError(device), RADAR_OPEN_OK);
    KORVEL_RADAR_DEVICE second = Korvel_Interface_RadarDevice_Serial_Create();
    // Drops the commands of the first open, so that the later check for an empty list covers only
    // what the second handle might send.
    sensor->clearReceived();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(second, port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 0), 0);
    // The limit of 400 ms lies below the 500 passed to the open, so an attempt that sat out that
    // time on an unanswered handshake would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400)) << "no handshake tried";
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_GetOpenError(second), RADAR_OPEN_IN_USE);
    EXPECT_TRUE(sensor->receivedWords().empty());
    EXPECT_TRUE(Korvel_Interface_RadarDevice_IsConnected(device));  // the holder keeps its line

    Korvel_Interface_RadarDevice_Serial_Close(device);
    // The same call that was refused above now succeeds, because closing the first handle released
    // the port. Success also resets the stored open error to RADAR_OPEN_OK.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(second, port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 0), 1);
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_GetOpenError(second), RADAR_OPEN_OK);
    // Reopening the handle that holds the port (as after a reset into the bootloader) is no conflict.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(second, port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 0), 1);
    Korvel_Interface_RadarDevice_Serial_Destroy(second);
    // The first handle is closed by now, so this failure comes from the port number alone and must
    // be told apart from RADAR_OPEN_IN_USE.
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(device, 987654, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 0), 0);
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_GetOpenError(device), RADAR_OPEN_NO_SUCH_PORT);
}
