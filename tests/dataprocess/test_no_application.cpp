// Without an application object the link cannot run its port: the open fails at once.
#include <gtest/gtest.h>

#include "Korvel_DataProcess.h"
#include "SimulatedSensor.h"

TEST(LinkWithoutApplication, OpenFailsInsteadOfHanging) {
    quenta_sim::SimulatedSensor sensor;
    ASSERT_TRUE(sensor.start());
    const int port = RegisterSerialPortPath(sensor.devicePath());
    KORVEL_RADAR_DEVICE device = Korvel_Interface_RadarDevice_Serial_Create();
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_OpenByPortNum(device, port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 0), 0);
    EXPECT_EQ(Korvel_Interface_RadarDevice_IsConnected(device), 0);
    EXPECT_EQ(Korvel_Interface_RadarDevice_Serial_Close(device), 1);
    Korvel_Interface_RadarDevice_Serial_Destroy(device);
}
