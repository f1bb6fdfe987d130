/*
 * Runs the simulated sensor and keeps its port in the list between Start and Stop. The constructor
 * makes a temporary folder and has the sensor place its link there; Start registers that path, and
 * the destructor stops the sensor before removing the folder.
 */
#include "SimulatedSensorHost.h"

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Korvel_Common.h"
#include "SimulatedSensor.h"

namespace {

std::string MakePrivateFolder() {
    std::string pattern = QDir::tempPath().toStdString() + "/quenta-sim-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

quenta_sim::SimConfig WithLink(quenta_sim::SimConfig config, const std::string& folder) {
    if (!folder.empty())
        config.linkPath = folder + "/sensor";
    return config;
}

}  // namespace

CSimulatedSensorHost::CSimulatedSensorHost() : CSimulatedSensorHost(quenta_sim::SimConfig{}) {}

// m_folder is declared before m_sensor, so it is ready when WithLink reads it.
CSimulatedSensorHost::CSimulatedSensorHost(const quenta_sim::SimConfig& config)
    : m_folder(MakePrivateFolder()),
      m_sensor(std::make_unique<quenta_sim::SimulatedSensor>(WithLink(config, m_folder))) {}

CSimulatedSensorHost::~CSimulatedSensorHost() {
    Stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        // With an error code, a failed removal does not throw filesystem_error out of the
        // destructor.
        std::filesystem::remove_all(m_folder, ignored);
    }
}

bool CSimulatedSensorHost::Start() {
    if (m_port >= 0)
        return true;
    if (!m_sensor->start()) {
        m_error = m_sensor->lastError();
        return false;
    }
    m_devicePath = m_folder.empty() ? m_sensor->devicePath() : m_folder + "/sensor";
    m_port = RegisterSerialPortPath(m_devicePath, "Simulated sensor");
    return true;
}

void CSimulatedSensorHost::Stop() {
    if (m_port >= 0)
        UnregisterSerialPortPath(m_devicePath);
    // Marks the port as unregistered, so a second Stop skips that step.
    m_port = -1;
    m_sensor->stop();
}

void CSimulatedSensorHost::Unplug(int forMs) { m_sensor->unplug(forMs); }
