#pragma once
// An in-process simulated sensor whose port is listed first, so Connect works without hardware.
#include <memory>
#include <string>

namespace quenta_sim {
class SimulatedSensor;
struct SimConfig;
}  // namespace quenta_sim

class CSimulatedSensorHost {
public:
    CSimulatedSensorHost();
    explicit CSimulatedSensorHost(const quenta_sim::SimConfig& config);
    ~CSimulatedSensorHost();
    CSimulatedSensorHost(const CSimulatedSensorHost&) = delete;
    CSimulatedSensorHost& operator=(const CSimulatedSensorHost&) = delete;

    // Starts the sensor and registers its port; false with Error() when the pseudo-terminal fails.
    bool Start();
    void Stop();
    int PortNumber() const { return m_port; }
    const std::string& DevicePath() const { return m_devicePath; }
    const std::string& Error() const { return m_error; }
    quenta_sim::SimulatedSensor& Sensor() { return *m_sensor; }

private:
    std::unique_ptr<quenta_sim::SimulatedSensor> m_sensor;
    std::string m_devicePath;
    std::string m_error;
    int m_port = -1;
};
