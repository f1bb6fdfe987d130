#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal, in a temporary
// program folder.
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Korvel_DataProcess.h"
#include "SimulatedSensor.h"

namespace realtime_test {

// Runs pump (e.g. the event loop) until cond holds or the generous deadline passes.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 8000, const std::function<void()>& pump = {});

// The fixed report the sensor sends in these tests (state, range in cm, energies 10^gate).
quenta_sim::Report MakeReport(uint8_t state, uint16_t rangeCm);

class SimulatedLink {
public:
    explicit SimulatedLink(quenta_sim::SimConfig config = DefaultConfig());
    ~SimulatedLink();
    static quenta_sim::SimConfig DefaultConfig();

    bool Open();
    KORVEL_RADAR_DEVICE Device() const { return m_device; }
    quenta_sim::SimulatedSensor& Sensor() { return *m_sensor; }
    const std::string& Home() const { return m_home; }

private:
    QTemporaryDir m_dir;
    std::string m_home;
    std::unique_ptr<quenta_sim::SimulatedSensor> m_sensor;
    int m_port = 0;
    KORVEL_RADAR_DEVICE m_device = nullptr;
};

}  // namespace realtime_test
