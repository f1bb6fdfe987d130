#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal, in a temporary
// program folder.
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "Korvel_DataProcess.h"
#include "SimulatedSensor.h"

namespace quenta_test {

class SimulatedLink {
public:
    explicit SimulatedLink(quenta_sim::SimConfig config = {});
    ~SimulatedLink();
    SimulatedLink(const SimulatedLink&) = delete;
    SimulatedLink& operator=(const SimulatedLink&) = delete;

    bool Open();
    void Close();
    KORVEL_RADAR_DEVICE Device() const { return m_device; }
    quenta_sim::SimulatedSensor& Sensor() { return *m_sensor; }
    std::string PortPath() const { return m_sensor->devicePath(); }
    const std::string& Home() const { return m_home; }

private:
    QTemporaryDir m_dir;
    std::string m_home;
    std::unique_ptr<quenta_sim::SimulatedSensor> m_sensor;
    int m_port = 0;
    KORVEL_RADAR_DEVICE m_device = nullptr;
};

}  // namespace quenta_test
