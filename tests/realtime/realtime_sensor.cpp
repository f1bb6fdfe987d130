#include "realtime_sensor.h"

#include "Korvel_Common.h"

namespace realtime_test {

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, const std::function<void()>& pump) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return cond();
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

quenta_sim::Report MakeReport(uint8_t state, uint16_t rangeCm) {
    quenta_sim::Report report;
    report.state = state;
    report.rangeCm = rangeCm;
    for (int gate = 0; gate < 16; ++gate) {
        report.motion[gate] = 1000 + gate;
        report.motionless[gate] = 100 + gate;
    }
    return report;
}

quenta_sim::SimConfig SimulatedLink::DefaultConfig() {
    quenta_sim::SimConfig config;
    config.reportRate = 40.0;
    return config;
}

SimulatedLink::SimulatedLink(quenta_sim::SimConfig config)
    : m_sensor(std::make_unique<quenta_sim::SimulatedSensor>(std::move(config))) {
    m_home = m_dir.path().toStdString();
    SetProgramPathOverride(m_home);
    if (m_sensor->start())
        m_port = RegisterSerialPortPath(m_sensor->devicePath(), "simulated sensor");
    m_device = Korvel_Interface_RadarDevice_Serial_Create();
}

SimulatedLink::~SimulatedLink() {
    Korvel_Interface_RadarDevice_Serial_Destroy(m_device);
    UnregisterSerialPortPath(m_sensor->devicePath());
    m_sensor->stop();
    SetProgramPathOverride("");
}

bool SimulatedLink::Open() {
    return m_port > 0 &&
           Korvel_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 0);
}

}  // namespace realtime_test
