#include "SimulatedSensorHost.h"

#include "Korvel_Common.h"
#include "SimulatedSensor.h"

CSimulatedSensorHost::CSimulatedSensorHost() : CSimulatedSensorHost(quenta_sim::SimConfig{}) {}

CSimulatedSensorHost::CSimulatedSensorHost(const quenta_sim::SimConfig& config)
    : m_sensor(std::make_unique<quenta_sim::SimulatedSensor>(config)) {}

CSimulatedSensorHost::~CSimulatedSensorHost() { Stop(); }

bool CSimulatedSensorHost::Start() {
    if (m_port >= 0)
        return true;
    if (!m_sensor->start()) {
        m_error = m_sensor->lastError();
        return false;
    }
    m_devicePath = m_sensor->devicePath();
    m_port = RegisterSerialPortPath(m_devicePath, "Simulated sensor");
    return true;
}

void CSimulatedSensorHost::Stop() {
    if (m_port >= 0)
        UnregisterSerialPortPath(m_devicePath);
    m_port = -1;
    m_sensor->stop();
}
