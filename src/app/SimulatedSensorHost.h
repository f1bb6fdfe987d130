#pragma once
// An in-process simulated sensor whose port is listed first, so Connect works without hardware.
// Its port is a link in a private folder that follows the sensor across an unplug, as a USB
// adapter's device name does.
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
    // The port disappears now and comes back at the same path after forMs.
    void Unplug(int forMs);
    int PortNumber() const { return m_port; }
    const std::string& DevicePath() const { return m_devicePath; }
    const std::string& Error() const { return m_error; }
    quenta_sim::SimulatedSensor& Sensor() { return *m_sensor; }

private:
    std::string m_folder;  // holds the link; empty when it could not be made
    std::unique_ptr<quenta_sim::SimulatedSensor> m_sensor;
    std::string m_devicePath;
    std::string m_error;
    int m_port = -1;
};
