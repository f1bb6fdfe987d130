/*
 * Starts a simulated sensor, registers its terminal as a serial port and creates a device handle,
 * which Open() then connects to that port.
 */
#include "SimulatedLink.h"

#include <utility>

#include "Korvel_Common.h"
#include "SensorOpen.h"

namespace quenta_test {

SimulatedLink::SimulatedLink(quenta_sim::SimConfig config)
    : m_sensor(std::make_unique<quenta_sim::SimulatedSensor>(std::move(config))) {
    m_home = m_dir.path().toStdString();
    SetProgramPathOverride(m_home);
    if (m_sensor->start())
        m_port = RegisterSerialPortPath(m_sensor->devicePath(), "simulated sensor");
    m_device = Korvel_Interface_RadarDevice_Serial_Create();
}

// Undoes the constructor in reverse: the handle goes while its port is still registered and the
// sensor still running.
SimulatedLink::~SimulatedLink() {
    Korvel_Interface_RadarDevice_Serial_Destroy(m_device);
    UnregisterSerialPortPath(m_sensor->devicePath());
    m_sensor->stop();
    SetProgramPathOverride("");
}

// m_port stays 0 when the sensor did not start, and the device is then left alone.
bool SimulatedLink::Open() {
    return m_port > 0 &&
           OpenSensorPort(m_device, SerialSettings{m_port}, OpenHandshake::LeaveCommandMode, kImmediateOpen);
}

void SimulatedLink::Close() { Korvel_Interface_RadarDevice_Serial_Close(m_device); }

}  // namespace quenta_test
