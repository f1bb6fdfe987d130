#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal, in a temporary
// program folder, and a wait that pumps the event loop.
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

#include "Korvel_DataProcess.h"
#include "SimulatedSensor.h"
#include "sim_procedure_knobs.h"

namespace generation_test {

// Runs the event loop until cond holds or the generous deadline passes.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 10000);

class SimulatedLink {
public:
    explicit SimulatedLink(quenta_sim::SimConfig config = {});
    ~SimulatedLink();

    bool Open();
    void Close();
    KORVEL_RADAR_DEVICE Device() const { return m_device; }
    quenta_sim::SimulatedSensor& Sensor() { return *m_sensor; }
    std::string PortPath() const { return m_sensor->devicePath(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<quenta_sim::SimulatedSensor> m_sensor;
    int m_port = 0;
    KORVEL_RADAR_DEVICE m_device = nullptr;
};

// The 14-byte result frame with the given word and outcome.
quenta_sim::Bytes ResultFrame(uint16_t outcome, uint16_t word = 0x00F0);

}  // namespace generation_test
